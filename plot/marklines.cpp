/*
 * Finds the marker line a press hits and moves it while the mouse drags, writing each new position
 * into that line's edit as text. grab measures each line's pixel distance from the press through
 * position(), which adds a relative line's base value. drag subtracts that base again, so a
 * relative edit keeps holding the offset. drag does nothing until a grab has set grabbed and
 * selected.
 */
#include "marklines.h"

#include "chcoord.h"
#include "markline.h"

#include <QLineEdit>

#include <cmath>

namespace {
constexpr double kGrabDistancePixels = 10;
}

MarkLines::MarkLines(QObject *parent) : QObject(parent) {}

double MarkLines::position(int i) const
{
    if (i < 0 || i >= lines.size())
        return 0;
    const MarkLine *line = lines.at(i);
    double p = line->editValue();
    if (line->relative && line->base >= 0 && line->base < lines.size())
        p += lines.at(line->base)->editValue();
    return p;
}

void MarkLines::grab(const ChCoord &coord, const QPoint &pressPos)
{
    if (lines.isEmpty())
        return;
    double best = 1e300;
    int bestIndex = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const double p = position(i);
        // The distance is taken along one axis only: y for a horizontal line, x for the other
        // kind.
        const double d = lines.at(i)->horizontal ? std::abs(coord.yToPixel(p) - pressPos.y())
                                                 : std::abs(coord.xToPixel(p) - pressPos.x());
        if (d < best) {
            best = d;
            bestIndex = i;
        }
    }
    if (best < kGrabDistancePixels) {
        if (grabbed)
            emit newPos();
        grabbed = true;
        selected = bestIndex;
    }
}

void MarkLines::drag(const ChCoord &coord, const QPoint &curPos)
{
    if (!grabbed || selected < 0 || selected >= lines.size())
        return;
    MarkLine *line = lines.at(selected);
    double p = line->horizontal ? coord.pixelToY(curPos.y()) : coord.pixelToX(curPos.x());
    if (line->relative && line->base >= 0 && line->base < lines.size())
        p -= lines.at(line->base)->editValue();
    // Six significant digits, so a position of 1234.5678 is written as 1234.57.
    line->edit->setText(QString::number(p, 'g', 6));
    emit moving();
}
