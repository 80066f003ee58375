#include "mapfile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Pieces of this size go to the device at a time, so a large map is never held as text.
constexpr int kChunkBytes = 1 << 20;

constexpr int kFieldWidth = 10;

// Whether the finite, non-zero v lies exactly halfway between two six-digit decimals,
// that is v = N * 10^E with N a seven-digit number ending in 5. Writing v = odd * 2^e2
// with odd an odd integer, the power of two fixes E = e2 (N is odd), so N is odd / 5^e2
// when e2 >= 0 and odd * 5^-e2 otherwise; whole-number arithmetic settles it exactly.
bool isSixDigitTie(double v)
{
    constexpr quint64 kLow = 1000000;   // smallest seven-digit number
    constexpr quint64 kHigh = 10000000; // smallest eight-digit number
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(v), &exponent);
    auto odd = quint64(std::ldexp(fraction, 53)); // exact: at most 53 significant bits
    int e2 = exponent - 53;
    while ((odd & 1) == 0) {
        odd >>= 1;
        ++e2;
    }
    if (e2 >= 0) {
        // N = odd / 5^e2 >= 10^6 needs 5^e2 < 2^53 / 10^6, so e2 <= 14.
        if (odd < kLow || e2 > 14)
            return false;
        for (int i = 0; i < e2; ++i) {
            if (odd % 5 != 0)
                return false;
            odd /= 5;
        }
        return odd >= kLow && odd < kHigh && odd % 5 == 0;
    }
    for (int i = 0; i < -e2; ++i) {
        odd *= 5;
        if (odd >= kHigh)
            return false;
    }
    return odd >= kLow;
}

// Writes v as QString::number(v, 'g', 6) does and returns the length. Qt rounds a value
// exactly halfway away from zero and writes every NaN as "nan" and -0 as "0", where the
// C library's conversion would round halfway cases to even and keep the signs; those
// cases are mended here, the rest is the same correctly rounded 'g' conversion.
int formatG6(double v, char *out, char *end)
{
    if (std::isnan(v)) {
        std::memcpy(out, "nan", 3);
        return 3;
    }
    if (v == 0) {
        out[0] = '0';
        return 1;
    }
    if (std::isfinite(v) && isSixDigitTie(v))
        v = std::nextafter(v, v > 0 ? HUGE_VAL : -HUGE_VAL);
    return int(std::to_chars(out, end, v, std::chars_format::general, 6).ptr - out);
}

// The same characters as QString::arg(v, 10): six significant digits in the 'g' format,
// blank-padded on the left to ten characters and never cut. Returns the end.
char *putField(char *out, double v)
{
    char digits[40];
    const int n = formatG6(v, digits, digits + sizeof digits);
    for (int i = n; i < kFieldWidth; ++i)
        *out++ = ' ';
    std::memcpy(out, digits, size_t(n));
    return out + n;
}

void appendLine(QByteArray &out, const MapPoint &p, double v1, double v2)
{
    char line[5 * 40 + 16];
    char *end = line;
    *end++ = ' ';
    end = putField(end, p.x);
    *end++ = ' ';
    end = putField(end, p.y);
    std::memcpy(end, "    ", 4);
    end = putField(end + 4, p.a);
    *end++ = ' ';
    end = putField(end, v1 * p.a + v2 * (1 - p.a));
    *end++ = ' ';
    end = putField(end, p.t);
    *end++ = '\n';
    out.append(line, int(end - line));
}

bool flush(QIODevice &device, QByteArray &buffer)
{
    const bool ok = device.write(buffer) == buffer.size();
    buffer.resize(0); // keeps the reserved room, unlike clear()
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
    // A device named as the map file (/dev/null, or a link to one) is written in place: a
    // save file would be renamed over it and, for root, replace the device node itself.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile() && !target.isDir()) {
        QFile device(path);
        if (!device.open(QIODevice::WriteOnly | QIODevice::Text))
            return false;
        const bool written = writeTo(device, header, nx, ny, points, v1, v2) && device.flush();
        device.close();
        return written && device.error() == QFileDevice::NoError;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    // The last piece may still sit in the device's buffer, and commit() does not look at
    // an error of its own final flush: flush here, so that a full disk is seen before the
    // rename and the earlier file stays in place.
    if (!writeTo(file, header, nx, ny, points, v1, v2) || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
