#include "axafsfileselect.h"

#include "axafsdata.h"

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

void AXafsFileSelect::newFile(const QString &path)
{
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
    const QVector<XafsPoint> &pts = xafs->points;
    const int n = pts.size();
    // The interpolation walks up in energy from the origin (0, 0), so below the lowest
    // point mut falls linearly to zero. A scan recorded downward is walked from its end,
    // which gives exactly what the same scan written upward gives.
    const bool downward = n > 1 && pts.last().energy < pts.first().energy;
    double ep = 0;
    double mp = 0;
    for (int k = 0; k < n; ++k) {
        const XafsPoint &p = pts[downward ? n - 1 - k : k];
        if (e <= p.energy) {
            mut = mp + (p.mut - mp) / (p.energy - ep) * (e - ep);
            if (useVic)
                mut -= vicIs1 ? xafs->vic1(e) : xafs->vic2(e);
            return true;
        }
        ep = p.energy;
        mp = p.mut;
    }
    return false;
}
