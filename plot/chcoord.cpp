/*
 * Holds the window, plot area and data range of one drawing area and converts between data values
 * and pixels. setWindow resets the plot area to the window, and applyMargins must follow it to
 * shrink the plot area. The anonymous helpers widen a zero-width range only on their own copies,
 * so the data fields keep it. The label and title boxes are derived from the plot area, the window
 * and marginX0.
 */
#include "chcoord.h"

#include "pixel.h"

#include <algorithm>
#include <cmath>

namespace {

// Linear map. Data 0..10 onto plot 50..450 takes v = 5 to 50 + 400 / 10 * 5 = 250.
double toPixel(double v, double plot0, double plot1, double data0, double data1)
{
    if (data0 == data1)
        ChCoord::widenZeroRange(data0, data1);
    return plot0 + (plot1 - plot0) / (data1 - data0) * (v - data0);
}

double fromPixel(double px, double plot0, double plot1, double data0, double data1)
{
    if (data0 == data1)
        ChCoord::widenZeroRange(data0, data1);
    if (plot0 == plot1)
        return data0 + (data1 - data0) / 2;
    return data0 + (data1 - data0) / (plot1 - plot0) * (px - plot0);
}

// The band is a fraction of the span at each end. With edgeBand 0.1 and a plot from 0 to 500, d =
// 50, so only pixels below 50 or above 450 count. min/max let the y axis run downward.
bool nearEdge(double px, double plot0, double plot1, double band)
{
    const double lo = std::min(plot0, plot1);
    const double hi = std::max(plot0, plot1);
    const double d = std::abs(plot1 - plot0) * band;
    return px < lo + d || px > hi - d;
}

int truncated(double v)
{
    return Pixel::toInt(v);
}

} // namespace

ChCoord::ChCoord(QObject *parent) : QObject(parent) {}

void ChCoord::setWindow(double x0, double y0, double x1, double y1)
{
    winX0 = plotX0 = x0;
    winY0 = plotY0 = y0;
    winX1 = plotX1 = x1;
    winY1 = plotY1 = y1;
}

void ChCoord::applyMargins()
{
    // The window runs (0, height, width, 0): y0 is the bottom edge and y margins count downward.
    auto margin = [](double fraction, double extent, int minimum) {
        // The margin takes the sign of the extent, so a y margin still moves the edge inward on a
        // downward window. With a height of 400, extent = -400 and marginY0 0.1 gives m = -40. A
        // minimum of 30 keeps min(-40, -30) = -40, so plotY0 = 400 - 40 = 360.
        const double m = std::trunc(fraction * extent);
        return extent >= 0 ? std::max(m, double(minimum)) : std::min(m, -double(minimum));
    };
    plotX0 = winX0 + margin(marginX0, winX1 - winX0, minMarginLeft);
    plotX1 = winX1 - margin(marginX1, winX1 - winX0, minMarginRight);
    plotY0 = winY0 + margin(marginY0, winY1 - winY0, minMarginBottom);
    plotY1 = winY1 - margin(marginY1, winY1 - winY0, minMarginTop);
}

void ChCoord::setRange(double x0, double y0, double x1, double y1)
{
    dataX0 = x0;
    dataY0 = y0;
    dataX1 = x1;
    dataY1 = y1;
}

void ChCoord::setXRange(double x0, double x1)
{
    dataX0 = x0;
    dataX1 = x1;
}

void ChCoord::setYRange(double y0, double y1)
{
    dataY0 = y0;
    dataY1 = y1;
}

double ChCoord::xToPixel(double x) const
{
    return toPixel(x, plotX0, plotX1, dataX0, dataX1);
}

double ChCoord::yToPixel(double y) const
{
    return toPixel(y, plotY0, plotY1, dataY0, dataY1);
}

double ChCoord::pixelToX(double px) const
{
    return fromPixel(px, plotX0, plotX1, dataX0, dataX1);
}

double ChCoord::pixelToY(double py) const
{
    return fromPixel(py, plotY0, plotY1, dataY0, dataY1);
}

bool ChCoord::nearEdgeX(double px) const
{
    return nearEdge(px, plotX0, plotX1, edgeBand);
}

bool ChCoord::nearEdgeY(double py) const
{
    return nearEdge(py, plotY0, plotY1, edgeBand);
}

void ChCoord::widenZeroRange(double &lo, double &hi)
{
    if (lo != hi)
        return;
    // Wide enough to stay a range even next to huge values.
    const double half = std::max(0.5, std::abs(lo) * 1e-9);
    const double centre = lo;
    lo = centre - half;
    hi = centre + half;
}

void ChCoord::effectiveXRange(double &x0, double &x1) const
{
    x0 = dataX0;
    x1 = dataX1;
    widenZeroRange(x0, x1);
}

void ChCoord::effectiveYRange(double &y0, double &y1) const
{
    y0 = dataY0;
    y1 = dataY1;
    widenZeroRange(y0, y1);
}

int ChCoord::labelRowHeight() const
{
    // The usual window makes this negative. With plotY0 360 and plotY1 20, (20 - 360) / 10 = -34,
    // and labelBoxHeight truncates -34 * 0.85 to -28.
    return truncated((plotY1 - plotY0) / labelRows);
}

int ChCoord::labelBoxHeight() const
{
    return truncated(labelRowHeight() * labelHeightFactor);
}

int ChCoord::marginWidth() const
{
    return truncated((winX1 - winX0) * marginX0);
}

QRectF ChCoord::rangeLabelBox(RangeLabel label) const
{
    const int rowH = labelRowHeight();
    const int boxH = labelBoxHeight();
    const int marginW = marginWidth();
    switch (label) {
    case LabelYTop: return QRectF(0, truncated(plotY1) - rowH, 0.95 * marginW, boxH);
    case LabelYBottom: return QRectF(0, truncated(plotY0), 0.95 * marginW, boxH);
    case LabelXLeft: return QRectF(truncated(plotX0), truncated(plotY0) - rowH, 2 * marginW, boxH);
    case LabelXRight: return QRectF(truncated(plotX1) - 2 * marginW, truncated(plotY0) - rowH, 2 * marginW, boxH);
    }
    return QRectF();
}

QString ChCoord::rangeLabelText(RangeLabel label) const
{
    double x0, x1, y0, y1;
    effectiveXRange(x0, x1);
    effectiveYRange(y0, y1);
    // The exponent of a long number is cut off with the rest: only the leading digits fit the margin.
    switch (label) {
    case LabelYTop: return QString::number(y1, 'g', 6).left(5);
    case LabelYBottom: return QString::number(y0, 'g', 6).left(5);
    case LabelXLeft: return QString::number(x0, 'g', 6).left(6);
    case LabelXRight: return QString::number(x1, 'g', 6).left(6);
    }
    return QString();
}

QRectF ChCoord::xTitleBox() const
{
    return QRectF(truncated(plotX0), truncated(plotY0) - labelRowHeight(), truncated(std::abs(plotX1 - plotX0)),
                  labelBoxHeight());
}

QRectF ChCoord::yTitleBox() const
{
    // After the 270-degree rotation, painter x from -h to 0 covers the window's height. Painter y
    // from -boxH, which is positive, up to 0 covers a strip of |boxH| pixels at the left edge.
    const int h = truncated(std::abs(winY1 - winY0));
    const int boxH = labelBoxHeight();
    return QRectF(-h, -boxH, h, boxH);
}
