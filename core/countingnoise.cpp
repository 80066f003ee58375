/*
 * Reads per-point absorbance variances from a spectrum file and interpolates them at a row's
 * energy, walking the points as EnergyShift::mutAt does. The vector that readSpectrumVariances
 * fills must match the spectrum's points one for one; varianceAt returns NaN when the sizes
 * differ.
 */
#include "countingnoise.h"

#include <QFile>
#include <QTextStream>

#include "axafsdata.h"
#include "textline.h"

bool CountingNoise::readSpectrumVariances(const QString &path, double gain, QVector<double> &variances)
{
    variances.clear();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool dataStarted = false;
    QTextStream in(&file);
    QString line;
    while (in.readLineInto(&line)) {
        const QStringList tokens = TextLine::tokens(line);
        // The Offset test comes after this one, so the Offset line itself never adds a variance,
        // even with five columns.
        if (dataStarted && tokens.size() > 4)
            variances.append(absorbanceVariance(TextLine::number(tokens.at(3)), TextLine::number(tokens.at(4)), gain));
        if (tokens.contains(QStringLiteral("Offset")))
            dataStarted = true;
    }
    return true;
}

double CountingNoise::varianceAt(const AXafsData &spectrum, const QVector<double> &variances, double e, double shift)
{
    const double at = e - shift;
    const QVector<XafsPoint> &pts = spectrum.points;
    const int n = pts.size();
    if (variances.size() != n)
        return kUnknown;
    const bool downward = n > 1 && pts.last().energy < pts.first().energy;
    double ep = 0;
    double vp = 0;
    for (int k = 0; k < n; ++k) {
        const int index = downward ? n - 1 - k : k;
        const XafsPoint &p = pts[index];
        if (at <= p.energy) {
            // Squared weights of the linear interpolation: with ep = 10, p.energy = 20 and at =
            // 15, w = 0.5, giving 0.25 * vp + 0.25 * variance. Below the first point, ep and vp
            // are still 0.
            const double w = (at - ep) / (p.energy - ep);
            return (1 - w) * (1 - w) * vp + w * w * variances.at(index);
        }
        ep = p.energy;
        vp = variances.at(index);
    }
    return kUnknown;
}
