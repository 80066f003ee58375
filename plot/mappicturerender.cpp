/*
 * Draws a map picture with a QPainter: the coloured pixel image placed by a Frame, axes with ticks
 * in the geometry's units, a colour bar (or a flag legend), and the quantity's name up the right
 * edge. A Frame holds the plot rectangle, the world point at its centre and the world units per
 * screen pixel. screenOf and indexAt map between pixel indices and screen points through the
 * MapGeometry axes, in opposite directions. fitted picks the frame that shows the whole map.
 * picture combines it with colourImage and paint to make an image, which pngBytes and writePng
 * encode.
 */
#include "mappicturerender.h"

#include "resultset.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QBuffer>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// The space between the plot's right edge and the colour bar, and the bar's width, in screen
// pixels.
constexpr int kBarGap = 10;
constexpr int kBarWidth = 14;
const QColor kPlotBackground(235, 235, 235);

// A step of 1, 2 or 5 times a power of ten that divides span into at most about count parts.
double niceStep(double span, int count)
{
    // A span that is zero, negative, NaN or infinite gives 0, which ticks reads as "no ticks".
    if (!(span > 0) || !std::isfinite(span))
        return 0;
    const double raw = span / std::max(count, 1);
    // For span 7 and count 4: raw is 1.75 and power is 1, so 2 is the first multiple that reaches
    // raw. A raw of 7 passes 5 and returns 10.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw)
            return m * power;
    return 10 * power;
}

QVector<double> ticks(double a, double b, int count)
{
    QVector<double> out;
    const double lo = std::min(a, b), hi = std::max(a, b);
    const double step = niceStep(hi - lo, count);
    if (step == 0)
        return out;
    // Starts at the first multiple of step at or above lo. The 1e-9 slack lets hi itself in
    // despite rounding, and the list stops at 100 ticks. For 0.3..1.9 with count 4, the step is
    // 0.5 and the ticks are 0.5, 1, 1.5.
    for (double t = std::ceil(lo / step) * step; t <= hi + step * 1e-9 && out.size() < 100; t += step)
        out.append(std::fabs(t) < step * 1e-9 ? 0.0 : t);
    return out;
}

QString number(double v)
{
    return QString::number(v, 'g', 6);
}

// The view's texts keep their place in the catalogue.
QString trView(const char *text)
{
    return QCoreApplication::translate("MapView", text);
}

void paintAxes(QPainter &p, const QSize &size, const MapPictureRender::Frame &f, const MapGeometry &geom)
{
    const QRectF plot = f.plot;
    const QFontMetrics fm(p.font());
    const QPointF c = plot.center();
    // The plot's edges in world units, measured from the centre. y grows upward, so the bottom
    // edge is below the centre's y.
    const double xLeft = f.centre.x() - (c.x() - plot.left()) * f.unitsPerPixel;
    const double xRight = f.centre.x() + (plot.right() - c.x()) * f.unitsPerPixel;
    const double yBottom = f.centre.y() - (plot.bottom() - c.y()) * f.unitsPerPixel;
    const double yTop = f.centre.y() + (c.y() - plot.top()) * f.unitsPerPixel;
    // About one tick per 80 pixels across and one per 50 pixels up, with at least 2 asked for.
    for (double t : ticks(xLeft, xRight, std::max(2, int(plot.width() / 80)))) {
        const double sx = c.x() + (t - f.centre.x()) / f.unitsPerPixel;
        p.drawLine(QPointF(sx, plot.bottom()), QPointF(sx, plot.bottom() + 4));
        const QString label = number(t);
        // The label is centred under its tick, just below the plot.
        p.drawText(QPointF(sx - fm.horizontalAdvance(label) / 2.0, plot.bottom() + 5 + fm.ascent()), label);
    }
    for (double t : ticks(yBottom, yTop, std::max(2, int(plot.height() / 50)))) {
        const double sy = c.y() - (t - f.centre.y()) / f.unitsPerPixel;
        p.drawLine(QPointF(plot.left() - 4, sy), QPointF(plot.left(), sy));
        const QString label = number(t);
        // The label is right-aligned left of the tick and lowered by half the ascent to centre it
        // on the tick.
        p.drawText(QPointF(plot.left() - 6 - fm.horizontalAdvance(label), sy + fm.ascent() / 2.0 - 1), label);
    }
    const QString xTitle = geom.x.title(trView(QT_TRANSLATE_NOOP("MapView", "x (pixels)")));
    const QString yTitle = geom.y.title(trView(QT_TRANSLATE_NOOP("MapView", "y (pixels)")));
    p.drawText(QRectF(plot.left(), size.height() - fm.height() - 2, plot.width(), fm.height()), Qt::AlignCenter,
               xTitle);
    p.save();
    // The y title is turned a quarter turn counter-clockwise and centred on the plot's height,
    // near the left edge.
    p.translate(fm.height() / 2.0 + 2, plot.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-plot.height() / 2, -fm.height() / 2.0, plot.height(), fm.height()), Qt::AlignCenter, yTitle);
    p.restore();
}

// The flags' legend: one block per combination of flags, no flag at the bottom, each named
// beside it (a: a outside [0, 1]; valence: the valence outside the references').
void paintFlagLegend(QPainter &p, const QRectF &bar)
{
    static const char *const kNames[MapColorScale::kFlagColours] = {
        QT_TRANSLATE_NOOP("MapDisp", "none"), QT_TRANSLATE_NOOP("MapDisp", "a"),
        QT_TRANSLATE_NOOP("MapDisp", "valence"), QT_TRANSLATE_NOOP("MapDisp", "both")};
    const QFontMetrics fm(p.font());
    // The bar is split into equal blocks, with index i counted from the bottom.
    const double h = bar.height() / MapColorScale::kFlagColours;
    for (int i = 0; i < MapColorScale::kFlagColours; ++i) {
        const QRectF block(bar.left(), bar.bottom() - (i + 1) * h, bar.width(), h);
        p.fillRect(block, QColor(MapColorScale::flagColor(unsigned(i))));
        p.drawRect(block);
        p.drawText(QPointF(bar.right() + 6, block.center().y() + fm.ascent() / 2.0 - 1),
                   QCoreApplication::translate("MapDisp", kNames[i]));
    }
}

// The colour bar: the table from the range's from (bottom) to its to (top).
void paintColourBar(QPainter &p, const QRectF &plot, const MapColorScale &scale)
{
    const QFontMetrics fm(p.font());
    // The bar has the plot's height and sits kBarGap to its right.
    const QRectF bar(plot.right() + kBarGap, plot.top(), kBarWidth, plot.height());
    if (scale.flags()) {
        paintFlagLegend(p, bar);
        return;
    }
    const quint32 *table = ColorMap::table(scale.kind());
    for (int i = 0; i < ColorMap::kSize; ++i) {
        // Entry i fills the i-th slice from the bottom. The extra half pixel lets neighbouring
        // slices overlap, so rounding leaves no gaps.
        const double y0 = bar.bottom() - bar.height() * (i + 1) / ColorMap::kSize;
        p.fillRect(QRectF(bar.left(), y0, bar.width(), bar.height() / ColorMap::kSize + 0.5), QColor(table[i]));
    }
    p.drawRect(bar);
    const MapRange &r = scale.range();
    // Without a valid range the bar is drawn with no ticks.
    if (!r.valid())
        return;
    // The bar is linear in value except for the diverging map, whose halves stretch apart.
    const auto barY = [&](double value) {
        double s;
        if (scale.kind() == ColorMap::Diverging)
            s = value < scale.centre() ? 0.5 * (value - r.from) / (scale.centre() - r.from)
                                       : 0.5 + 0.5 * (value - scale.centre()) / (r.to - scale.centre());
        else
            s = (value - r.from) / (r.to - r.from);
        return bar.bottom() - s * bar.height();
    };
    // About one tick per 40 pixels of bar height, with at least 2 asked for.
    for (double t : ticks(r.from, r.to, std::max(2, int(bar.height() / 40)))) {
        const double sy = barY(t);
        p.drawLine(QPointF(bar.right(), sy), QPointF(bar.right() + 4, sy));
        p.drawText(QPointF(bar.right() + 6, sy + fm.ascent() / 2.0 - 1), number(t));
    }
}

} // namespace

namespace MapPictureRender {

QPointF Frame::screenOf(const MapGeometry &geom, double ix, double iy) const
{
    const QPointF c = plot.center();
    // The y axis is flipped: larger world y is higher on screen, so lower screen y.
    return QPointF(c.x() + (geom.x.position(ix) - centre.x()) / unitsPerPixel,
                   c.y() - (geom.y.position(iy) - centre.y()) / unitsPerPixel);
}

QPointF Frame::indexAt(const MapGeometry &geom, const QPointF &pos) const
{
    const QPointF c = plot.center();
    // The inverse of screenOf, giving fractional indices for a screen point.
    return QPointF(geom.x.index(centre.x() + (pos.x() - c.x()) * unitsPerPixel),
                   geom.y.index(centre.y() - (pos.y() - c.y()) * unitsPerPixel));
}

QRectF plotRect(const QSize &size)
{
    // Each side is at least 10 pixels, even in a widget too small for the margins.
    return QRectF(kLeft, kTop, std::max(size.width() - kLeft - kRight, 10),
                  std::max(size.height() - kTop - kBottom, 10));
}

Frame fitted(const MapGeometry &geom, const QSize &size)
{
    Frame f;
    f.plot = plotRect(size);
    const double w = std::max(geom.x.count, 1) * std::fabs(geom.x.step);
    const double h = std::max(geom.y.count, 1) * std::fabs(geom.y.step);
    // The larger ratio makes the whole map fit both ways. A map 200 units wide in 400 pixels (0.5)
    // and 100 units tall in 100 pixels (1) gets 1.
    f.unitsPerPixel = std::max(w / f.plot.width(), h / f.plot.height());
    // The centre is the world position of the middle index, (count − 1) / 2, on each axis.
    f.centre = QPointF(geom.x.position((geom.x.count - 1) / 2.0), geom.y.position((geom.y.count - 1) / 2.0));
    return f;
}

void paint(QPainter &p, const QSize &size, const Frame &frame, const MapGeometry &geom, const QImage &colours,
           const QImage &overlay, const MapColorScale &scale, MapQuantity quantity)
{
    p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    // A null image leaves the area plain white, with no plot, axes or bar.
    if (colours.isNull())
        return;
    const QRectF plot = frame.plot;
    p.fillRect(plot, kPlotBackground);
    if (!colours.isNull()) {
        // Image pixel (u, v) covers index u - 0.5 .. u + 0.5: one affine map from image to
        // screen, drawn without smoothing so that zoomed pixels stay sharp squares.
        const int nx = colours.width(), ny = colours.height();
        // The screen corners of the image's outer edges. Half a pixel is taken off each end, so
        // pixel centres land on their index positions.
        const QPointF o = frame.screenOf(geom, -0.5, -0.5), e = frame.screenOf(geom, nx - 0.5, ny - 0.5);
        // A scale and translate only. The y scale comes out negative when the geometry's y runs
        // upward on screen.
        const QTransform t((e.x() - o.x()) / nx, 0, 0, (e.y() - o.y()) / ny, o.x(), o.y());
        p.save();
        p.setClipRect(plot);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.setTransform(t);
        p.drawImage(QPointF(0, 0), colours);
        if (!overlay.isNull())
            p.drawImage(QPointF(0, 0), overlay);
        p.restore();
    }
    p.setPen(Qt::black);
    // Pulled in by one pixel, so the right and bottom edges fall inside the plot.
    p.drawRect(plot.adjusted(0, 0, -1, -1));
    paintAxes(p, size, frame, geom);
    paintColourBar(p, plot, scale);
    // The quantity's name reads upward along the right edge, beside the bar's labels.
    const QFontMetrics fm(p.font());
    p.save();
    p.translate(size.width() - fm.height() / 2.0 - 2, plot.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-plot.height() / 2, -fm.height() / 2.0, plot.height(), fm.height()), Qt::AlignCenter,
               mapQuantityName(quantity));
    p.restore();
}

QImage scaledImage(const QSize &size, int dpi)
{
    constexpr double kScreenDpi = 96;
    constexpr double kMetresPerInch = 0.0254;
    // Sizes scale from 96 dots per inch, so 300 dpi gives 3.125 times the pixels. The file's
    // resolution is 300 / 0.0254, about 11811 dots per metre.
    const double scale = dpi / kScreenDpi;
    QImage out(QSize(int(std::lround(size.width() * scale)), int(std::lround(size.height() * scale))),
               QImage::Format_RGB32);
    out.setDotsPerMeterX(int(std::lround(dpi / kMetresPerInch)));
    out.setDotsPerMeterY(int(std::lround(dpi / kMetresPerInch)));
    return out;
}

QFont exportFont(const QFont &font)
{
    QFont f(font);
    f.setPixelSize(kExportFontPixels);
    return f;
}

QImage colourImage(const MapPictureData &data, const MapPicture::Settings &settings)
{
    if (data.pixelCount() == 0)
        return QImage();
    QImage colours(data.nx, data.ny, QImage::Format_RGB32);
    // A null image (the allocation failed) is returned as it is, unrendered. render writes 32-bit
    // pixels with a row stride of bytesPerLine / 4.
    if (!colours.isNull())
        MapPicture::render(data, settings, reinterpret_cast<quint32 *>(colours.bits()), colours.bytesPerLine() / 4);
    return colours;
}

QImage picture(const MapPictureData &data, const MapPicture::Settings &settings, const QSize &size, const QFont &font)
{
    const MapGeometry geom = MapGeometry::of(data.comments, data.points, data.nx, data.ny);
    QImage out(size, QImage::Format_RGB32);
    // paint fills the whole image white first, so no unset pixel is left in the result.
    QPainter p(&out);
    p.setFont(exportFont(font));
    // Export draws no overlay: the empty image is skipped by paint.
    paint(p, size, fitted(geom, size), geom, colourImage(data, settings), QImage(), settings.scale, settings.quantity);
    return out;
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // An empty array stands for any failure: a null image, an unopened buffer or a failed encode.
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

bool writePng(const QString &path, const QImage &image, QString *error)
{
    QString why;
    const bool written = ResultSet::writeOne(
        path, [&image](QIODevice &device) { return !image.isNull() && image.save(&device, "PNG"); }, true, why);
    // The message names the file and adds the reason writeOne gives.
    if (!written && error)
        *error = QCoreApplication::translate("MapPictureRender", "Cannot write %1").arg(path) + ": " + why;
    return written;
}

} // namespace MapPictureRender
