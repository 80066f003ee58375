#ifndef CCOLORS_H
#define CCOLORS_H

#include <QColor>
#include <QObject>
#include <QVector>

// The palette of the result plots: one colour per curve, read by index from 0 without wrapping.
class CColors : public QObject
{
    Q_OBJECT

public:
    // The palette is exactly basePalette() (it already holds more than 40 colours).
    explicit CColors(QObject *parent = nullptr);

    // The fixed cycle of 15 colours, three times in a row: 45 colours.
    static QVector<QColor> basePalette();

    // colors becomes base, extended by blends of neighbours until it holds at least n colours.
    // An empty base has no neighbours to blend and leaves colors empty.
    void buildPalette(const QVector<QColor> &base, int n);

    // One component of a blend: the next value when it is not smaller, else pulled only a third
    // of the way down from the previous one, so a blend never gets much darker than its parents.
    static int blendComponent(int prev, int next);
    // The blend of two neighbours, darkened when it comes out too light to read on white.
    static QColor blend(const QColor &prev, const QColor &next);

    QVector<QColor> colors;
};

#endif
