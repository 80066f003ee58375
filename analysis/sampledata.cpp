#include "sampledata.h"

#include <QDir>
#include <QSaveFile>
#include <QTextStream>

#include <cmath>


namespace {

// The lattice spacing the files name (Å) and the constants the reader converts angles
// with, so that the energies read back are the ones written.
constexpr double kLatticeSpacing = 3.1355316;
constexpr double kHcKevAngstrom = 12.398424360387684;
constexpr double kPiTenDecimals = 3.1415926535;

// The scan: 8200 to 8600 eV in 2 eV steps, every default row energy but 8313, 8381 and
// 8404.5 on a point. The default pre-edge end is 8300 eV and the post-edge start 8450 eV.
constexpr double kScanFrom = 8200;
constexpr double kScanTo = 8600;
constexpr double kScanStep = 2;
// Counts of the incident beam, for spectra and images alike.
constexpr double kIncident = 100000;

// The edge energy that scales the Victoreen terms, eV.
constexpr double kEdge = 8350;
constexpr double kPreEdge = 0.15; // absorbance per unit thickness below the edge, at kEdge
constexpr double kEdgeJump = 1.0; // the jump per unit thickness, at kEdge

// (lambda / lambda_edge)^3: the Victoreen term, exact in both fit regions.
double victoreen3(double e)
{
    const double r = kEdge / e;
    return r * r * r;
}

// 0 below from, 1 above to, a smooth cubic between.
double smoothStep(double e, double from, double to)
{
    if (e <= from)
        return 0;
    if (e >= to)
        return 1;
    const double u = (e - from) / (to - from);
    return u * u * (3 - 2 * u);
}

// A raised cosine of height h around c, exactly 0 from w away on.
double bump(double e, double c, double w, double h)
{
    const double d = e - c;
    if (std::abs(d) >= w)
        return 0;
    return h * 0.5 * (1 + std::cos(M_PI * d / w));
}

// Both states: the absorption below the edge, and the edge step of the valence-2 state
// (8332 to 8360 eV) or of the valence-3 state, 6 eV higher. Every step ends before 8380 eV.
double sigma(double e, double stepFrom)
{
    return (kPreEdge + kEdgeJump * smoothStep(e, stepFrom, stepFrom + 28)) * victoreen3(e);
}

// The monochromator angle, degrees, at which the reader finds energy e.
double angleFor(double e)
{
    return std::asin(kHcKevAngstrom / (e / 1000 * (kLatticeSpacing + kLatticeSpacing))) * 180 / kPiTenDecimals;
}

double targetMut(double e)
{
    return SampleData::kTargetThickness
               * (SampleData::kTargetA * SampleData::sigma1(e) + (1 - SampleData::kTargetA) * SampleData::sigma2(e))
           + SampleData::kBackground0 + SampleData::kBackgroundSlope * (e - kEdge) + SampleData::blank(e);
}

QString number(double v, int digits)
{
    return QString::number(v, 'g', digits);
}

} // namespace

double SampleData::sigma1(double e)
{
    // The valence-2 white line lies below 8380 eV, away from every row energy.
    return sigma(e, 8332) + bump(e, 8372, 8, 0.35);
}

double SampleData::sigma2(double e)
{
    // The valence-3 white line is centred on the V point, 8390 eV, and gone by 8397 eV.
    return sigma(e, 8338) + bump(e, 8390, 7, 0.6);
}

double SampleData::blank(double e)
{
    return 0.08 + 0.02 * victoreen3(e);
}

double SampleData::pixelA(int ix, int iy, int, int)
{
    const double dx = ix - kDiscX;
    const double dy = iy - kDiscY;
    return dx * dx + dy * dy <= kDiscRadius * kDiscRadius ? kDiscA : kOutsideA;
}

double SampleData::pixelThicknessRatio(int, int iy, int, int ny)
{
    return ny > 1 ? 0.5 + 0.5 * iy / (ny - 1) : 0.5;
}

QList<double> SampleData::imageEnergies()
{
    return {8313, 8381, 8390, 8404.5, 8460, 8475};
}

QStringList SampleData::fileNames()
{
    QStringList names = {"ref_v2.dat", "ref_v3.dat", "target.dat", "blank.dat"};
    const QList<double> energies = imageEnergies();
    for (int i = 0; i < energies.size(); ++i)
        names.append(QString("row%1_%2eV.dat").arg(i + 1).arg(energies[i]));
    return names;
}

bool SampleData::write(const QString &dir, int nx, int ny, QString *error)
{
    const QDir d(dir);
    const QStringList names = fileNames();
    const QList<double> energies = imageEnergies();
    auto fail = [&](const QString &name) {
        if (error)
            *error = d.filePath(name);
        return false;
    };
    if (!writeSpectrum(d.filePath(names[0]), "reference of valence 2, thickness 1",
                       [](double e) { return kThickness1 * sigma1(e) + blank(e); }))
        return fail(names[0]);
    if (!writeSpectrum(d.filePath(names[1]), "reference of valence 3, thickness 0.8",
                       [](double e) { return kThickness2 * sigma2(e) + blank(e); }))
        return fail(names[1]);
    if (!writeSpectrum(d.filePath(names[2]), "target: valence 2.6 (a = 0.4), t/ts = 0.8", targetMut))
        return fail(names[2]);
    if (!writeSpectrum(d.filePath(names[3]), "blank: sample holder and air", blank))
        return fail(names[3]);
    for (int i = 0; i < energies.size(); ++i)
        if (!writeImage(d.filePath(names[4 + i]), energies[i], nx, ny))
            return fail(names[4 + i]);
    return true;
}

bool SampleData::writeSpectrum(const QString &path, const QString &title, double (*mut)(double))
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out << "  zendrel sample data: " << title << '\n'
        << "  D= " << number(kLatticeSpacing, 8) << " A\n"
        << "  Block  Angle  Time  I0  I\n"
        << "  Offset 0 0 0 0 0\n";
    const int count = int(std::lround((kScanTo - kScanFrom) / kScanStep));
    for (int i = 0; i <= count; ++i) {
        const double e = kScanFrom + i * kScanStep;
        out << i << ' ' << number(angleFor(e), 12) << " 1 " << number(kIncident, 12) << ' '
            << number(kIncident * std::exp(-mut(e)), 12) << '\n';
    }
    out.flush();
    return out.status() == QTextStream::Ok && file.commit();
}

bool SampleData::writeImage(const QString &path, double energy, int nx, int ny)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    // Blank-free absorbance of the sample alone: the map subtracts no blank.
    const double s1 = sigma1(energy);
    const double s2 = sigma2(energy);
    const double background = kBackground0 + kBackgroundSlope * (energy - kEdge);
    const double ts = (kThickness1 + kThickness2) / 2;
    out << "# zendrel sample data: valence map, disc of valence 2.25 in valence 2.75\n"
        << "# AXIS 0 : X [mm] n= " << nx << '\n'
        << "# AXIS 1 : Y [mm] n= " << ny << '\n'
        << "# ENERGY = " << number(energy, 10) << '\n';
    for (int iy = 0; iy < ny; ++iy) {
        for (int ix = 0; ix < nx; ++ix) {
            const double a = pixelA(ix, iy, nx, ny);
            const double t = pixelThicknessRatio(ix, iy, nx, ny) * ts;
            const double mu = t * (a * s1 + (1 - a) * s2) + background;
            out << number(ix * kPixelPitch, 6) << ' ' << number(iy * kPixelPitch, 6) << ' '
                << number(kIncident * std::exp(-mu), 10) << ' ' << number(kIncident, 10) << '\n';
        }
    }
    out.flush();
    return out.status() == QTextStream::Ok && file.commit();
}
