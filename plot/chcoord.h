#ifndef CHCOORD_H
#define CHCOORD_H

#include <QObject>
#include <QRectF>
#include <QString>

// Window, plot area and data range of one drawing area, and the mapping between data values
// and pixels. The drawing area sets the window on every repaint as (0, height, width, 0), so the
// y0 side is the bottom edge; the mapping itself lets either axis run either way.
//
// A data range of zero width (a plot offering from = to) has no scale. Every operation then
// treats it as its effective range: the value ± 0.5 (± |value| * 1e-9 for huge values), so the
// data land in the middle of the plot area and the view can be zoomed out of it. A plot area of
// zero size maps every pixel to the middle of the data range. Pixels from xToPixel/yToPixel are
// doubles: draw them through Pixel (pixel.h), which truncates, clamps and skips NaN.
class ChCoord : public QObject
{
    Q_OBJECT

public:
    enum RangeLabel { LabelYTop, LabelYBottom, LabelXLeft, LabelXRight };

    explicit ChCoord(QObject *parent = nullptr);

    // Note the order: the two corners, x0, y0, x1, y1. The plot area becomes the window too.
    void setWindow(double x0, double y0, double x1, double y1);
    // Plot area = window less the margins, each margin truncated to whole pixels and no
    // narrower than its minimum in pixels (room for tick labels and axis titles).
    void applyMargins();
    void setRange(double x0, double y0, double x1, double y1);
    void setXRange(double x0, double x1);
    void setYRange(double y0, double y1);

    double xToPixel(double x) const;
    double yToPixel(double y) const;
    double pixelToX(double px) const;
    double pixelToY(double py) const;

    // True outside the middle 80 % of the plot area, margins included: the wheel then zooms one axis.
    bool nearEdgeX(double px) const;
    bool nearEdgeY(double py) const;

    // The data range as the mapping uses it (differs from the fields only for a zero-width range).
    void effectiveXRange(double &x0, double &x1) const;
    void effectiveYRange(double &y0, double &y1) const;
    // Widens a zero-width range to its effective range; any other range is left alone.
    static void widenZeroRange(double &lo, double &hi);

    // Frame geometry shared by the range labels and the axis titles. Boxes may have a negative
    // height (they then extend upward from their y).
    int labelRowHeight() const; // trunc((plotY1 - plotY0) / labelRows)
    int labelBoxHeight() const; // trunc(labelRowHeight * labelHeightFactor)
    int marginWidth() const;    // trunc((winX1 - winX0) * marginX0)
    QRectF rangeLabelBox(RangeLabel label) const;
    QString rangeLabelText(RangeLabel label) const;
    QRectF xTitleBox() const;
    // In the painter's coordinates after rotating it by 270 degrees.
    QRectF yTitleBox() const;

    double winX0 = 0, winY0 = 0, winX1 = 1, winY1 = 1;
    double plotX0 = 0, plotY0 = 0, plotX1 = 1, plotY1 = 1;
    double dataX0 = 0, dataY0 = 0, dataX1 = 1, dataY1 = 1;
    double edgeBand = 0.1;
    double marginX0 = 0.1;
    double marginX1 = 0.05;
    double marginY0 = 0.1;
    double marginY1 = 0.05;
    int minMarginLeft = 0, minMarginRight = 0, minMarginBottom = 0, minMarginTop = 0;
    int labelRows = 10;
    double labelHeightFactor = 0.85;
    bool titlesShown = true;
};

#endif
