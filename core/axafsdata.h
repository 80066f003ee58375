#ifndef AXAFSDATA_H
#define AXAFSDATA_H

#include <QString>
#include <QVector>

#include "xafspoint.h"

// hc in eV·Å: the wavelength in Å of a photon of energy E in eV is kHcEvAngstrom / E.
constexpr double kHcEvAngstrom = 12398.424360387684;

// One XAFS spectrum read from a transmission angle scan, with its Victoreen lines
// below and above the edge and its edge jumps.
class AXafsData
{
public:
    AXafsData();

    // Reads a spectrum file. Only regular files are read. False, with the reason in
    // readError (translated; empty when the file simply holds no spectrum), when the file
    // is refused or cannot be opened (the data read before stay), when a number the format
    // uses is longer than kLongestNumber characters, when the lattice spacing ("D=") makes
    // energies that are not finite (the spectrum is then not valid), or when there is no
    // data line after an "Offset" line. A line costs memory for the columns the format
    // uses, whatever its length.
    bool readFile(const QString &path);
    // What the last read found in the points it took that the user should know of (zero,
    // negative or not finite intensities, a lattice spacing that is not positive): a
    // translated text naming the file and the counts; empty when there is nothing to say.
    QString warning() const;
    void fitVictoreens();

    double vic1(double e) const;
    double vic2(double e) const;
    double edgeJump1() const;
    double edgeJump2() const;
    // The point's mut on the scale 0 at the pre-edge line, 1 at the post-edge line.
    double normalizedMut(const XafsPoint &p) const;
    // Normalized mut interpolated at e; 0 outside the data and on fewer than two points.
    // Downward scans give what the same scan written upward gives.
    double normalizedAt(double e) const;
    void normalizedRange(double eFrom, double eTo, double &min, double &max) const;

    bool valid = false;
    QString path;
    double minAngle = 0, maxAngle = 0;
    double minE = 0, maxE = 0;
    double minMut = 0, maxMut = 0;
    QVector<XafsPoint> points;
    // The longest number the reader takes from a line, in characters.
    static constexpr int kLongestNumber = 1 << 16;
    QString readError;
    // Points whose I0 or I is 0, negative, not finite; read with a D= that is 0, negative or
    // not finite (the first such D= text in badSpacingText).
    int zeroIntensityPoints = 0;
    int negativeIntensityPoints = 0;
    int nonFiniteIntensityPoints = 0;
    int badSpacingPoints = 0;
    QString badSpacingText;
    double preEEnd = 8000.0;
    double edgeE = 0;
    double postEStart = 8500.0;
    double pre2C3 = 0, pre2C4 = 0;
    double post2C3 = 0, post2C4 = 0;
    double vic1C0 = 0, vic1C3 = 0, vic1C4 = 0;
    double vic2C0 = 0, vic2C3 = 0, vic2C4 = 0;

private:
    double interpolateNormalized(const XafsPoint &lo, const XafsPoint &hi, double e) const;
};

#endif
