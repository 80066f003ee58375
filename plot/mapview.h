#ifndef MAPVIEW_H
#define MAPVIEW_H

#include <QImage>
#include <QPointF>
#include <QVector>
#include <QWidget>

#include "mapgeometry.h"
#include "mappicture.h"
#include "mappicturerender.h"
#include "mapregion.h"

// A map's picture as MapView shows it, built where the view is not (on a worker thread)
// and then handed to it: the map, the settings and what the view builds from them.
struct MapViewPicture
{
    MapPictureData data;
    MapPicture::Settings settings;
    QVector<double> shown; // the quantity shown, NaN where masked or not finite
    QVector<quint8> mask;
    QImage colours;

    // The picture of data with settings (an invalid range becomes the Auto range), in the
    // memory of spare where it fits: fresh memory costs more than the build.
    static MapViewPicture build(const MapPictureData &data, const MapPicture::Settings &settings,
                                MapViewPicture spare = {});
    // The memory of a picture of nx x ny pixels, had now (as a load has the memory of the
    // map it leads to): no map, nothing built.
    static MapViewPicture prepare(int nx, int ny);
};

// The valence map as a picture: one rectangle of the map's real size per pixel (the axes
// in the units of the "AXIS" comments, the aspect ratio kept), with a colour bar beside it.
// Handed a map (setMap) and the picture settings, it builds the colour image once per
// change and only draws it when painting; zoomed in, pixels stay sharp squares.
//
// Mouse: hover reads the pixel out (signal readout); left drag selects a rectangle,
// Ctrl + left drag a free-hand lasso (signal regionChanged with the pixel set); wheel
// zooms about the cursor; Shift + left drag pans; a double click shows the whole map again.
//
// Typical use by the plot window:
//   view->setMap(data);                 // the analysis model's plain result
//   view->setRange({from, to});         // the valence histogram's From..To
//   connect(view, &MapView::regionChanged, histograms, &...::highlightPixels);
//   connect(histogram, &...::valueRangeChosen, view, &MapView::highlightValueRange);
class MapView : public QWidget
{
    Q_OBJECT

public:
    explicit MapView(QWidget *parent = nullptr);

    // The map to show. The view is reset to the whole map, the region and the highlight are
    // cleared; quantity, colour map, range and mask are kept. A range that is not valid is
    // replaced by the Auto range.
    void setMap(const MapPictureData &data);
    // The same with all picture settings at once: the picture is built once. An invalid
    // range in the settings' scale is replaced by the Auto range.
    void setMap(const MapPictureData &data, const MapPicture::Settings &settings);
    // A picture built by MapViewPicture::build: shown as setMap(picture.data,
    // picture.settings) would show it, without building it again.
    void setPicture(MapViewPicture picture);
    // The memory of the picture shown before the last one, for the next build (empty
    // once taken).
    MapViewPicture takeSparePicture();
    // Gives memory taken by takeSparePicture back when its build was dropped, or memory
    // made ready by MapViewPicture::prepare: the larger is kept.
    void keepSparePicture(MapViewPicture picture);
    // How many pixels the spare memory holds.
    qint64 sparePixels() const { return spare.shown.capacity(); }
    const MapPictureData &map() const { return data; }
    const MapGeometry &mapGeometry() const { return geom; }

    void setQuantity(MapQuantity q);
    void setColorMap(ColorMap::Kind kind);
    // The colour range; an invalid range is ignored.
    void setRange(const MapRange &range);
    // The 1st to 99th percentile of the finite values of the quantity shown, set as the range
    // and returned.
    MapRange autoRange();
    // The value at the diverging map's middle (NaN: the middle of the range).
    void setCentre(double centre);
    void setMaskRule(const MapMaskRule &rule);
    const MapPicture::Settings &settings() const { return pictureSettings; }
    // The mask plane of the current map and rule: one byte per pixel, 1 where masked.
    const QVector<quint8> &maskPlane() const { return mask; }

    // The colour image: image pixel (ix, iy) is map pixel (ix, iy).
    const QImage &image() const { return colours; }

    // The selected region (one byte per pixel, empty when there is none) and its statistics
    // over the pixels the mask leaves.
    const QVector<quint8> &region() const { return selected; }
    RegionStats regionStats() const;
    void selectRectangle(int ix0, int iy0, int ix1, int iy1);
    // vertices in pixel indices (pixel (ix, iy) centred at (ix, iy)).
    void selectPolygon(const QVector<QPointF> &vertices);
    const QVector<quint8> &highlight() const { return highlighted; }

    // The map pixel under a point of the widget: false outside the map.
    bool pixelAt(const QPointF &pos, int &ix, int &iy) const;
    // The widget point at the centre of pixel (ix, iy).
    QPointF pointOf(double ix, double iy) const;
    // What the status line shows for pixel (ix, iy): indices, position, valence, a, t/ts,
    // absorbance, for a map made with counting noise sigma(valence) and sigma(t/ts), and
    // with an LCF map its values.
    QString readoutText(int ix, int iy) const;

    // The whole map with axes and colour bar in an image laid out for the given size at 96
    // dpi and drawn at dpi (size * dpi / 96 pixels), as exported.
    QImage picture(const QSize &size, int dpi = 96) const;
    // Writes picture(size, dpi) as PNG through a save file, the view's own size for an empty
    // size; false when it cannot be written.
    bool exportPng(const QString &path, const QSize &size = QSize(), int dpi = 96) const;
    // Writes the region (or, without one, the mask) as an 8-bit grey PNG, 255 inside: image
    // row iy is map row iy. The 8-bit TIFF form goes through the project's TIFF writer once it
    // takes 8-bit planes.
    bool saveRegionImage(const QString &path) const;

public slots:
    // Marks the pixels whose valence (or quantity) lies in from..to (the link from a range
    // chosen on the valence histogram).
    void highlightValueRange(double from, double to, MapQuantity quantity = MapQuantity::Valence);
    // Marks the pixels of a set (one byte per pixel), for links from other plots.
    void highlightPixels(const QVector<quint8> &pixels);
    void clearHighlight();
    void clearRegion();
    void resetView();

signals:
    // The selected pixel set (empty when the region is cleared).
    void regionChanged(const QVector<quint8> &region);
    void readout(const QString &text);
    // The colour image was rebuilt (data, quantity, colour map, range or mask changed).
    void pictureChanged();
    // A plain click (no drag) on pixel (ix, iy).
    void pixelClicked(int ix, int iy);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    using View = MapPictureRender::Frame;
    enum class Drag { None, Rectangle, Lasso, Pan };

    // The values and mask anew (data, quantity or mask changed), then the colours.
    void rebuild();
    // The colours only (range, colour map or centre changed).
    void recolour();
    void rebuildHighlight();
    void setRegion(const QVector<quint8> &pixels, const QVector<QPointF> &outline);
    View fittedView(const QSize &size) const;
    View currentView() const;
    QPointF indexAt(const View &v, const QPointF &pos) const;
    QPointF screenOf(const View &v, double ix, double iy) const;
    void paintPicture(QPainter &p, const View &v, const QSize &size, bool withSelection) const;

    MapPictureData data;
    MapGeometry geom;
    MapPicture::Settings pictureSettings;
    QVector<quint8> mask;
    QVector<double> shown; // the quantity shown, NaN where masked or not finite
    QImage colours;
    MapViewPicture spare; // its buffers only, no map
    QVector<quint8> highlighted;
    QImage highlightImage;
    QVector<quint8> selected;
    QVector<QPointF> outline; // the region's outline in pixel indices
    bool zoomed = false;      // false: the view follows the widget's size, showing the whole map
    QPointF viewCentre;
    double viewUnitsPerPixel = 1;
    Drag drag = Drag::None;
    QPointF dragStart;         // widget position
    QPointF dragCentre;        // view centre when a pan began
    QVector<QPointF> dragPath; // pixel indices
};

#endif
