#include "disparea.h"

#include "marklines.h"
#include "pixel.h"

#include <QMouseEvent>
#include <QStylePainter>
#include <QWheelEvent>

#include <cmath>

namespace {

constexpr double kZoomOutFactor = 1.1;
constexpr double kLabelMaxPointSize = 12;
constexpr int kLeftVCenter = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int kRightVCenter = Qt::AlignRight | Qt::AlignVCenter;

const Qt::KeyboardModifiers kDragModifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// A zoom or pan step is taken on an axis only when the new range keeps a finite, non-zero width
// whose scale against the plot area is finite both ways, so no number of wheel turns or drags
// can break the view. A range that already had zero width (shown as its effective range) may
// still be panned.
bool usableRange(double lo, double hi, double oldLo, double oldHi, double plot0, double plot1)
{
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return false;
    if (oldLo == oldHi)
        return true;
    const double width = hi - lo;
    const double span = plot1 - plot0;
    return width != 0 && std::isfinite(width) && std::isfinite(span / width)
           && std::isfinite(width / span);
}

void fillBetween(QPainter *p, double x0, double y0, double x1, double y1)
{
    const int ax = Pixel::toInt(x0), ay = Pixel::toInt(y0);
    const int bx = Pixel::toInt(x1), by = Pixel::toInt(y1);
    p->fillRect(QRect(std::min(ax, bx), std::min(ay, by), std::abs(bx - ax), std::abs(by - ay)),
                QColor(255, 255, 255));
}

} // namespace

DispArea::DispArea(QWidget *parent) : QFrame(parent)
{
    setupUi(this);
    setAttribute(Qt::WA_MouseTracking);
}

void DispArea::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    coord.titlesShown = true;
    coord.setWindow(0, height(), width(), 0);
    if (!rangeSet)
        coord.setRange(0, 0, 1, 1);
    emit draw(&painter);
}

void DispArea::drawFrame(QPainter *p, bool maskMargins)
{
    const ChCoord &c = coord;
    p->setPen(QColor(150, 150, 150));
    if (maskMargins) {
        fillBetween(p, c.winX0, c.winY0, c.plotX0, c.winY1);
        fillBetween(p, c.plotX1, c.winY0, c.winX1, c.winY1);
        fillBetween(p, c.winX0, c.winY0, c.winX1, c.plotY0);
        fillBetween(p, c.winX0, c.plotY1, c.winX1, c.winY1);
    }
    // Only the outline: a brush left by the plot must not cover what it drew.
    p->setBrush(Qt::NoBrush);
    p->drawRect(Pixel::toInt(c.plotX0), Pixel::toInt(c.plotY1),
                Pixel::toInt(std::abs(c.plotX1 - c.plotX0)), Pixel::toInt(std::abs(c.plotY1 - c.plotY0)));

    p->setPen(QColor(0, 0, 0));
    const QFont font;
    const struct {
        ChCoord::RangeLabel label;
        int flags;
    } labels[] = {
        {ChCoord::LabelYTop, kRightVCenter},
        {ChCoord::LabelYBottom, kRightVCenter},
        {ChCoord::LabelXLeft, kLeftVCenter},
        {ChCoord::LabelXRight, kRightVCenter},
    };
    for (const auto &l : labels) {
        text.drawText(p, c.rangeLabelBox(l.label), font, l.flags, DrawText::FitSize,
                      c.rangeLabelText(l.label), kLabelMaxPointSize, false);
    }
}

void DispArea::grabMarker()
{
    if (markers)
        markers->grab(coord, mouse.pressPos);
}

void DispArea::dragMarker()
{
    if (markers)
        markers->drag(coord, mouse.curPos);
}

void DispArea::mousePressEvent(QMouseEvent *event)
{
    mouse.recordPress(event);
    if (mouse.pressButton == Qt::LeftButton && !(mouse.pressModifiers & kDragModifiers)) {
        grabMarker();
        emit mPressed(&mouse);
    }
}

void DispArea::mouseMoveEvent(QMouseEvent *event)
{
    mouse.recordMove(event);
    emit nowPos(coord.pixelToX(mouse.curPos.x()), coord.pixelToY(mouse.curPos.y()));
    if (!mouse.pressed || mouse.pressButton != Qt::LeftButton)
        return;
    const Qt::KeyboardModifiers mods = mouse.pressModifiers & kDragModifiers;
    if (mods == Qt::ShiftModifier) {
        pan();
        update();
    } else if (mods == Qt::NoModifier) {
        dragMarker();
        emit mDragging(&mouse);
    }
}

void DispArea::mouseReleaseEvent(QMouseEvent *event)
{
    mouse.recordRelease(event);
    if (markers) {
        dragMarker();
        if (markers->grabbed)
            emit markers->newPos();
        markers->grabbed = false;
        markers->selected = -1;
    }
    emit mReleased(&mouse);
}

void DispArea::mouseDoubleClickEvent(QMouseEvent *)
{
    emit mDClicked(&mouse);
    rangeSet = false;
    update();
}

void DispArea::wheelEvent(QWheelEvent *event)
{
    // The component of the turn that the old single-axis delta reported: the larger one.
    const QPoint angle = event->angleDelta();
    zoom(std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y());
    update();
}

void DispArea::zoom(int delta)
{
    const double steps = delta * 0.125 / 15;
    const double f = steps < 0 ? kZoomOutFactor : 1.0 / kZoomOutFactor;
    const QPoint at = mouse.curPos;
    const double cx = coord.pixelToX(at.x());
    const double cy = coord.pixelToY(at.y());
    const bool nx = coord.nearEdgeX(at.x());
    const bool ny = coord.nearEdgeY(at.y());
    double x0, x1, y0, y1;
    coord.effectiveXRange(x0, x1);
    coord.effectiveYRange(y0, y1);
    const double nx0 = cx + (x0 - cx) * f;
    const double nx1 = cx + (x1 - cx) * f;
    const double ny0 = cy + (y0 - cy) * f;
    const double ny1 = cy + (y1 - cy) * f;
    // Over the side bands the wheel works on the y axis alone, over the top and bottom bands on
    // the x axis alone; in the centre and the corners on both.
    const bool zoomX = !(nx && !ny);
    const bool zoomY = !(ny && !nx);
    // A zero-width range is zoomed as the effective range it is shown with.
    if (zoomX && usableRange(nx0, nx1, x0, x1, coord.plotX0, coord.plotX1))
        coord.setXRange(nx0, nx1);
    if (zoomY && usableRange(ny0, ny1, y0, y1, coord.plotY0, coord.plotY1))
        coord.setYRange(ny0, ny1);
}

void DispArea::pan()
{
    const double dX = coord.pixelToX(mouse.prevPos.x()) - coord.pixelToX(mouse.curPos.x());
    const double dY = coord.pixelToY(mouse.prevPos.y()) - coord.pixelToY(mouse.curPos.y());
    const double x0 = coord.dataX0 + dX, x1 = coord.dataX1 + dX;
    const double y0 = coord.dataY0 + dY, y1 = coord.dataY1 + dY;
    if (usableRange(x0, x1, coord.dataX0, coord.dataX1, coord.plotX0, coord.plotX1))
        coord.setXRange(x0, x1);
    if (usableRange(y0, y1, coord.dataY0, coord.dataY1, coord.plotY0, coord.plotY1))
        coord.setYRange(y0, y1);
}
