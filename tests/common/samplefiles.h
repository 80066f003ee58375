#ifndef SAMPLEFILES_H
#define SAMPLEFILES_H

// Writers of small data files in the program's own formats, for tests.

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cmath>
#include <functional>

namespace SampleFiles {

constexpr double kLatticeSpacing = 3.1355316; // Å, the reader's default

// The monochromator angle in degrees at which the reader finds energy e (eV).
inline double angleFor(double e, double d = kLatticeSpacing)
{
    return std::asin(12.398424360387684 / (e / 1000.0 * (d + d))) * 180.0 / 3.1415926535;
}

// A transmission scan from e0 to e1 eV in steps of step eV whose absorbance is mut(E).
inline bool writeSpectrum(const QString &path, const std::function<double(double)> &mut, double e0 = 8200,
                          double e1 = 8600, double step = 2)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out << "  sample scan\n  D= 3.1355316 A\n  Block  Angle  Time  I0  I\n  Offset 0 0 0 0 0\n";
    int i = 0;
    for (double e = e0; e <= e1 + 1e-9; e += step, ++i) {
        const double i0 = 100000.0;
        out << i << ' ' << QString::number(angleFor(e), 'g', 17) << " 1 " << QString::number(i0, 'g', 17) << ' '
            << QString::number(i0 * std::exp(-mut(e)), 'g', 17) << '\n';
    }
    return true;
}

// An edge of height step at 8350 + shift eV, with a smooth width of about 4 eV, on a gently
// falling background.
inline double edgeSpectrum(double e, double step, double shift)
{
    return 0.2 + 1e-5 * (8600 - e) + step / (1 + std::exp(-(e - 8350 - shift) / 4));
}

// The spectra the panel tests load: two references of equal edge jump whose edges lie 4 eV
// apart, and a target with a larger jump between them.
inline bool writeEdgeSpectra(const QString &ref1, const QString &ref2, const QString &target)
{
    return writeSpectrum(ref1, [](double e) { return edgeSpectrum(e, 1.0, 0); }) &&
           writeSpectrum(ref2, [](double e) { return edgeSpectrum(e, 1.0, 4); }) &&
           writeSpectrum(target, [](double e) { return edgeSpectrum(e, 1.2, 3); });
}

// An nx × ny image whose records carry absorbance directly (fourth column 0).
inline bool writeImage(const QString &path, int nx, int ny, const std::function<double(int, int)> &absorbance,
                       double energy = 0, const QStringList &extraComments = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (const QString &c : extraComments)
        out << c << '\n';
    out << "# AXIS 0 x 0 0 0 " << nx << '\n';
    out << "# AXIS 1 y 0 0 0 " << ny << '\n';
    if (energy > 0)
        out << "# ENERGY = " << QString::number(energy, 'g', 10) << '\n';
    for (int iy = 0; iy < ny; ++iy)
        for (int ix = 0; ix < nx; ++ix)
            out << ix << ' ' << iy << ' ' << QString::number(absorbance(ix, iy), 'g', 17) << " 0\n";
    return true;
}

} // namespace SampleFiles

#endif
