#include "mapgeometry.h"

#include <algorithm>
#include <cmath>

#include "textline.h"

namespace {

// Name and unit from the axis comment of the given axis: the first token after the axis
// number that is neither ":" nor ends in "=" is the name, a token in brackets (or
// parentheses) the unit. The comment is recognised as the 2-D reader does: more than seven
// tokens, the second "AXIS" in any case, the third the axis number.
void readAxisComment(const QStringList &comments, int axis, MapAxis &out)
{
    for (const QString &line : comments) {
        const QStringList tokens = TextLine::tokens(line);
        if (tokens.size() <= 7 || !tokens.at(0).startsWith(QLatin1Char('#')) ||
            tokens.at(1).toUpper() != QLatin1String("AXIS") || tokens.at(2).toInt() != axis)
            continue;
        out.name.clear();
        out.unit.clear();
        for (int i = 3; i < 7; ++i) {
            const QString &t = tokens.at(i);
            const bool bracketed = t.size() >= 2 && ((t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) ||
                                                     (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))));
            if (bracketed && out.unit.isEmpty())
                out.unit = t.mid(1, t.size() - 2);
            else if (!bracketed && out.name.isEmpty() && t != QLatin1String(":") && !t.endsWith(QLatin1Char('=')))
                out.name = t;
        }
        return;
    }
}

// start and step from the positions of the first and last pixel along the axis.
void readPositions(double first, double last, int count, MapAxis &out)
{
    const double step = count > 1 ? (last - first) / (count - 1) : 0;
    if (std::isfinite(first) && std::isfinite(step) && step != 0) {
        out.start = first;
        out.step = step;
    } else {
        out.start = 0;
        out.step = 1;
        out.unit.clear();
    }
}

} // namespace

QString MapAxis::title(const QString &fallback) const
{
    const QString base = name.isEmpty() ? fallback : name;
    return unit.isEmpty() ? base : base + QStringLiteral(" [") + unit + QLatin1Char(']');
}

MapGeometry MapGeometry::of(const QStringList &comments, const QVector<MapPoint> &points, int nx, int ny)
{
    MapGeometry g;
    g.x.count = std::max(nx, 0);
    g.y.count = std::max(ny, 0);
    readAxisComment(comments, 0, g.x);
    readAxisComment(comments, 1, g.y);
    const qint64 n = points.size();
    const auto x = [&](qint64 k) { return k < n ? points.at(int(k)).x : std::nan(""); };
    const auto y = [&](qint64 k) { return k < n ? points.at(int(k)).y : std::nan(""); };
    readPositions(x(0), x(qint64(nx) - 1), nx, g.x);
    readPositions(y(0), y((qint64(ny) - 1) * nx), ny, g.y);
    return g;
}
