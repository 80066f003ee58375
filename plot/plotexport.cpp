/*
 * Draws a plot panel's area onto a raster image, an SVG generator or a PDF writer. The plot is
 * always laid out at the requested size in 96 dpi pixels, and a painter scale maps it onto the
 * device. writeTo checks its inputs and picks the writer by format. bytes runs it into a memory
 * buffer, and save hands it to ResultSet::writeOne. saveCsv redraws the plot off screen, then
 * writes the panel's series as rows.
 */
#include "plotexport.h"

#include "dispabase.h"
#include "resultset.h"

#include <QBuffer>

#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QStylePainter>
#include <QSvgGenerator>
#include <QTextStream>

#include <cmath>

namespace {

constexpr double kScreenDpi = 96;
constexpr double kMetresPerInch = 0.0254;

// Lays the plot out for size and draws it; the painter's own scale maps size onto the device.
void renderOn(DispABase *panel, QStylePainter &p, const QSize &size)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    panel->DispA->render(&p, size);
}

QString csvField(const QString &text)
{
    // Only text holding a comma, a double quote or a line break is quoted, with inner quotes
    // doubled: a"b becomes "a""b".
    if (!text.contains(QRegularExpression(QStringLiteral("[,\"\\n\\r]"))))
        return text;
    QString quoted = text;
    quoted.replace('"', QStringLiteral("\"\""));
    return '"' + quoted + '"';
}

QString number(double v)
{
    // Seventeen significant digits are enough for any double to read back as the same value.
    return QString::number(v, 'g', 17);
}

bool writeSvg(DispABase *panel, QIODevice &device, const QSize &size)
{
    QSvgGenerator svg;
    svg.setOutputDevice(&device);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setResolution(int(kScreenDpi));
    svg.setTitle(panel->plotTitle());
    QStylePainter p;
    if (!p.begin(&svg, panel->DispA))
        return false;
    renderOn(panel, p, size);
    return p.end();
}

bool writePdf(DispABase *panel, QIODevice &device, const QSize &size, int dpi)
{
    QPdfWriter pdf(&device);
    pdf.setTitle(panel->plotTitle());
    pdf.setCreator(QStringLiteral("zendrel"));
    pdf.setResolution(dpi);
    // The page measures size / 96 inches: 800 x 600 px gives 8.333 x 6.25 inches.
    pdf.setPageSize(QPageSize(QSizeF(size.width() / kScreenDpi, size.height() / kScreenDpi), QPageSize::Inch));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QStylePainter p;
    if (!p.begin(&pdf, panel->DispA))
        return false;
    // At 300 dpi the scale is 3.125, so the 800-pixel layout spans the page's 2500 device pixels.
    p.scale(dpi / kScreenDpi, dpi / kScreenDpi);
    renderOn(panel, p, size);
    return p.end();
}

} // namespace

namespace PlotExport {

QImage image(DispABase *panel, const QSize &size, int dpi)
{
    const double scale = dpi / kScreenDpi;
    // At 192 dpi, 800 x 600 gives 1600 x 1200 pixels; lround takes fractional sizes to the nearest
    // pixel.
    QImage img(QSize(int(std::lround(size.width() * scale)), int(std::lround(size.height() * scale))),
               QImage::Format_RGB32);
    img.fill(Qt::white);
    // Dots per metre is dpi / 0.0254: 96 dpi gives 3779.5, rounded to 3780.
    img.setDotsPerMeterX(int(std::lround(dpi / kMetresPerInch)));
    img.setDotsPerMeterY(int(std::lround(dpi / kMetresPerInch)));
    QStylePainter p;
    // If painting cannot begin, the blank white image is still returned.
    if (!p.begin(&img, panel->DispA))
        return img;
    p.scale(scale, scale);
    renderOn(panel, p, size);
    p.end();
    return img;
}

bool writeTo(QIODevice &device, DispABase *panel, Format format, const QSize &size, int dpi)
{
    if (!panel || size.isEmpty() || dpi <= 0)
        return false;
    switch (format) {
    case Png: return image(panel, size, dpi).save(&device, "PNG");
    case Svg: return writeSvg(panel, device, size);
    case Pdf: return writePdf(panel, device, size, dpi);
    }
    return false;
}

QByteArray bytes(DispABase *panel, Format format, const QSize &size, int dpi)
{
    QByteArray out;
    QBuffer buffer(&out);
    // A failed open or write gives an empty array, never a partial one.
    if (!buffer.open(QIODevice::WriteOnly) || !writeTo(buffer, panel, format, size, dpi))
        return {};
    return out;
}

bool save(DispABase *panel, const QString &path, Format format, const QSize &size, int dpi)
{
    if (!panel || size.isEmpty() || dpi <= 0)
        return false;
    QString error;
    return ResultSet::writeOne(
        path, [=](QIODevice &device) { return writeTo(device, panel, format, size, dpi); }, true, error);
}

bool saveCsv(DispABase *panel, const QString &path)
{
    if (!panel)
        return false;
    // The series of the plot as it is shown now: draw it once so that they are current.
    image(panel, panel->DispA->size().isEmpty() ? QSize(600, 400) : panel->DispA->size());
    QString error;
    return ResultSet::writeOne(
        path,
        [panel](QIODevice &device) {
            QTextStream out(&device);
            out.setCodec("UTF-8");
            // Once any series is a cell set, every row gets a count column, left empty for other
            // series and for points beyond counts.
            bool cells = false;
            for (const PlotSeries &s : qAsConst(panel->series))
                cells = cells || s.kind == PlotSeries::Cells;
            out << "series," << csvField(panel->xTitle) << ',' << csvField(panel->yTitle) << (cells ? ",count" : "")
                << '\n';
            for (const PlotSeries &s : qAsConst(panel->series)) {
                const QString name = csvField(s.name);
                for (int i = 0; i < s.points.size(); ++i) {
                    out << name << ',' << number(s.points.at(i).x()) << ',' << number(s.points.at(i).y());
                    if (cells)
                        out << ',' << (i < s.counts.size() ? number(s.counts.at(i)) : QString());
                    out << '\n';
                }
            }
            out.flush();
            return out.status() == QTextStream::Ok;
        },
        true, error);
}

QString fileName(DispABase *panel, Format format)
{
    QString base = panel ? panel->plotTitle() : QString();
    // Each run of other characters becomes one underscore: "LCF vs 4PS" gives "LCF_vs_4PS".
    base.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]+")), QStringLiteral("_"));
    // An empty title or one starting with a dot gets "plot" in front, so ".x" becomes "plot.x".
    if (base.isEmpty() || base.startsWith('.'))
        base.prepend(QStringLiteral("plot"));
    // Indexed by the format value, so the order must follow the enum: Png, Svg, Pdf.
    static const char *const suffixes[] = {"png", "svg", "pdf"};
    return base + '.' + suffixes[format];
}

bool formatFromName(const QString &name, Format &format)
{
    const QString n = name.toLower();
    if (n == "png")
        format = Png;
    else if (n == "svg")
        format = Svg;
    else if (n == "pdf")
        format = Pdf;
    else
        return false;
    return true;
}

} // namespace PlotExport
