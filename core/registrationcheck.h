#ifndef REGISTRATIONCHECK_H
#define REGISTRATIONCHECK_H

#include <QVector>

class A2DData;

// Two rows' images laid over each other to judge a registration by eye (the window's check
// view draws first in magenta and second in green: where they agree the picture is grey).
// Each image's absorbance (A2DData::absorbanceAt) is scaled to its own 1st..99th percentile
// (MapRange::percentiles): 0 at the 1st, 1 at the 99th, clipped to 0..1, so that frames
// whose contrast differs across the edge still show alike; NaN where the image holds no
// number (pixels masked by the registration). Images of other sizes give an empty overlay.
struct RegistrationOverlay
{
    int nx = 0;
    int ny = 0;
    QVector<float> first; // pixel (ix, iy) at iy * nx + ix
    QVector<float> second;

    bool isEmpty() const { return first.isEmpty(); }

    static RegistrationOverlay of(const A2DData &first, const A2DData &second);
    // One image's absorbance so scaled.
    static QVector<float> scaled(const A2DData &image);
};

#endif
