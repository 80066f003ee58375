/*
 * Draws a live series plot. setData stores the lines and the x title and asks for a repaint;
 * paintEvent then does all the work from the stored lines. It frames a plot area and finds the x
 * range and the range of mean ± sd over the finite points, then pads both. Two lambdas map data to
 * pixels, and AxisTicks supplies the ticks. Each line then gets a legend entry, its sd bars, a
 * connecting path and filled dots, all clipped to the frame.
 */
#include "liveseriesplot.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "ticks.h"

LiveSeriesPlot::LiveSeriesPlot(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(240, 160);
}

void LiveSeriesPlot::setData(const QVector<LiveSeriesLine> &lines, const QString &title)
{
    shown = lines;
    xTitle = title;
    update();
}

void LiveSeriesPlot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const QFontMetrics fm = p.fontMetrics();
    // The left margin fits a label as wide as "0.0000" plus 12 pixels; the bottom margin leaves
    // two text lines plus 10 for the tick labels and the x title.
    const QRect area =
        rect().adjusted(fm.horizontalAdvance("0.0000") + 12, fm.height() / 2 + 4, -12, -(2 * fm.height() + 10));
    p.setPen(palette().text().color());
    p.drawRect(area);
    p.drawText(QRect(area.left(), area.bottom() + fm.height() + 6, area.width(), fm.height()), Qt::AlignHCenter,
               xTitle);

    // Starting at the infinities lets the first finite point set all four bounds. Points with a
    // non-finite x or mean are skipped, and a non-finite sd counts as 0.
    double xLo = INFINITY, xHi = -INFINITY, yLo = INFINITY, yHi = -INFINITY;
    for (const LiveSeriesLine &series : shown)
        for (const LiveSeriesPoint &point : series.points) {
            if (!std::isfinite(point.x) || !std::isfinite(point.mean))
                continue;
            const double sd = std::isfinite(point.sd) ? point.sd : 0;
            xLo = std::min(xLo, point.x);
            xHi = std::max(xHi, point.x);
            yLo = std::min(yLo, point.mean - sd);
            yHi = std::max(yHi, point.mean + sd);
        }
    // With no finite point, xLo stays at +infinity and this test fails, so only the frame and the
    // title show.
    if (!(xLo <= xHi && yLo <= yHi))
        return;
    // A single value still gets a span, so that it stands in the middle.
    if (xHi - xLo <= 0) {
        xLo -= 1;
        xHi += 1;
    }
    // The first and last points off the frame's edges.
    const double xPad = 0.03 * (xHi - xLo);
    xLo -= xPad;
    xHi += xPad;
    // A flat y range, such as one point with mean 2 and sd 0, gets max(0.05, 0.02) = 0.05 on each
    // side. py therefore never divides by zero.
    const double yPad = yHi - yLo > 0 ? 0.05 * (yHi - yLo) : std::max(0.05, std::abs(yHi) * 0.01);
    yLo -= yPad;
    yHi += yPad;
    // px puts xLo at the frame's left edge and xHi at its right; py is flipped so that larger
    // values sit higher.
    const auto px = [&](double x) { return area.left() + (x - xLo) / (xHi - xLo) * area.width(); };
    const auto py = [&](double y) { return area.bottom() - (y - yLo) / (yHi - yLo) * area.height(); };

    const AxisTicks xTicks = AxisTicks::forRange(xLo, xHi, 6);
    for (double v : xTicks.values) {
        const double x = px(v);
        p.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + 4));
        p.drawText(QRectF(x - 40, area.bottom() + 5, 80, fm.height()), Qt::AlignHCenter, xTicks.label(v));
    }
    const AxisTicks yTicks = AxisTicks::forRange(yLo, yHi, 5);
    for (double v : yTicks.values) {
        const double y = py(v);
        p.drawLine(QPointF(area.left() - 4, y), QPointF(area.left(), y));
        p.drawText(QRectF(0, y - fm.height() / 2.0, area.left() - 6, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   yTicks.label(v));
    }

    p.setRenderHint(QPainter::Antialiasing);
    const QColor colours[] = {QColor(0, 90, 200), QColor(200, 40, 30)};
    for (int i = 0; i < shown.size(); ++i) {
        // Colours alternate, so a third line is blue again.
        const QColor colour = colours[i % 2];
        // The legend, top left inside the frame.
        p.setPen(colour);
        p.drawText(QPointF(area.left() + 6, area.top() + fm.ascent() + 2 + i * fm.height()), shown[i].name);
        p.save();
        p.setClipRect(area);
        p.setPen(QPen(colour, 1));
        QPainterPath line;
        for (const LiveSeriesPoint &point : shown[i].points) {
            if (!std::isfinite(point.x) || !std::isfinite(point.mean))
                continue;
            const QPointF at(px(point.x), py(point.mean));
            if (std::isfinite(point.sd) && point.sd > 0)
                p.drawLine(QPointF(at.x(), py(point.mean - point.sd)), QPointF(at.x(), py(point.mean + point.sd)));
            // The first finite point starts the path. Skipped points are bridged by a straight
            // segment, not a gap.
            if (line.elementCount() == 0)
                line.moveTo(at);
            else
                line.lineTo(at);
        }
        p.drawPath(line);
        // The dots come after the path, filled with the brush, so they sit on top; restore drops
        // the brush and the clip before the next legend entry.
        p.setBrush(colour);
        for (const LiveSeriesPoint &point : shown[i].points)
            if (std::isfinite(point.x) && std::isfinite(point.mean))
                p.drawEllipse(QPointF(px(point.x), py(point.mean)), 2.5, 2.5);
        p.restore();
    }
}
