#ifndef MAPPICTURERENDER_H
#define MAPPICTURERENDER_H

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

#include "mapgeometry.h"
#include "mappicture.h"

class QPainter;

// The drawing of a map picture with QtGui alone (QImage, QPainter; no widget): the colour
// image in the map's real geometry, the axes in the file's units, and the colour bar with
// its tick labels. The map view paints through it, and zendrel-batch renders the exported
// picture with it, so that both give the same PNG.
//
//   const QImage png = MapPictureRender::picture(data, settings, {800, 600}, font);
namespace MapPictureRender {

// Room around the plot: the y labels and title on the left, the x labels and title below,
// the colour bar, its labels and the quantity's name on the right.
constexpr int kLeft = 70;
constexpr int kRight = 112;
constexpr int kTop = 10;
constexpr int kBottom = 42;

// The size zendrel-batch renders the picture at.
constexpr QSize kExportSize(800, 600);
// The text size of an exported picture, in image pixels: the same file whatever the screen's
// resolution (a point size would follow the screen's dots per inch).
constexpr int kExportFontPixels = 14;

// font at the exported picture's text size.
QFont exportFont(const QFont &font);

// Where the map lies on an image: the plot rectangle, the map position at its centre and the
// map units per image pixel (the same along both axes).
struct Frame
{
    QRectF plot;
    QPointF centre;
    double unitsPerPixel = 1;

    // The image point of map pixel index (ix, iy) and the reverse.
    QPointF screenOf(const MapGeometry &geom, double ix, double iy) const;
    QPointF indexAt(const MapGeometry &geom, const QPointF &pos) const;
};

// The plot rectangle of an image of the given size.
QRectF plotRect(const QSize &size);
// The frame that shows the whole map in an image of the given size.
Frame fitted(const MapGeometry &geom, const QSize &size);

// Paints the picture: white around, the colour image (image pixel (ix, iy) = map pixel
// (ix, iy), nearest-neighbour so that zoomed pixels stay sharp) with the overlay on top, the
// frame, the axes and the colour bar of scale with the name of quantity beside it. Without
// colours (no map yet) all stays white: no axes of a map that is not there.
void paint(QPainter &p, const QSize &size, const Frame &frame, const MapGeometry &geom, const QImage &colours,
           const QImage &overlay, const MapColorScale &scale, MapQuantity quantity);

// The whole map, with axes and colour bar, in an image of the given size, its texts in
// exportFont(font). With dpi other than 96 the picture is laid out for size at 96 dpi and
// drawn at dpi, as the plots are saved: the image has size * dpi / 96 pixels and records dpi.
QImage picture(const MapPictureData &data, const MapPicture::Settings &settings, const QSize &size, const QFont &font);
// An image of size laid out at 96 dpi and drawn at dpi, for a painter that paints size.
QImage scaledImage(const QSize &size, int dpi);
// The colour image of a map (image pixel (ix, iy) = map pixel (ix, iy)); null for an empty map.
QImage colourImage(const MapPictureData &data, const MapPicture::Settings &settings);

// An image as the bytes of a PNG file; empty when it cannot be made.
QByteArray pngBytes(const QImage &image);
// Writes an image as PNG, as a ResultSet of one file: never a part of a file. False with a
// message naming the file when it cannot be written.
bool writePng(const QString &path, const QImage &image, QString *error = nullptr);

} // namespace MapPictureRender

#endif
