#ifndef COLORMAP_H
#define COLORMAP_H

#include <QtGlobal>

// The colour maps of a map picture as lookup tables of kSize colours, each 0xffRRGGBB (the
// layout of a QRgb and of a Format_RGB32 image line, so the widgets use them unchanged).
// Entry 0 is the low end of the range, entry kSize - 1 the high end.
//
// Viridis and cividis are perceptually uniform (equal steps in value look like equal steps
// in colour, and the lightness rises monotonically, so they also read in grey print);
// cividis stays readable for red-green colour blindness. Grey runs from black to white.
// The diverging map runs from blue through a light grey to red in two straight lines in
// CIELAB, so each half is uniform in lightness; a picture puts its middle at a chosen centre
// (a valence between the references' valences, say).
class ColorMap
{
public:
    enum Kind { Viridis, Cividis, Grey, Diverging };
    static constexpr int kKinds = 4;
    static constexpr int kSize = 256;

    // The kSize colours of kind, built once.
    static const quint32 *table(Kind kind);
    // The colour of masked and non-finite pixels beside kind: one that no colour map comes
    // near (cyan), so a masked pixel cannot pass for a value whichever map is shown.
    static quint32 maskColor(Kind kind);
    // A short name that does not change with the language, for settings and job files
    // ("viridis", "cividis", "grey", "diverging"); kindOf reads it back, ok false (and
    // Viridis returned) for any other text.
    static const char *key(Kind kind);
    static Kind kindOf(const char *key, bool *ok = nullptr);

    // The published tables, sRGB from 0 to 1.
    static const float kViridisTable[kSize][3];
    static const float kCividisTable[kSize][3];
};

#endif
