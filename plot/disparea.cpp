#include "disparea.h"

#include "marklines.h"
#include "pixel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QStylePainter>
#include <QWheelEvent>

#include <cmath>

namespace {

constexpr double kZoomOutFactor = 1.1;
constexpr int kTickLength = 4;
// The x ticks are spaced for labels this wide (in the plot font).
const char *const kTypicalXLabel = "-0.0008";
const QColor kGrid(225, 225, 225);
const QColor kFrameGrey(150, 150, 150);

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
    return width != 0 && std::isfinite(width) && std::isfinite(span / width) && std::isfinite(width / span);
}

void fillBetween(QPainter *p, double x0, double y0, double x1, double y1)
{
    const int ax = Pixel::toInt(x0), ay = Pixel::toInt(y0);
    const int bx = Pixel::toInt(x1), by = Pixel::toInt(y1);
    p->fillRect(QRect(std::min(ax, bx), std::min(ay, by), std::abs(bx - ax), std::abs(by - ay)), QColor(255, 255, 255));
}

} // namespace

DispArea::DispArea(QWidget *parent) : QFrame(parent)
{
    setupUi(this);
    setAttribute(Qt::WA_MouseTracking);
}

QFont DispArea::plotFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(std::max(10, int(std::lround(0.85 * QFontInfo(font).pixelSize()))));
    return font;
}

void DispArea::layoutWindow(const QSize &size)
{
    coord.setWindow(0, size.height(), size.width(), 0);
    const QFontMetrics fm(plotFont());
    coord.minMarginBottom = 2 * fm.height() + kTickLength + 2;
    coord.minMarginTop = fm.height() / 2 + 2;
    coord.minMarginRight = fm.horizontalAdvance(QStringLiteral("88888")) / 2 + 2;
    fitMargins();
    // The plot applies the margins itself; until then the plot area is the window.
    coord.setWindow(0, size.height(), size.width(), 0);
}

void DispArea::fitMargins()
{
    // The y ticks depend on the plot area's height only, so the left margin can be sized for
    // their widest label: the y title, the labels and the tick marks side by side.
    const QFontMetrics fm(plotFont());
    coord.minMarginLeft = 0;
    coord.applyMargins();
    const AxisTicks ys = yTicks();
    int widest = fm.horizontalAdvance(QStringLiteral("0.0"));
    for (double y : ys.values)
        widest = std::max(widest, fm.horizontalAdvance(ys.label(y)));
    coord.minMarginLeft = fm.height() + widest + kTickLength + 4;
    coord.applyMargins();
}

void DispArea::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    coord.titlesShown = true;
    layoutWindow(size());
    if (!rangeSet)
        coord.setRange(0, 0, 1, 1);
    emit draw(&painter);
}

void DispArea::render(QStylePainter *p, const QSize &size)
{
    const int margins[4] = {coord.minMarginLeft, coord.minMarginRight, coord.minMarginBottom, coord.minMarginTop};
    double win[4] = {coord.winX0, coord.winY0, coord.winX1, coord.winY1};
    double plot[4] = {coord.plotX0, coord.plotY0, coord.plotX1, coord.plotY1};
    coord.titlesShown = true;
    layoutWindow(size);
    if (!rangeSet)
        coord.setRange(0, 0, 1, 1);
    emit draw(p);
    coord.setWindow(win[0], win[1], win[2], win[3]);
    coord.plotX0 = plot[0];
    coord.plotY0 = plot[1];
    coord.plotX1 = plot[2];
    coord.plotY1 = plot[3];
    coord.minMarginLeft = margins[0];
    coord.minMarginRight = margins[1];
    coord.minMarginBottom = margins[2];
    coord.minMarginTop = margins[3];
}

AxisTicks DispArea::xTicks() const
{
    double x0, x1;
    coord.effectiveXRange(x0, x1);
    const QFontMetrics fm(plotFont());
    const double room = std::abs(coord.plotX1 - coord.plotX0) / (fm.horizontalAdvance(kTypicalXLabel) + 16);
    return AxisTicks::forRange(x0, x1, std::max(2, int(room)));
}

AxisTicks DispArea::yTicks() const
{
    double y0, y1;
    coord.effectiveYRange(y0, y1);
    const QFontMetrics fm(plotFont());
    const double room = std::abs(coord.plotY1 - coord.plotY0) / (2.2 * fm.height());
    return AxisTicks::forRange(y0, y1, std::max(2, int(room)));
}

void DispArea::drawGrid(QPainter *p)
{
    const ChCoord &c = coord;
    // What follows stays inside the plot area (curves never run into the axes); drawFrame
    // lifts the clip.
    p->setClipRect(QRectF(QPointF(c.plotX0, c.plotY1), QPointF(c.plotX1, c.plotY0)).normalized().toAlignedRect());
    p->setPen(kGrid);
    for (double x : xTicks().values) {
        const double px = c.xToPixel(x);
        Pixel::drawLine(*p, px, c.plotY0, px, c.plotY1);
    }
    for (double y : yTicks().values) {
        const double py = c.yToPixel(y);
        Pixel::drawLine(*p, c.plotX0, py, c.plotX1, py);
    }
}

void DispArea::drawFrame(QPainter *p, bool maskMargins)
{
    const ChCoord &c = coord;
    p->setClipping(false);
    p->setPen(kFrameGrey);
    if (maskMargins) {
        fillBetween(p, c.winX0, c.winY0, c.plotX0, c.winY1);
        fillBetween(p, c.plotX1, c.winY0, c.winX1, c.winY1);
        fillBetween(p, c.winX0, c.winY0, c.winX1, c.plotY0);
        fillBetween(p, c.winX0, c.plotY1, c.winX1, c.winY1);
    }
    // Only the outline: a brush left by the plot must not cover what it drew.
    p->setBrush(Qt::NoBrush);
    p->drawRect(Pixel::toInt(c.plotX0), Pixel::toInt(c.plotY1), Pixel::toInt(std::abs(c.plotX1 - c.plotX0)),
                Pixel::toInt(std::abs(c.plotY1 - c.plotY0)));

    const QFont font = plotFont();
    const QFontMetrics fm(font);
    p->setFont(font);
    const AxisTicks xs = xTicks();
    const AxisTicks ys = yTicks();
    for (double x : xs.values) {
        const double px = c.xToPixel(x);
        p->setPen(kFrameGrey);
        Pixel::drawLine(*p, px, c.plotY0, px, c.plotY0 + kTickLength);
        p->setPen(QColor(0, 0, 0));
        const QString label = xs.label(x);
        const int wLabel = fm.horizontalAdvance(label) + 2;
        p->drawText(QRectF(px - wLabel / 2.0, c.plotY0 + kTickLength + 1, wLabel, fm.height()), Qt::AlignCenter, label);
    }
    for (double y : ys.values) {
        const double py = c.yToPixel(y);
        p->setPen(kFrameGrey);
        Pixel::drawLine(*p, c.plotX0 - kTickLength, py, c.plotX0, py);
        p->setPen(QColor(0, 0, 0));
        const double right = c.plotX0 - kTickLength - 2;
        const double left = fm.height() + 2;
        p->drawText(QRectF(left, py - fm.height() / 2.0, std::max(0.0, right - left), fm.height()),
                    Qt::AlignRight | Qt::AlignVCenter, ys.label(y));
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
