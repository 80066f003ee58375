#include "dispabase.h"

#include "drawtext.h"
#include "popbase.h"

#include <QStylePainter>

namespace {
constexpr double kTitleMaxPointSize = 12;
constexpr QSize kPopWindowSize(800, 600);
}

DispABase::DispABase(QWidget *parent) : QFrame(parent)
{
    setupUi(this);
    popWindow = new PopBase;
    popWindow->resize(kPopWindowSize);

    connect(DispA, &DispArea::nowPos, this, &DispABase::receiveNowPos);
    connect(DispA, &DispArea::draw, this, &DispABase::receiveDraw);
    // The pop-out window is not asked to repaint from inside the plot's repaint: the plot lies
    // in that window, so each repaint would ask for the next one. It repaints when its area
    // does (zoom, pan, marker drags, Displays::update).
    connect(PopDockB, &QPushButton::clicked, this, &DispABase::popDock);
    connect(popWindow, &PopBase::closed, this, &DispABase::popDock);
    connect(DispA, &DispArea::mPressed, this, &DispABase::mPressed);
    connect(DispA, &DispArea::mDragging, this, &DispABase::mDragging);
    connect(DispA, &DispArea::mReleased, this, &DispABase::mReleased);
    connect(DispA, &DispArea::mDClicked, this, &DispABase::mDClicked);
}

DispABase::~DispABase()
{
    // Takes the content with it while popped out.
    delete popWindow;
}

void DispABase::setRangeIfUnset(double x0, double y0, double x1, double y1)
{
    if (DispA->rangeSet)
        return;
    DispA->coord.setRange(x0, y0, x1, y1);
    DispA->rangeSet = true;
}

void DispABase::setTitles(const QString &xTitle, const QString &yTitle)
{
    this->xTitle = xTitle;
    this->yTitle = yTitle;
    XTitle->setText(paintXTitle ? QString() : xTitle);
    YTitle->setText(paintYTitle ? QString() : yTitle);
}

void DispABase::receiveNowPos(double rx, double ry)
{
    XPos->setText(QString::number(rx, 'g', 6));
    YPos->setText(QString::number(ry, 'g', 6));
}

void DispABase::receiveDraw(QStylePainter *p)
{
    emit draw(p);
    if (DispA->coord.titlesShown)
        drawXYTitle(p);
}

void DispABase::drawXYTitle(QStylePainter *p)
{
    DrawText text;
    const QFont font;
    const int centred = Qt::AlignCenter;
    p->setPen(QColor(0, 0, 0));
    if (paintXTitle) {
        text.drawText(p, DispA->coord.xTitleBox(), font, centred, DrawText::FitSize, xTitle,
                      kTitleMaxPointSize, false);
    }
    if (paintYTitle) {
        // Reads upward along the left edge of the window.
        p->rotate(270);
        text.drawText(p, DispA->coord.yTitleBox(), font, centred, DrawText::FitSize, yTitle,
                      kTitleMaxPointSize, false);
        p->rotate(-270);
    }
}

void DispABase::popDock()
{
    // A close of the hidden window while docked must not pop the content out.
    if (sender() == popWindow && docked)
        return;
    if (docked) {
        popWindow->PopBaseLayout->addWidget(DispABFrame);
        popWindow->show();
        docked = false;
    } else {
        gridLayout->addWidget(DispABFrame, 1, 0);
        popWindow->hide();
        docked = true;
    }
}
