#ifndef COUNTINGNOISE_H
#define COUNTINGNOISE_H

#include <QString>
#include <QVector>

#include <limits>

#include "a2dpixel.h"

class AXafsData;

// Counting noise of transmission measurements. When the intensities are counts (or
// gain * intensity is, for a detector that does not count photons, gain being the counts
// per unit), the absorbance ln(I0 / I) of a point has, to first order in the Poisson
// fluctuations of both counts, the variance
//   var(mu) = (1 / I0 + 1 / I) / gain.
// Where the absorbance does not come from two positive intensities (a pixel that holds the
// absorbance itself, a zero count, a spectrum point with no logarithm) no variance is
// known: NaN.
class CountingNoise
{
public:
    static double absorbanceVariance(double i0, double i, double gain)
    {
        // (1 / i0 + 1 / i) / gain, with one division.
        return i0 > 0 && i > 0 && gain > 0 ? (i0 + i) / (i0 * i * gain) : kUnknown;
    }

    // The variance at one count per unit of an image stack's pixel, whose absorbance is
    // ln((flat - dark) / (sample - dark)) (ImageStacks::absorbance), all three values being
    // counts; the flat field and the dark image may each be the mean of several images
    // (flatImages, darkImages), which divides their own variance by that count. To first
    // order, with s = sample - dark and f = flat - dark:
    //   var = sample / s^2 + flat / (f^2 * flatImages) + dark * (1 / s - 1 / f)^2 / darkImages.
    // Without a dark image and with one flat image this is absorbanceVariance(f, s, 1),
    // computed as a text image's record is. NaN unless s and f are positive and no count
    // is negative.
    static double flatFieldVariance(double sample, double flat, double dark, double flatImages, double darkImages)
    {
        const double s = sample - dark, f = flat - dark;
        if (!(s > 0 && f > 0 && dark >= 0 && flatImages >= 1 && darkImages >= 1))
            return kUnknown;
        if (dark == 0 && flatImages == 1)
            return absorbanceVariance(f, s, 1);
        const double cross = 1 / s - 1 / f;
        return sample / (s * s) + flat / (f * f * flatImages) + dark * cross * cross / darkImages;
    }

    // The variance of A2DData::absorbanceOf(pixel): of ln(i0 / i1) when both are positive.
    static double pixelVariance(const A2DPixel &pixel, double gain)
    {
        return absorbanceVariance(pixel.i0, pixel.i1, gain);
    }

    // The variance of every point of a spectrum file, in the order AXafsData::readFile
    // keeps the points (the data lines after the "Offset" line with more than four
    // columns, I0 in the fourth and I in the fifth). False when the file cannot be read.
    static bool readSpectrumVariances(const QString &path, double gain, QVector<double> &variances);

    // The variance of a row's field value EnergyShift::mutAt(spectrum, e, shift, ...):
    // the interpolation between two points weighs their variances with the squares of
    // its weights (below the first point the origin counts as a point without noise). The
    // Victoreen line, fitted over many points, is taken as exact. NaN above the last point.
    static double varianceAt(const AXafsData &spectrum, const QVector<double> &variances, double e, double shift);

    static constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();
};

#endif
