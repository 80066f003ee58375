#include "a2ddata.h"

#include <QFile>
#include <QStringRef>
#include <QTextStream>

#include <cmath>
#include <limits>
#include <new>

#include "textline.h"

namespace {

// The shortest line that still makes a record: three one-character numbers, two blanks
// and the line end ("0 0 0\n"). A file of N bytes therefore holds at most N / 6 records.
constexpr qint64 kShortestRecordLine = 6;

// The largest number of records a QVector<A2DPixel> can be asked to reserve.
constexpr qint64 kMaxReserve = (std::numeric_limits<int>::max() - 64) / qint64(sizeof(A2DPixel));

// An axis count, a base-10 integer. A count beyond int, which a corrupt header may claim
// (2^31 and up, twenty digits), is kept as the largest int instead of reading as 0: the
// image then counts as far too large to map and is refused with that message, rather
// than the row silently not loading.
int axisCount(const QStringRef &token)
{
    bool ok = false;
    const qlonglong n = token.toLongLong(&ok);
    if (ok)
        return int(qBound<qlonglong>(std::numeric_limits<int>::min(), n, std::numeric_limits<int>::max()));
    const QStringRef digits = token.startsWith(QLatin1Char('-')) || token.startsWith(QLatin1Char('+'))
                                  ? token.mid(1)
                                  : token;
    if (digits.isEmpty())
        return 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0; // not an integer at all
    }
    return token.startsWith(QLatin1Char('-')) ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
}

bool isKeyword(const QStringRef &token, const char *upperKeyword)
{
    // The keywords of the comments are matched after upper-casing, so "Axis" and "axis" count.
    return token.toString().toUpper() == QLatin1String(upperKeyword);
}

} // namespace

void A2DData::clear()
{
    comments.clear();
    pixels.clear();
    pixels.squeeze();
    nx = 0;
    ny = 0;
}

bool A2DData::readFile(const QString &path, const std::function<void(const QString &)> &onEnergy)
{
    clear();

    // The empty path is how a cleared file selector unloads a row: nothing to open.
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;

    QTextStream in(&file);
    QString line;
    QVector<QStringRef> tokens;
    bool reserved = false;
    try {
        while (in.readLineInto(&line)) {
            TextLine::tokenRefs(line, tokens);
            const int count = tokens.size();

            if (tokens.first().startsWith(QLatin1Char('#'))) {
                comments.append(line);
                if (count > 7 && isKeyword(tokens.at(1), "AXIS")) {
                    const int n = axisCount(tokens.at(7));
                    const int axis = tokens.at(2).toInt();
                    if (axis == 0)
                        nx = n;
                    else if (axis == 1)
                        ny = n;
                } else if (count > 3 && isKeyword(tokens.at(1), "ENERGY")) {
                    if (onEnergy)
                        onEnergy(tokens.at(3).toString());
                }
                continue;
            }
            if (count < 3)
                continue;

            if (!reserved) {
                // Million-pixel images: take the room for all records at once instead of
                // growing step by step, but never more than the file can hold, whatever
                // its axis comments claim.
                reserved = true;
                const qint64 expected = qint64(nx) * qint64(ny);
                const qint64 possible = file.size() / kShortestRecordLine + 1;
                if (nx > 0 && ny > 0 && expected <= possible && expected <= kMaxReserve)
                    pixels.reserve(int(expected));
            }

            A2DPixel p;
            p.x = TextLine::number(tokens.at(0));
            p.y = TextLine::number(tokens.at(1));
            p.i1 = TextLine::number(tokens.at(2));
            p.i0 = count > 3 ? TextLine::number(tokens.at(3)) : 1.0;
            pixels.append(p);
        }
    } catch (const std::bad_alloc &) {
        // More records than memory (or a QVector) can hold: keep nothing half read.
        clear();
        return false;
    }
    return true;
}

double A2DData::absorbanceAt(qint64 k) const
{
    if (k < 0 || k >= pixels.size())
        return -1;
    const A2DPixel &r = pixels.at(int(k));
    if (r.i0 == 0)
        return r.i1;
    if (r.i1 == 0)
        return 1;
    return std::log(r.i0 / r.i1);
}
