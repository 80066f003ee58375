/*
 * Implements the map widget: it turns a map and its picture settings into a per-pixel value plane,
 * a mask plane and an RGB32 colour image, and paints them through MapPictureRender with axes,
 * colour bar, highlight overlay and region outline. A new map goes through MapViewPicture::build
 * and setPicture, which swaps the buffers shown until then into the spare for the next build.
 * Settings changes take the short path: rebuild recomputes values and mask and then calls
 * recolour, which only recolours and emits pictureChanged. The view is either fitted to the widget
 * or, after a wheel zoom or Shift pan, a stored centre and scale. Highlight, region and mask are
 * all one byte per pixel, indexed iy * nx + ix.
 */
#include "mapview.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include "memoryadvice.h"
#include "trustflags.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace {

using MapPictureRender::kBottom;
using MapPictureRender::kLeft;
using MapPictureRender::kRight;
using MapPictureRender::kTop;
// The zoom factor is 1.25 raised to angleDelta / 120, so two notches forward (240) divide the map
// units per pixel by 1.5625.
constexpr double kZoomPerNotch = 1.25; // one wheel notch (120 eighths of a degree)
// Counted as Manhattan length in widget pixels; a release nearer to the press than this is a
// click, not a selection.
constexpr int kMinDrag = 3;            // pixels a drag must move to select
// Magenta at alpha 150 of 255, premultiplied before it is written into the overlay.
const QColor kHighlight(255, 0, 255, 150);
// The inner line of the outline, drawn over a 3-pixel black line so that it shows on any colour.
const QColor kOutline(255, 255, 255);

// Six significant digits; 'g' switches to exponent form for very large or very small values.
QString number(double v)
{
    return QString::number(v, 'g', 6);
}

} // namespace

MapView::MapView(QWidget *parent) : QWidget(parent)
{
    // Tracking lets hover emit readout without a button held.
    setMouseTracking(true);
    // The render margins plus at least 80 pixels of plot in each direction.
    setMinimumSize(kLeft + kRight + 80, kTop + kBottom + 80);
    setFocusPolicy(Qt::ClickFocus);
}

void MapView::setMap(const MapPictureData &map)
{
    setMap(map, pictureSettings);
}

namespace {

// Makes image an nx x ny picture, fresh memory had at once as MemoryAdvice::resize has a
// vector's: filled page by page, it costs more than the build.
void sizeImage(QImage &image, int nx, int ny)
{
    // Same size and format: the image and its memory are kept as they are, and the colouring
    // overwrites every pixel.
    if (image.width() == nx && image.height() == ny && image.format() == QImage::Format_RGB32)
        return;
    image = QImage(nx, ny, QImage::Format_RGB32);
    if (!image.isNull()) {
        MemoryAdvice::preferHugePages(image.constBits(), image.sizeInBytes());
        MemoryAdvice::populate(image.bits(), image.sizeInBytes());
    }
}

} // namespace

MapViewPicture MapViewPicture::prepare(int nx, int ny)
{
    MapViewPicture p;
    // A zero or negative size gives an empty picture with no buffers.
    if (nx <= 0 || ny <= 0)
        return p;
    // In 64 bits because nx * ny can pass the int range, for example 50000 x 50000 = 2.5e9.
    const qint64 count = qint64(nx) * ny;
    // A failed allocation returns an empty picture, so the caller keeps no half-sized buffers.
    try {
        MemoryAdvice::resize(p.shown, count);
        MemoryAdvice::resize(p.mask, count);
        sizeImage(p.colours, nx, ny);
    } catch (const std::bad_alloc &) {
        return {}; // the build will ask again
    }
    return p;
}

MapViewPicture MapViewPicture::build(const MapPictureData &data, const MapPicture::Settings &settings,
                                     MapViewPicture spare)
{
    // The spare's vectors and image are reused; resizing within their capacity allocates nothing.
    MapViewPicture p = std::move(spare);
    p.data = data;
    p.settings = settings;
    // The Auto range: percentiles of the quantity over this map, with the scale's kind and centre
    // kept.
    if (!p.settings.scale.range().valid())
        p.settings.scale =
            MapColorScale::of(p.settings.quantity, p.settings.scale.kind(),
                              MapRange::percentiles(data, p.settings.quantity), p.settings.scale.centre());
    // An empty map empties the buffers and nulls the image but keeps the settings, including any
    // Auto range just made.
    if (data.pixelCount() == 0) {
        p.shown.clear();
        p.mask.clear();
        p.colours = QImage();
        return p;
    }
    MemoryAdvice::resize(p.shown, data.pixelCount());
    MemoryAdvice::resize(p.mask, data.pixelCount());
    // Fills shown and mask for every pixel from the quantity and the mask rule.
    MapPicture::values(data, p.settings.quantity, p.settings.mask, p.shown.data(), p.mask.data());
    sizeImage(p.colours, data.nx, data.ny);
    // The image stays null when QImage could not allocate it; then nothing is coloured.
    if (!p.colours.isNull())
        MapPicture::colour(p.shown.constData(), data.nx, data.ny, p.settings.scale,
                           reinterpret_cast<quint32 *>(p.colours.bits()), p.colours.bytesPerLine() / 4);
    return p;
}

void MapView::setMap(const MapPictureData &map, const MapPicture::Settings &settings)
{
    // takeSparePicture leaves the spare empty while the build holds its buffers; setPicture then
    // refills it with the ones shown until now.
    setPicture(MapViewPicture::build(map, settings, takeSparePicture()));
}

void MapView::setPicture(MapViewPicture picture)
{
    // The picture shown until now becomes the memory of the next one; its map is let go.
    spare.shown = std::exchange(shown, std::move(picture.shown));
    spare.mask = std::exchange(mask, std::move(picture.mask));
    spare.colours = std::exchange(colours, std::move(picture.colours));
    data = std::move(picture.data);
    pictureSettings = picture.settings;
    // The geometry (positions and units of both axes) comes from the new map's comments and
    // points.
    geom = MapGeometry::of(data.comments, data.points, data.nx, data.ny);
    // Highlight, region and zoom belong to the old map's pixel indices and are dropped.
    highlighted.clear();
    selected.clear();
    outline.clear();
    zoomed = false;
    // With the highlight now empty this nulls the overlay and schedules a repaint.
    rebuildHighlight();
    emit pictureChanged();
}

MapViewPicture MapView::takeSparePicture()
{
    // The spare is left default-constructed, so a second call before setPicture gets no memory.
    return std::exchange(spare, {});
}

void MapView::keepSparePicture(MapViewPicture picture)
{
    // Only a larger buffer replaces the spare; at equal capacity the one held already is kept.
    if (picture.shown.capacity() <= spare.shown.capacity())
        return;
    // The map is dropped so that the spare holds buffers only.
    picture.data = {};
    spare = std::move(picture);
}

void MapView::setQuantity(MapQuantity q)
{
    pictureSettings.quantity = q;
    const MapColorScale &s = pictureSettings.scale;
    // The scale is remade for the new quantity with the same kind, range and centre; the values
    // themselves change, hence rebuild.
    pictureSettings.scale = MapColorScale::of(q, s.kind(), s.range(), s.centre());
    rebuild();
}

void MapView::setColorMap(ColorMap::Kind kind)
{
    const MapColorScale &s = pictureSettings.scale;
    pictureSettings.scale = MapColorScale::of(pictureSettings.quantity, kind, s.range(), s.centre());
    // Only the colours depend on the colour map, so the values and mask are not recomputed.
    recolour();
}

void MapView::setRange(const MapRange &range)
{
    if (!range.valid())
        return;
    const MapColorScale &s = pictureSettings.scale;
    pictureSettings.scale = MapColorScale::of(pictureSettings.quantity, s.kind(), range, s.centre());
    recolour();
}

MapRange MapView::autoRange()
{
    // Returned even when not valid, in which case setRange leaves the scale as it was.
    const MapRange r = MapRange::percentiles(data, pictureSettings.quantity);
    setRange(r);
    return r;
}

void MapView::setCentre(double centre)
{
    const MapColorScale &s = pictureSettings.scale;
    pictureSettings.scale = MapColorScale::of(pictureSettings.quantity, s.kind(), s.range(), centre);
    recolour();
}

void MapView::setMaskRule(const MapMaskRule &rule)
{
    pictureSettings.mask = rule;
    // The mask turns values into NaN, so the value plane is built again, not only the colours.
    rebuild();
}

void MapView::rebuild()
{
    if (data.pixelCount() == 0) {
        shown.clear();
        mask.clear();
    } else {
        shown.resize(int(data.pixelCount()));
        mask.resize(int(data.pixelCount()));
        MapPicture::values(data, pictureSettings.quantity, pictureSettings.mask, shown.data(), mask.data());
    }
    recolour();
}

void MapView::recolour()
{
    if (data.pixelCount() == 0) {
        colours = QImage();
    } else {
        // The image is replaced only when the map's size differs; the colouring overwrites every
        // pixel of a kept one.
        if (colours.width() != data.nx || colours.height() != data.ny)
            colours = QImage(data.nx, data.ny, QImage::Format_RGB32);
        if (!colours.isNull())
            MapPicture::colour(shown.constData(), data.nx, data.ny, pictureSettings.scale,
                               reinterpret_cast<quint32 *>(colours.bits()), colours.bytesPerLine() / 4);
    }
    // pictureChanged is emitted even for an empty map, so listeners see the picture go away.
    update();
    emit pictureChanged();
}

void MapView::rebuildHighlight()
{
    // A null overlay draws nothing, so no highlight costs nothing at paint time.
    if (highlighted.isEmpty() || data.pixelCount() == 0) {
        highlightImage = QImage();
    } else {
        highlightImage = QImage(data.nx, data.ny, QImage::Format_ARGB32_Premultiplied);
        // Transparent by default so unmarked pixels leave the colour image visible beneath.
        highlightImage.fill(Qt::transparent);
        // Premultiplied to match the overlay's Format_ARGB32_Premultiplied.
        const QRgb mark = qPremultiply(kHighlight.rgba());
        for (int iy = 0; iy < data.ny; ++iy) {
            QRgb *line = reinterpret_cast<QRgb *>(highlightImage.scanLine(iy));
            // QVector::value yields 0 past the end, so a plane shorter than the map marks nothing
            // beyond its length.
            for (int ix = 0; ix < data.nx; ++ix)
                if (highlighted.value(iy * data.nx + ix))
                    line[ix] = mark;
        }
    }
    update();
}

void MapView::highlightValueRange(double from, double to, MapQuantity quantity)
{
    // The bounds are ordered so a histogram range chosen in either direction selects the same
    // pixels.
    highlightPixels(MapRegion::valueRange(data, quantity, std::min(from, to), std::max(from, to)));
}

void MapView::highlightPixels(const QVector<quint8> &pixels)
{
    highlighted = pixels;
    rebuildHighlight();
}

void MapView::clearHighlight()
{
    highlighted.clear();
    rebuildHighlight();
}

RegionStats MapView::regionStats() const
{
    // Statistics over the selected pixels, with the mask plane passed so masked pixels can be left
    // out.
    return RegionStats::of(data, selected, mask);
}

void MapView::setRegion(const QVector<quint8> &pixels, const QVector<QPointF> &shape)
{
    selected = pixels;
    outline = shape;
    update();
    // Listeners get the new plane, an empty one when the region is cleared.
    emit regionChanged(selected);
}

void MapView::selectRectangle(int ix0, int iy0, int ix1, int iy1)
{
    // The outline runs along pixel edges, half a pixel outside the extreme centres: ix0 = 2, ix1 =
    // 5 gives x from 1.5 to 5.5, four pixels wide.
    const double x0 = std::min(ix0, ix1) - 0.5, x1 = std::max(ix0, ix1) + 0.5;
    const double y0 = std::min(iy0, iy1) - 0.5, y1 = std::max(iy0, iy1) + 0.5;
    setRegion(MapRegion::rectangle(data.nx, data.ny, ix0, iy0, ix1, iy1), {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

void MapView::selectPolygon(const QVector<QPointF> &vertices)
{
    setRegion(MapRegion::polygon(data.nx, data.ny, vertices), vertices);
}

void MapView::clearRegion()
{
    setRegion({}, {});
}

void MapView::resetView()
{
    // viewCentre and viewUnitsPerPixel are left as they are but unused until the next zoom or pan
    // sets them again.
    zoomed = false;
    update();
}

MapView::View MapView::fittedView(const QSize &size) const
{
    return MapPictureRender::fitted(geom, size);
}

MapView::View MapView::currentView() const
{
    // Unzoomed, the view is recomputed from the widget's size on every call, so a resize refits
    // the map.
    if (!zoomed)
        return fittedView(size());
    View v;
    // Zoomed, the plot rectangle still follows the widget's size while centre and scale stay
    // fixed.
    v.plot = MapPictureRender::plotRect(size());
    v.centre = viewCentre;
    v.unitsPerPixel = viewUnitsPerPixel;
    return v;
}

QPointF MapView::screenOf(const View &v, double ix, double iy) const
{
    return v.screenOf(geom, ix, iy);
}

QPointF MapView::indexAt(const View &v, const QPointF &pos) const
{
    return v.indexAt(geom, pos);
}

QPointF MapView::pointOf(double ix, double iy) const
{
    return screenOf(currentView(), ix, iy);
}

bool MapView::pixelAt(const QPointF &pos, int &ix, int &iy) const
{
    const View v = currentView();
    if (data.pixelCount() == 0 || !v.plot.contains(pos))
        return false;
    const QPointF i = indexAt(v, pos);
    // Pixel centres lie at whole indices, so rounding to nearest picks the pixel: 2.49 gives 2,
    // 2.5 gives 3, -0.4 gives 0.
    const double fx = std::floor(i.x() + 0.5), fy = std::floor(i.y() + 0.5);
    // Written as a negation so that a NaN index also fails.
    if (!(fx >= 0 && fx < data.nx && fy >= 0 && fy < data.ny))
        return false;
    ix = int(fx);
    iy = int(fy);
    return true;
}

QString MapView::readoutText(int ix, int iy) const
{
    // Row-major index in 64 bits; it can still fall outside the point list, which the checks below
    // guard.
    const qint64 k = qint64(iy) * data.nx + ix;
    const QString x =
        number(geom.x.position(ix)) + (geom.x.unit.isEmpty() ? QString() : QLatin1Char(' ') + geom.x.unit);
    const QString y =
        number(geom.y.position(iy)) + (geom.y.unit.isEmpty() ? QString() : QLatin1Char(' ') + geom.y.unit);
    QString text =
        tr("Pixel (%1, %2)  x %3  y %4  valence %5  a %6  t/ts %7")
            .arg(ix)
            .arg(iy)
            .arg(x, y, number(data.valence(k)), number(data.value(MapQuantity::A, k)), number(data.thickness(k)));
    if (data.has(MapQuantity::Absorbance))
        text += tr("  absorbance %1").arg(number(data.value(MapQuantity::Absorbance, k)));
    if (data.has(MapQuantity::SigmaValence) && data.has(MapQuantity::SigmaThickness))
        text += tr("  \u03c3(valence) %1  \u03c3(t/ts) %2")
                    .arg(number(data.value(MapQuantity::SigmaValence, k)),
                         number(data.value(MapQuantity::SigmaThickness, k)));
    if (data.hasLcf()) {
        text +=
            tr("  LCF: a %1 \u00b1 %2  valence %3  edge jump %4  reduced \u03c7\u00b2 %5  R %6")
                .arg(number(data.value(MapQuantity::LcfA, k)), number(data.value(MapQuantity::LcfSigmaA, k)),
                     number(data.value(MapQuantity::LcfValence, k)), number(data.value(MapQuantity::LcfEdgeJump, k)),
                     number(data.value(MapQuantity::LcfReducedChi2, k)),
                     number(data.value(MapQuantity::LcfRFactor, k)));
        if (data.has(MapQuantity::ValenceDifference))
            text += tr("  point \u2212 LCF valence %1").arg(number(data.value(MapQuantity::ValenceDifference, k)));
    }
    // A pixel the model cannot support says so, with the flags' names (README, "Trust flags").
    if (k >= 0 && k < data.points.size()) {
        // Without a sigma(a) value for this pixel, NaN is passed on.
        const double sigmaA = k < data.sigmaA.size() ? data.sigmaA.at(int(k)) : std::nan("");
        const unsigned bits = TrustFlags::pixel(data.points.at(int(k)).a, sigmaA, data.v1, data.v2);
        if (bits)
            text += tr("  flagged: %1").arg(TrustFlags::pixelNames(bits));
    }
    // mask.value yields 0 for an index outside the plane, so an empty mask never reads as masked.
    if (mask.value(int(k)))
        text += tr("  (masked)");
    return text;
}

void MapView::paintPicture(QPainter &p, const View &v, const QSize &size, bool withSelection) const
{
    MapPictureRender::paint(p, size, v, geom, colours, highlightImage, pictureSettings.scale, pictureSettings.quantity);
    // The outline is drawn only when asked for, when there is one and when there is a picture
    // under it.
    if (!withSelection || outline.isEmpty() || colours.isNull())
        return;
    QPolygonF shape;
    for (const QPointF &q : outline)
        shape << screenOf(v, q.x(), q.y());
    p.save();
    // Clipped so a zoomed outline does not run over the axes and colour bar.
    p.setClipRect(v.plot);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Two passes: a 3-pixel black line, then a 1-pixel white line over it.
    p.setPen(QPen(Qt::black, 3));
    p.drawPolygon(shape);
    p.setPen(QPen(kOutline, 1));
    p.drawPolygon(shape);
    p.restore();
}

QImage MapView::picture(const QSize &size, int dpi) const
{
    // The painter is scaled so layout stays in size units: 800 x 600 at 192 dpi gives a 1600 x
    // 1200 image and a scale of 2.
    QImage out = MapPictureRender::scaledImage(size, dpi);
    QPainter p(&out);
    p.scale(double(out.width()) / size.width(), double(out.height()) / size.height());
    p.setFont(MapPictureRender::exportFont(font()));
    // Always the whole map, ignoring zoom, and without the selection outline.
    paintPicture(p, fittedView(size), size, false);
    return out;
}

bool MapView::exportPng(const QString &path, const QSize &size, int dpi) const
{
    // An empty size exports at the widget's current size.
    return MapPictureRender::writePng(path, picture(size.isEmpty() ? this->size() : size, dpi));
}

bool MapView::saveRegionImage(const QString &path) const
{
    if (data.pixelCount() == 0)
        return false;
    // The region when there is one, otherwise the mask.
    const QByteArray grey = MapRegion::greyImage(selected.isEmpty() ? mask : selected);
    QImage image(data.nx, data.ny, QImage::Format_Grayscale8);
    for (int iy = 0; iy < data.ny; ++iy)
        std::copy_n(grey.constData() + qint64(iy) * data.nx, data.nx, reinterpret_cast<char *>(image.scanLine(iy)));
    return MapPictureRender::writePng(path, image);
}

void MapView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The selection outline first, then any drag in progress drawn over it.
    paintPicture(p, currentView(), size(), true);
    if (drag == Drag::Rectangle || drag == Drag::Lasso) {
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        QPolygonF shape;
        const View v = currentView();
        for (const QPointF &q : dragPath)
            shape << screenOf(v, q.x(), q.y());
        // A rectangle drag has two points only after the first move; before that the single point
        // goes to drawPolyline.
        if (drag == Drag::Rectangle && shape.size() == 2)
            p.drawRect(QRectF(shape.at(0), shape.at(1)).normalized());
        else
            p.drawPolyline(shape);
    }
}

void MapView::mousePressEvent(QMouseEvent *event)
{
    // Only the left button starts a drag, and only over a map.
    if (event->button() != Qt::LeftButton || data.pixelCount() == 0)
        return;
    const View v = currentView();
    dragStart = event->localPos();
    dragPath = {indexAt(v, dragStart)};
    // A pan freezes the view shown now, fitted or not, as the stored one and marks it zoomed, so
    // panning starts from what is on screen.
    if (event->modifiers() & Qt::ShiftModifier) {
        drag = Drag::Pan;
        viewCentre = v.centre;
        viewUnitsPerPixel = v.unitsPerPixel;
        dragCentre = v.centre;
        zoomed = true;
    } else {
        // A rectangle drag that never moves far becomes a click on release.
        drag = event->modifiers() & Qt::ControlModifier ? Drag::Lasso : Drag::Rectangle;
    }
}

void MapView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->localPos();
    int ix, iy;
    // The readout follows the cursor whether or not a drag is under way.
    if (pixelAt(pos, ix, iy))
        emit readout(readoutText(ix, iy));
    switch (drag) {
    case Drag::None: return;
    case Drag::Pan: {
        const QPointF d = pos - dragStart;
        // Widget y grows downward while map y grows upward, hence the opposite signs: 10 pixels
        // right at 0.5 units per pixel moves the centre 5 units left.
        viewCentre = QPointF(dragCentre.x() - d.x() * viewUnitsPerPixel, dragCentre.y() + d.y() * viewUnitsPerPixel);
        break;
    }
    // Only the start and the current point are kept.
    case Drag::Rectangle: dragPath = {dragPath.first(), indexAt(currentView(), pos)}; break;
    // Every move adds a vertex.
    case Drag::Lasso: dragPath.append(indexAt(currentView(), pos)); break;
    }
    update();
}

void MapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || drag == Drag::None)
        return;
    const Drag was = drag;
    drag = Drag::None;
    const QPointF pos = event->localPos();
    // Manhattan length: a move of (2, 1) is 3 and counts as a drag.
    const bool moved = (pos - dragStart).manhattanLength() >= kMinDrag;
    if (was == Drag::Rectangle && moved) {
        const QPointF a = dragPath.first(), b = indexAt(currentView(), pos);
        // Both corners are rounded to the nearest pixel centre.
        selectRectangle(int(std::floor(a.x() + 0.5)), int(std::floor(a.y() + 0.5)), int(std::floor(b.x() + 0.5)),
                        int(std::floor(b.y() + 0.5)));
    } else if (was == Drag::Lasso && moved) {
        // The release point is added as the last vertex.
        dragPath.append(indexAt(currentView(), pos));
        selectPolygon(dragPath);
    } else if (was == Drag::Rectangle) {
        int ix, iy;
        if (pixelAt(pos, ix, iy))
            emit pixelClicked(ix, iy);
    }
    // With the path cleared, the repaint removes the dashed shape.
    dragPath.clear();
    update();
}

void MapView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        resetView();
}

void MapView::wheelEvent(QWheelEvent *event)
{
    // Vertical wheel only, in eighths of a degree, 120 per notch; finer touchpad deltas give
    // fractional notches.
    const int notches = event->angleDelta().y();
    if (notches == 0 || data.pixelCount() == 0)
        return;
    const View v = currentView();
    const QPointF pos = event->position();
    // The map position under the cursor stays where it is.
    const QPointF c = v.plot.center();
    // The map position under the cursor, found with the view before the zoom.
    const QPointF under(v.centre.x() + (pos.x() - c.x()) * v.unitsPerPixel,
                        v.centre.y() - (pos.y() - c.y()) * v.unitsPerPixel);
    // From 2 units per pixel, one notch forward (120) gives 1.6 and one back gives 2.5.
    viewUnitsPerPixel = v.unitsPerPixel / std::pow(kZoomPerNotch, notches / 120.0);
    // The centre is solved from the new scale so that the position found above lands under the
    // cursor again.
    viewCentre =
        QPointF(under.x() - (pos.x() - c.x()) * viewUnitsPerPixel, under.y() + (pos.y() - c.y()) * viewUnitsPerPixel);
    zoomed = true;
    update();
    event->accept();
}

void MapView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Repaints so that an unzoomed view is refitted to the new size.
    update();
}
