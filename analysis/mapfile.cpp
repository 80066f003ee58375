#include "mapfile.h"

#include <QBuffer>
#include <QSaveFile>

namespace {

// Pieces of this size go to the device at a time, so a large map is never held as text.
constexpr int kChunkBytes = 1 << 20;

constexpr int kFieldWidth = 10;

// The same characters as QString::arg(v, 10): six significant digits in the 'g' format,
// blank-padded on the left to ten characters and never cut.
void appendField(QByteArray &out, double v)
{
    const QByteArray digits = QByteArray::number(v, 'g', 6);
    if (digits.size() < kFieldWidth)
        out.append(kFieldWidth - digits.size(), ' ');
    out.append(digits);
}

void appendLine(QByteArray &out, const MapPoint &p, double v1, double v2)
{
    out.append(' ');
    appendField(out, p.x);
    out.append(' ');
    appendField(out, p.y);
    out.append("    ");
    appendField(out, p.a);
    out.append(' ');
    appendField(out, v1 * p.a + v2 * (1 - p.a));
    out.append(' ');
    appendField(out, p.t);
    out.append('\n');
}

bool flush(QIODevice &device, QByteArray &buffer)
{
    const bool ok = device.write(buffer) == buffer.size();
    buffer.clear();
    return ok;
}

} // namespace

QByteArray MapFile::line(const MapPoint &p, double v1, double v2)
{
    QByteArray out;
    appendLine(out, p, v1, v2);
    return out;
}

bool MapFile::writeTo(QIODevice &device, const QStringList &header, int nx, int ny,
                      const QVector<MapPoint> &points, double v1, double v2)
{
    QByteArray buffer;
    buffer.reserve(kChunkBytes + 4096);
    for (const QString &h : header) {
        // The header lines are the data file's own comments, read with the locale's codec.
        buffer.append(h.toLocal8Bit());
        buffer.append('\n');
    }
    buffer.append('\n');

    const qint64 count = points.size();
    const MapPoint *data = points.constData();
    const MapPoint zero;
    for (qint64 y = 0; y < ny; ++y) {
        for (qint64 x = 0; x < nx; ++x) {
            const qint64 k = y * nx + x;
            appendLine(buffer, k < count ? data[k] : zero, v1, v2);
            if (buffer.size() >= kChunkBytes && !flush(device, buffer))
                return false;
        }
        buffer.append('\n');
    }
    return flush(device, buffer);
}

QByteArray MapFile::format(const QStringList &header, int nx, int ny,
                           const QVector<MapPoint> &points, double v1, double v2)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeTo(buffer, header, nx, ny, points, v1, v2);
    return bytes;
}

bool MapFile::write(const QString &path, const QStringList &header, int nx, int ny,
                    const QVector<MapPoint> &points, double v1, double v2)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    if (!writeTo(file, header, nx, ny, points, v1, v2)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
