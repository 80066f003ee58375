#include "axafsfileselect.h"

#include "analysis.h"
#include "axafsdata.h"
#include "dispabase.h"
#include "resultplots.h"

#include <QStylePainter>

#include <cmath>

AXafsFileSelect::AXafsFileSelect(QWidget *parent) : AFileSelect(parent, 0), xafs(new AXafsData)
{
    // Until the owner sets the fit limits, copying them in before a read changes nothing.
    preEEnd = xafs->preEEnd;
    edgeE = xafs->edgeE;
    postEStart = xafs->postEStart;
    // Made here, before any owner can connect to newFilePath, so the spectrum is loaded
    // before the owner reacts to the new path. Never connect back to AFileSelect::newFile:
    // it emits newFilePath itself.
    connect(this, &AFileSelect::newFilePath, this, &AXafsFileSelect::newFile);
    useVic = false;
    vicIs1 = true;
}

AXafsFileSelect::~AXafsFileSelect()
{
    disconnect(this, &AFileSelect::newFilePath, this, &AXafsFileSelect::newFile);
    delete xafs;
}

void AXafsFileSelect::setDisp(DispABase *panel)
{
    if (disp)
        disconnect(disp, nullptr, this, nullptr);
    disp = panel;
    if (!disp)
        return;
    connect(disp, &DispABase::draw, this, &AXafsFileSelect::draw);
    connect(disp, &DispABase::mPressed, this, &AXafsFileSelect::mPressed);
    connect(disp, &DispABase::mReleased, this, &AXafsFileSelect::mReleased);
    connect(disp, &DispABase::mDragging, this, &AXafsFileSelect::mDragging);
    // A panel that goes first must not leave a dangling pointer behind.
    connect(disp, &QObject::destroyed, this, [this](QObject *gone) {
        if (disp == gone)
            disp = nullptr;
    });
}

void AXafsFileSelect::newFile(const QString &path)
{
    // A new spectrum is shown whole, whatever the old one was zoomed to.
    if (disp)
        disp->DispA->rangeSet = false;
    xafs->preEEnd = preEEnd;
    xafs->edgeE = edgeE;
    xafs->postEStart = postEStart;
    // A file that cannot be read leaves the previous spectrum; its reader logs why.
    xafs->readFile(path);
}

bool AXafsFileSelect::mutAt(double e, double &mut) const
{
    if (!xafs) {
        mut = 0;
        return false;
    }
    return Analysis::mutAt(*xafs, e, useVic, vicIs1, mut);
}

void AXafsFileSelect::draw(QStylePainter *p)
{
    if (disp)
        ResultPlots::drawSpectrum(disp, p, *xafs);
}

void AXafsFileSelect::mPressed(MouseC *) {}

void AXafsFileSelect::mDragging(MouseC *) {}

void AXafsFileSelect::mReleased(MouseC *) {}
