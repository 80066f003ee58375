#include "mapfile.h"

#include <QBuffer>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "parallelparts.h"
#include "resultset.h"
#include "threadpolicy.h"
#include "sixdigits.h"
#include "valence.h"
#include "vectorstate.h"

namespace {

using SixDigits::formatG6;

// The pixel lines are formatted and written this many at a time (about 1 MB of text), so
// a large map is never held as text.
constexpr qint64 kLinesPerPart = 16384;
constexpr qint64 kLongestLine = 80; // " -1.23457e-308 ..." five times, with the separators
constexpr unsigned kMostThreads = 4;

constexpr int kFieldWidth = 10;
// The longest field is thirteen characters ("-1.23457e-308"); a field is written with
// this much room after its start.
constexpr int kFieldSlack = 32;

// The same characters as QString::arg(v, 10): six significant digits in the 'g' format,
// blank-padded on the left to ten characters and never cut. Returns the end.
// Needs kFieldSlack bytes of room from out: the blanks and the text are copied in whole
// words, the bytes past the field being written over by what follows.
char *putField(char *out, double v)
{
    char text[kFieldSlack] = {};
    const int n = formatG6(v, text, text + sizeof text);
    std::memcpy(out, "          ", kFieldWidth);
    const int pad = n < kFieldWidth ? kFieldWidth - n : 0;
    std::memcpy(out + pad, text, sizeof text);
    return out + pad + n;
}

// One pixel line " X Y    a valence t\n"; returns the end. At most kLongestLine bytes.
char *putLine(char *end, const MapPoint &p, double v1, double v2)
{
    *end++ = ' ';
    end = putField(end, p.x);
    *end++ = ' ';
    end = putField(end, p.y);
    std::memcpy(end, "    ", 4);
    end = putField(end + 4, p.a);
    *end++ = ' ';
    end = putField(end, valenceOf(p.a, v1, v2));
    *end++ = ' ';
    end = putField(end, p.t);
    *end++ = '\n';
    return end;
}

// The lines of the pixels first to last - 1 in file order, with the empty line that ends
// each image row; room for kLongestLine + 1 bytes a pixel. Returns the end.
char *putLines(char *out, const MapPoint *data, qint64 count, qint64 nx, qint64 first, qint64 last, double v1,
               double v2)
{
    const MapPoint zero;
    qint64 x = first % nx;
    for (qint64 k = first; k < last; ++k) {
        out = putLine(out, k < count ? data[k] : zero, v1, v2);
        if (++x == nx) {
            *out++ = '\n';
            x = 0;
        }
    }
    return out;
}

bool writeAll(QIODevice &device, const char *data, qint64 size)
{
    return device.write(data, size) == size;
}

} // namespace

QByteArray MapFile::line(const MapPoint &p, double v1, double v2)
{
    char text[kLongestLine + kFieldSlack];
    return QByteArray(text, int(putLine(text, p, v1, v2) - text));
}

bool MapFile::writeTo(QIODevice &device, const QStringList &header, int nx, int ny, const QVector<MapPoint> &points,
                      double v1, double v2)
{
    VectorState::clearUpper();
    QByteArray head;
    for (const QString &h : header) {
        // The header lines are the data file's own comments, read with the locale's codec.
        head.append(h.toLocal8Bit());
        head.append('\n');
    }
    head.append('\n');
    if (!writeAll(device, head.constData(), head.size()))
        return false;
    if (ny <= 0)
        return true;
    if (nx <= 0) // image rows without pixels: only their empty lines
        return writeAll(device, QByteArray(ny, '\n').constData(), ny);

    // The pixel lines are formatted in parts of kLinesPerPart, as many parts at a time as
    // there are cores, and written in file order: every part is the text one loop over the
    // pixels would write there.
    const qint64 total = qint64(nx) * ny;
    const int threads = int(
        std::min<qint64>(ThreadPolicy::threads(total, 0, kMostThreads), (total + kLinesPerPart - 1) / kLinesPerPart));
    std::vector<std::unique_ptr<char[]>> room;
    std::vector<char *> ends(size_t(threads), nullptr);
    try {
        for (int i = 0; i < threads; ++i)
            room.emplace_back(new char[size_t(kLinesPerPart * (kLongestLine + 1) + kFieldSlack)]);
    } catch (const std::bad_alloc &) {
        return false;
    }
    const qint64 count = points.size();
    const MapPoint *data = points.constData();
    for (qint64 first = 0; first < total; first += kLinesPerPart * threads) {
        auto part = [&](int i) {
            const qint64 from = std::min(total, first + i * kLinesPerPart);
            const qint64 to = std::min(total, from + kLinesPerPart);
            ends[size_t(i)] = putLines(room[size_t(i)].get(), data, count, nx, from, to, v1, v2);
        };
        ParallelParts::run(threads, part);
        for (int i = 0; i < threads; ++i)
            if (!writeAll(device, room[size_t(i)].get(), ends[size_t(i)] - room[size_t(i)].get()))
                return false;
    }
    return true;
}
QByteArray MapFile::format(const QStringList &header, int nx, int ny, const QVector<MapPoint> &points, double v1,
                           double v2)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeTo(buffer, header, nx, ny, points, v1, v2);
    return bytes;
}

bool MapFile::write(const QString &path, const QStringList &header, int nx, int ny, const QVector<MapPoint> &points,
                    double v1, double v2)
{
    ResultSet set;
    set.add(path, [&](QIODevice &device) { return writeTo(device, header, nx, ny, points, v1, v2); });
    QString error;
    QStringList written;
    return set.write(true, error, written);
}
