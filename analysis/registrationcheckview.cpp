/*
 * Turns each RegistrationOverlay into an image with one pixel per overlay pixel, the first value
 * driving red and blue and the second green, so equal values come out grey. setOverlays builds
 * both pictures at once. paintEvent draws whichever one showAfter picks, scaled to keep its aspect
 * ratio and centred over the window colour.
 */
#include "registrationcheckview.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr QRgb kNoNumber = 0xff303030;

} // namespace

RegistrationCheckView::RegistrationCheckView(QWidget *parent) : QWidget(parent) {}

QRgb RegistrationCheckView::colourOf(float first, float second)
{
    if (std::isnan(first) || std::isnan(second))
        return kNoNumber;
    // Values are taken on a 0 to 1 scale: for example 0.5 and 0.5 both round to 128, giving a mid
    // grey.
    const int m = int(std::lround(first * 255.0f));
    const int g = int(std::lround(second * 255.0f));
    return qRgb(m, g, m);
}

QImage RegistrationCheckView::pictureOf(const RegistrationOverlay &overlay)
{
    if (overlay.isEmpty())
        return {};
    QImage image(overlay.nx, overlay.ny, QImage::Format_RGB32);
    for (int iy = 0; iy < overlay.ny; ++iy) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(iy));
        for (int ix = 0; ix < overlay.nx; ++ix) {
            const int k = iy * overlay.nx + ix;
            line[ix] = colourOf(overlay.first.at(k), overlay.second.at(k));
        }
    }
    return image;
}

void RegistrationCheckView::setOverlays(const RegistrationOverlay &before, const RegistrationOverlay &after)
{
    beforePicture = pictureOf(before);
    afterPicture = pictureOf(after);
    update();
}

void RegistrationCheckView::setShowAfter(bool after)
{
    showAfter = after;
    update();
}

void RegistrationCheckView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QImage &shown = picture();
    if (shown.isNull())
        return;
    // The largest size of the picture's shape that fits the widget; the rest stays window colour.
    const QSize size = shown.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    p.drawImage(target, shown);
}
