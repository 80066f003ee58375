#ifndef DRAWTEXT_H
#define DRAWTEXT_H

#include <QFont>
#include <QObject>
#include <QRectF>

class QPainter;

// Draws a string into a box, optionally choosing the point size so that it fits the box width.
// Keeps no state: a plot may hold one or make one on the stack.
class DrawText : public QObject
{
    Q_OBJECT

public:
    enum { FitSize = 1 };

    explicit DrawText(QObject *parent = nullptr);

    // Draws text into box with the Qt::Alignment bits in flags. With fitMode FitSize the size is
    // chosen from the 10-point measurement (fitPointSize) on an application font; any other mode
    // draws with font as given. maxPointSize > 0 caps the fitted size. A box with a negative
    // width or height extends left of x or above y. Afterwards font is on the painter.
    // Returns the text's bounding rectangle at 10 points (fit mode), else an empty rectangle.
    QRectF drawText(QPainter *p, const QRectF &box, const QFont &font, int flags, int fitMode, const QString &text,
                    double maxPointSize, bool debug = false);
    QRectF drawText(QPainter *p, double x, double y, double width, double height, const QFont &font, int flags,
                    int fitMode, const QString &text, double maxPointSize, bool debug = false)
    {
        return drawText(p, QRectF(x, y, width, height), font, flags, fitMode, text, maxPointSize, debug);
    }

    // The fitted size for a text measuring measured at 10 points. The width and height ratios
    // keep their sign, so a negative box side never limits the size. A size that comes out
    // infinite, not a number or not positive stays at 10 points.
    static double fitPointSize(const QRectF &measured, const QRectF &box, double maxPointSize);
};

#endif
