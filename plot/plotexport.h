#ifndef PLOTEXPORT_H
#define PLOTEXPORT_H

#include <QImage>
#include <QSize>
#include <QString>

class DispABase;
class QIODevice;

// Saves a plot panel as it is shown (its range, zoom and legend), drawn afresh at any size into
// an image, an SVG or a PDF, and its plotted data as CSV. A file is written whole or not at all.
//
//   // all plots of a job into a folder, as PDF pages of 800 x 600 px at 96 dpi:
//   for (DispABase *panel : displays->panels)
//       PlotExport::save(panel, dir.filePath(PlotExport::fileName(panel, PlotExport::Pdf)),
//                        PlotExport::Pdf, QSize(800, 600));
namespace PlotExport {

enum Format { Png, Svg, Pdf };

// The plot laid out for size (pixels at 96 dpi), drawn at dpi: the image has size * dpi / 96
// pixels and records dpi as its resolution.
QImage image(DispABase *panel, const QSize &size, int dpi = 96);
// PNG: the image above. SVG: size in pixels, with a view box of the same size. PDF: one page
// of size at 96 dpi, drawn at dpi. False when the file cannot be written (as a ResultSet of
// one file).
bool save(DispABase *panel, const QString &path, Format format, const QSize &size, int dpi = 96);
// The same file into an open device, or as bytes (empty when it cannot be made).
bool writeTo(QIODevice &device, DispABase *panel, Format format, const QSize &size, int dpi = 96);
QByteArray bytes(DispABase *panel, Format format, const QSize &size, int dpi = 96);
// One line per plotted point: series name, x, y (and the count of a density cell), after a
// header line with the axis titles. False when the file cannot be written.
bool saveCsv(DispABase *panel, const QString &path);
// The plot's title made safe as a file name, with the format's suffix ("Muts.pdf").
QString fileName(DispABase *panel, Format format);
// "png", "svg" or "pdf" (any case) to a format; false for anything else.
bool formatFromName(const QString &name, Format &format);

} // namespace PlotExport

#endif
