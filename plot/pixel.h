#ifndef PIXEL_H
#define PIXEL_H

#include <QBrush>
#include <QPainter>
#include <QPoint>
#include <QPointF>
#include <QVector>

#include <cmath>

// The one conversion from a pixel coordinate computed in double (ChCoord::xToPixel, yToPixel)
// to the integer pixel that is drawn. Every plot draws through it:
//   - a finite value within ±kLimit is truncated toward zero, exactly as a plain trunc would;
//   - an infinite or huger value is clamped to ±kLimit, where the raster engine still draws
//     the visible part of a line correctly (a wider int would overflow inside the engine);
//   - a primitive with a NaN coordinate is skipped (the drawing functions return false).
// Results may be infinite or NaN (degenerate spectra, empty fits); they never reach the painter.
//
// Typical use in a plot, with c the area's ChCoord and p the repaint's QStylePainter*:
//   Pixel::drawLine(*p, c.xToPixel(e0), c.yToPixel(m0), c.xToPixel(e1), c.yToPixel(m1));
//   Pixel::fillRect(*p, xl + 1, y0, xr - xl - 1, yc - y0, QColor(255, 200, 200));
//   int x, y;
//   if (Pixel::toInt(c.xToPixel(v), x) && Pixel::toInt(c.yToPixel(t), y))
//       p->drawEllipse(QRect(QPoint(x - 1, y - 1), QPoint(x, y)));
// Rectangles and ellipses take their corner, width and height each truncated on its own.
class Pixel
{
public:
    static constexpr double kLimit = 8388607.0; // 2^23 - 1

    // The truncated, clamped pixel; NaN gives 0, so check with valid() or use toInt(v, out).
    static int toInt(double v)
    {
        if (std::isnan(v))
            return 0;
        if (v > kLimit)
            return static_cast<int>(kLimit);
        if (v < -kLimit)
            return -static_cast<int>(kLimit);
        return static_cast<int>(v); // truncates toward zero
    }
    // False (and out untouched) for NaN.
    static bool toInt(double v, int &out)
    {
        if (std::isnan(v))
            return false;
        out = toInt(v);
        return true;
    }
    static bool toPoint(double x, double y, QPoint &out)
    {
        if (std::isnan(x) || std::isnan(y))
            return false;
        out = QPoint(toInt(x), toInt(y));
        return true;
    }
    static bool valid(double v) { return !std::isnan(v); }

    static bool drawLine(QPainter &p, double x1, double y1, double x2, double y2)
    {
        QPoint a, b;
        if (!toPoint(x1, y1, a) || !toPoint(x2, y2, b))
            return false;
        p.drawLine(a, b);
        return true;
    }
    static bool drawPoint(QPainter &p, double x, double y)
    {
        QPoint a;
        if (!toPoint(x, y, a))
            return false;
        p.drawPoint(a);
        return true;
    }
    // Outlined with the pen, filled with the painter's brush, as QPainter::drawRect(int, ...).
    static bool drawRect(QPainter &p, double x, double y, double w, double h)
    {
        QRect r;
        if (!toRect(x, y, w, h, r))
            return false;
        p.drawRect(r);
        return true;
    }
    static bool fillRect(QPainter &p, double x, double y, double w, double h, const QBrush &brush)
    {
        QRect r;
        if (!toRect(x, y, w, h, r))
            return false;
        p.fillRect(r, brush);
        return true;
    }
    // The ellipse inside the box, as QPainter::drawEllipse(int x, int y, int w, int h).
    static bool drawEllipse(QPainter &p, double x, double y, double w, double h)
    {
        QRect r;
        if (!toRect(x, y, w, h, r))
            return false;
        p.drawEllipse(r);
        return true;
    }
    // Joins consecutive points by lines; a point with a NaN coordinate breaks the chain (the two
    // segments touching it are skipped). Returns the number of segments drawn.
    static int drawPolyline(QPainter &p, const QVector<QPointF> &points)
    {
        int drawn = 0;
        for (int i = 1; i < points.size(); ++i) {
            const QPointF &a = points.at(i - 1);
            const QPointF &b = points.at(i);
            if (drawLine(p, a.x(), a.y(), b.x(), b.y()))
                ++drawn;
        }
        return drawn;
    }
    // x, y, w, h each truncated and clamped; false when any is NaN.
    static bool toRect(double x, double y, double w, double h, QRect &out)
    {
        if (std::isnan(x) || std::isnan(y) || std::isnan(w) || std::isnan(h))
            return false;
        out = QRect(toInt(x), toInt(y), toInt(w), toInt(h));
        return true;
    }
};

#endif
