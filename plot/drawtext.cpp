#include "drawtext.h"

#include <QDebug>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kProbePointSize = 10;
constexpr double kProbeSide = 1000;
} // namespace

DrawText::DrawText(QObject *parent) : QObject(parent) {}

double DrawText::fitPointSize(const QRectF &measured, const QRectF &box, double maxPointSize)
{
    const double rw = box.width() == 0 ? 1 : measured.width() / box.width();
    const double rh = box.height() == 0 ? 1 : measured.height() / box.height();
    double size = (rw == 0 && rh == 0) ? kProbePointSize : kProbePointSize / std::max(rw, rh);
    if (maxPointSize > 0 && size > maxPointSize)
        size = maxPointSize;
    // Both sides negative, or a zero ratio beside a negative one, give no usable size.
    if (!std::isfinite(size) || size <= 0)
        size = kProbePointSize;
    return size;
}

QRectF DrawText::drawText(QPainter *p, const QRectF &box, const QFont &font, int flags, int fitMode,
                          const QString &text, double maxPointSize, bool debug)
{
    QRectF measured;
    if (fitMode == FitSize) {
        QFont fitted;
        fitted.setPointSizeF(kProbePointSize);
        p->setFont(fitted);
        const QRectF probe(box.x(), box.y() + box.height(), kProbeSide, kProbeSide);
        measured = p->boundingRect(probe, flags, text);
        fitted.setPointSizeF(fitPointSize(measured, box, maxPointSize));
        p->setFont(fitted);
    } else {
        p->setFont(font);
    }
    if (debug)
        qDebug() << "actual font size" << p->font().pointSizeF();
    // A box given with a negative side is drawn as the same area with positive sides.
    p->drawText(box.normalized(), flags, text);
    p->setFont(font);
    return measured;
}
