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

    bool readFile(const QString &path);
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
