/*
 * Builds the palette from three copies of a fixed 15-colour cycle; buildPalette blends in more
 * colours only while fewer than n exist, so with 45 and n = 40 the constructor keeps the 45.
 */
#include "ccolors.h"

CColors::CColors(QObject *parent) : QObject(parent)
{
    buildPalette(basePalette(), 40);
}

QVector<QColor> CColors::basePalette()
{
    static const int cycle[15][3] = {
        {0, 0, 0},       {255, 0, 0},     {0, 0, 255},     {120, 220, 120}, {200, 200, 0},
        {240, 0, 240},   {0, 240, 240},   {160, 0, 0},     {0, 160, 0},     {0, 0, 160},
        {255, 160, 160}, {160, 160, 160}, {120, 220, 120}, {160, 160, 255}, {240, 160, 0},
    };
    QVector<QColor> base;
    base.reserve(45);
    for (int round = 0; round < 3; ++round) {
        for (const auto &c : cycle)
            base.append(QColor(c[0], c[1], c[2]));
    }
    return base;
}

void CColors::buildPalette(const QVector<QColor> &base, int n)
{
    colors = base;
    if (colors.isEmpty())
        return;
    while (colors.size() < n) {
        const int b = colors.size();
        // Each round blends every neighbour pair, the last with the first: a base of 3 grows to 6
        // in one round for n = 6.
        for (int k = 1; k <= b && colors.size() < n; ++k)
            colors.append(blend(colors.at(k - 1), colors.at(k % b)));
    }
}

int CColors::blendComponent(int prev, int next)
{
    // A rising component jumps to the new value, a falling one moves a third of the way: 255 then
    // 0 gives 170.
    return next >= prev ? next : (next + 2 * prev) / 3;
}

QColor CColors::blend(const QColor &prev, const QColor &next)
{
    int r = blendComponent(prev.red(), next.red());
    int g = blendComponent(prev.green(), next.green());
    int b = blendComponent(prev.blue(), next.blue());
    // Light results are darkened, green most: (255, 255, 0) becomes (204, 153, 0).
    if (r + g + b > 500) {
        r = static_cast<int>(0.8 * r);
        g = static_cast<int>(0.6 * g);
        b = static_cast<int>(0.8 * b);
    }
    return QColor(r, g, b, 255);
}
