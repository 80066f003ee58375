#include "syntheticdata.h"

#include <QDir>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

#include "a2ddata.h"
#include "memoryadvice.h"
#include "resultset.h"
#include "synthetictexture.h"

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

// The edge energy that scales the Victoreen terms and anchors the background, eV.
constexpr double kEdge = 8350;
constexpr double kPreEdge = 0.15; // absorbance per unit thickness below the edge, at kEdge
constexpr double kEdgeJump = 1.0; // the jump per unit thickness, at kEdge

// The disc of the map pattern on a 32 x 32 image; other sizes scale it.
constexpr double kDiscX = 11.5;
constexpr double kDiscY = 15.5;
constexpr double kDiscRadius = 8;
constexpr double kPatternSize = 32;

constexpr int kBlockBytes = 1 << 20;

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

// Numbers as "%.<digits>g" writes them, or in the shortest form that reads back exactly.
char *put(char *out, double v, int digits)
{
    return std::to_chars(out, out + 32, v, std::chars_format::general, digits).ptr;
}

char *put(char *out, double v)
{
    return std::to_chars(out, out + 32, v).ptr;
}

QByteArray number(double v, int digits)
{
    char text[32];
    return QByteArray(text, int(put(text, v, digits) - text));
}

// The intensities of one measurement, exact or drawn with counting noise.
class Intensities
{
public:
    Intensities(double counts, quint64 seed, quint64 stream) : counts(counts), generator(seed * 1000003 + stream) {}

    // I0 and I for absorbance mu; exact at the incident counts without noise.
    void draw(double mu, double &i0, double &i)
    {
        if (counts > 0) {
            i0 = double(std::poisson_distribution<long long>(counts)(generator));
            i = double(std::poisson_distribution<long long>(counts * std::exp(-mu))(generator));
        } else {
            i0 = kIncident;
            i = kIncident * std::exp(-mu);
        }
    }
    bool noisy() const { return counts > 0; }

private:
    double counts;
    std::mt19937_64 generator;
};

QByteArray imageHeader(int nx, int ny, double energy)
{
    return "# zendrel sample data: valence map, disc of valence 2.25 in valence 2.75\n"
           "# AXIS 0 : X [mm] n= " +
           QByteArray::number(nx) +
           "\n"
           "# AXIS 1 : Y [mm] n= " +
           QByteArray::number(ny) +
           "\n"
           "# ENERGY = " +
           number(energy, 10) + "\n";
}

} // namespace

QVector<double> SyntheticData::defaultEnergies(int count)
{
    const QVector<double> all = {8313, 8381, 8390, 8404.5, 8460, 8475, 8300, 8490};
    return all.mid(0, std::clamp(count, 0, int(all.size())));
}

double SyntheticData::sigma1(double e)
{
    // The valence-2 white line lies below 8380 eV, away from every row energy.
    return sigma(e, 8332) + bump(e, 8372, 8, 0.35);
}

double SyntheticData::sigma2(double e)
{
    // The valence-3 white line is centred on the V point, 8390 eV, and gone by 8397 eV.
    return sigma(e, 8338) + bump(e, 8390, 7, 0.6);
}

double SyntheticData::blank(double e)
{
    return 0.08 + 0.02 * victoreen3(e);
}

double SyntheticData::reference(int which, double e)
{
    return which == 1 ? kThickness1 * sigma1(e) : kThickness2 * sigma2(e);
}

namespace {

// What measured references hold beyond the model (SyntheticData::measuredReferences), per
// reference: the offset of the detectors' gains, the light elements' absorption at the
// edge per unit thickness (1 and 1.5 oxygen per metal atom), and the fine structure above
// the edge per unit thickness: its amplitude and period (eV). The fine structure starts
// past the V point (8390 eV), so that it changes the background rows only.
struct MeasuredReference
{
    double offset;
    double lightElements;
    double fineAmplitude;
    double finePeriod;
};
constexpr MeasuredReference kMeasured[2] = {{0.10, 0.04, 0.02, 38}, {-0.30, 0.06, 0.03, 52}};
constexpr double kFineFrom = 8395; // eV
constexpr double kFineTo = 8415;

// The fine structure of state which (0 or 1) per unit thickness at e.
double fineStructure(int which, double e)
{
    const MeasuredReference &m = kMeasured[which];
    return m.fineAmplitude * smoothStep(e, kFineFrom, kFineTo) * std::sin(2 * M_PI * (e - kFineFrom) / m.finePeriod);
}

// The light elements and the fine structure of state which per unit thickness at e.
double compoundExtra(int which, double e)
{
    return kMeasured[which].lightElements * victoreen3(e) + fineStructure(which, e);
}

} // namespace

double SyntheticData::measuredExtra(int which, double e) const
{
    if (!measuredReferences)
        return 0;
    switch (which) {
    case 1: return kMeasured[0].offset + kThickness1 * compoundExtra(0, e);
    case 2: return kMeasured[1].offset + kThickness2 * compoundExtra(1, e);
    case 3: return kTargetThickness * (targetA * compoundExtra(0, e) + (1 - targetA) * compoundExtra(1, e));
    default: return 0;
    }
}

double SyntheticData::fraction(int ix, int iy) const
{
    if (textured) {
        const SyntheticTexture::Point p = SyntheticTexture(nx, ny).at(ix, iy);
        const double t1 = reduced != 0 ? p.t1 + reduced * p.t2 : p.t1;
        return p.t1 + p.t2 > 0 ? t1 / (p.t1 + p.t2) : std::numeric_limits<double>::quiet_NaN();
    }
    const double dx = ix - kDiscX * nx / kPatternSize;
    const double dy = iy - kDiscY * ny / kPatternSize;
    const double r = kDiscRadius * std::min(nx, ny) / kPatternSize;
    return dx * dx + dy * dy <= r * r ? kDiscA : kOutsideA;
}

double SyntheticData::thickness(int ix, int iy) const
{
    if (textured) {
        const SyntheticTexture::Point p = SyntheticTexture(nx, ny).at(ix, iy);
        return p.t1 + p.t2;
    }
    return ny > 1 ? 0.5 + 0.5 * iy / (ny - 1) : 0.5;
}

// The absorbances of one image: what depends on the energy is worked out once.
class SyntheticData::Image
{
public:
    // point: render the textured image for one pixel's calls only (absorbance()).
    Image(const SyntheticData &data, int row, bool whole = true)
        : data(data), s1(sigma1(data.energies.at(row))), s2(sigma2(data.energies.at(row))),
          background(kBackground0 + data.slope * (data.energies.at(row) - kEdge)), dx(data.driftX.value(row)),
          dy(data.driftY.value(row))
    {
        if (data.textured) {
            texture = std::make_unique<SyntheticTexture>(data.nx, data.ny);
            if (whole)
                texture->render(dx, dy, rendered);
        }
    }
    double at(int ix, int iy) const
    {
        const double ts = (kThickness1 + kThickness2) / 2;
        if (texture) {
            const SyntheticTexture::Point p =
                rendered.empty() ? texture->at(ix - dx, iy - dy) : rendered[size_t(iy) * data.nx + ix];
            double t1 = p.t1 * ts, t2 = p.t2 * ts;
            if (data.reduced != 0) {
                t1 = (p.t1 + data.reduced * p.t2) * ts;
                t2 = (1 - data.reduced) * p.t2 * ts;
            }
            return t1 * s1 + t2 * s2 + kMatrixAbsorbance * std::max(0.0, p.matrix - t1 - t2) + background;
        }
        const double a = data.fraction(ix, iy);
        const double t = data.thickness(ix, iy) * ts;
        return t * (a * s1 + (1 - a) * s2) + background;
    }

private:
    const SyntheticData &data;
    const double s1;
    const double s2;
    const double background;
    const double dx;
    const double dy;
    std::unique_ptr<SyntheticTexture> texture;
    std::vector<SyntheticTexture::Point> rendered;
};

void SyntheticData::drift(double most, quint64 seed)
{
    textured = true;
    std::mt19937_64 generator(seed);
    std::uniform_real_distribution<double> amount(-most, most);
    driftX.clear();
    driftY.clear();
    for (int i = 0; i < energies.size(); ++i) {
        driftX.append(amount(generator));
        driftY.append(amount(generator));
    }
}

double SyntheticData::absorbance(int row, int ix, int iy) const
{
    return Image(*this, row, false).at(ix, iy);
}

double SyntheticData::target(double e) const
{
    return kTargetThickness * (targetA * sigma1(e) + (1 - targetA) * sigma2(e)) + kBackground0 + slope * (e - kEdge) +
           blank(e);
}

QStringList SyntheticData::fileNames() const
{
    QStringList names = {"ref_v2.dat", "ref_v3.dat", "target.dat", "blank.dat"};
    for (int i = 0; i < energies.size(); ++i)
        names.append(QString("row%1_%2eV.dat").arg(i + 1).arg(energies[i]));
    return names;
}

QStringList SyntheticData::write(const QString &dir, QString *error) const
{
    const QDir d(dir);
    QStringList paths;
    for (const QString &name : fileNames())
        paths.append(d.filePath(name));
    for (int i = 0; i < paths.size(); ++i) {
        const bool ok = i < 4 ? writeSpectrum(paths[i], i + 1) : writeImage(paths[i], i - 4);
        if (!ok) {
            if (error)
                *error = paths[i];
            return {};
        }
    }
    return paths;
}

bool SyntheticData::writeSpectrum(const QString &path, int which) const
{
    static const char *const kTitles[] = {"reference of valence 2, thickness 1",
                                          "reference of valence 3, thickness 0.8",
                                          "target: valence 2.6 (a = 0.4), t/ts = 0.8", "blank: sample holder and air"};
    if (which < 1 || which > 4)
        return false;
    QByteArray text = QByteArray("  zendrel sample data: ") + kTitles[which - 1] + "\n" +
                      "  D= " + number(kLatticeSpacing, 8) + " A\n" + "  Block  Angle  Time  I0  I\n" +
                      "  Offset 0 0 0 0 0\n";
    const double step = scanStep > 0 ? scanStep : kScanStep;
    const int count = int(std::lround((kScanTo - kScanFrom) / step));
    // Only the target is measured with noise; the rows of the images use streams 0 to 7.
    Intensities intensities(which == 3 ? noiseCounts : 0, noiseSeed, 100);
    for (int i = 0; i <= count; ++i) {
        const double e = kScanFrom + i * step;
        double mut = 0;
        switch (which) {
        case 1: mut = reference(1, e) + blank(e) + measuredExtra(1, e); break;
        case 2: mut = reference(2, e) + blank(e) + measuredExtra(2, e); break;
        case 3: mut = target(e + targetShift) + measuredExtra(3, e + targetShift); break;
        default: mut = blank(e); break;
        }
        char line[160];
        char *p = std::to_chars(line, line + 16, i).ptr;
        *p++ = ' ';
        p = put(p, angleFor(e), 12);
        std::memcpy(p, " 1 ", 3);
        double i0 = 0, i1 = 0;
        intensities.draw(mut, i0, i1);
        p = put(p + 3, i0, 12);
        *p++ = ' ';
        p = put(p, i1, 12);
        *p++ = '\n';
        text.append(line, int(p - line));
    }
    QString error;
    return ResultSet::writeOne(path, text, true, error);
}

bool SyntheticData::writeImage(const QString &path, int row) const
{
    if (row < 0 || row >= energies.size() || nx <= 0 || ny <= 0)
        return false;
    QString error;
    return ResultSet::writeOne(
        path, [&](QIODevice &file) { return imageInto(file, row); }, true, error);
}

bool SyntheticData::imageInto(QIODevice &file, int row) const
{
    QByteArray block;
    block.reserve(kBlockBytes + 256);
    block += imageHeader(nx, ny, energies.at(row));
    const Image image(*this, row);
    Intensities intensities(noiseCounts, noiseSeed, quint64(row));
    for (int iy = 0; iy < ny; ++iy) {
        char yText[32];
        const int yLength = int(put(yText, iy * kPixelPitch, 6) - yText);
        for (int ix = 0; ix < nx; ++ix) {
            const double mu = image.at(ix, iy);
            char line[160];
            char *p = put(line, ix * kPixelPitch, 6);
            *p++ = ' ';
            std::memcpy(p, yText, size_t(yLength));
            p += yLength;
            *p++ = ' ';
            switch (columns) {
            case Columns::Intensities: {
                double i0 = 0, i1 = 0;
                intensities.draw(mu, i0, i1);
                p = put(p, i1, 10);
                *p++ = ' ';
                p = put(p, i0, 10);
                break;
            }
            case Columns::Absorbance:
                p = put(p, mu);
                std::memcpy(p, " 0", 2);
                p += 2;
                break;
            case Columns::Transmittance: p = put(p, std::exp(-mu)); break;
            }
            *p++ = '\n';
            block.append(line, int(p - line));
            if (block.size() >= kBlockBytes) {
                if (file.write(block) != block.size())
                    return false;
                block.resize(0);
            }
        }
    }
    return file.write(block) == block.size();
}

void SyntheticData::fillImage(int row, A2DData &data) const
{
    data.clear();
    data.comments = QString::fromLatin1(imageHeader(nx, ny, energies.at(row))).split('\n', Qt::SkipEmptyParts);
    data.nx = nx;
    data.ny = ny;
    // Held as the reader holds a large image: on huge pages where there are any.
    data.pixels.reserve(nx * ny);
    MemoryAdvice::preferHugePages(data.pixels.constData(), qint64(nx) * ny * qint64(sizeof(A2DPixel)));
    data.pixels.resize(nx * ny);
    A2DPixel *out = data.pixels.data();
    const Image image(*this, row);
    Intensities intensities(noiseCounts, noiseSeed, quint64(row));
    for (int iy = 0; iy < ny; ++iy) {
        for (int ix = 0; ix < nx; ++ix) {
            A2DPixel &p = *out++;
            p.x = ix * kPixelPitch;
            p.y = iy * kPixelPitch;
            const double mu = image.at(ix, iy);
            switch (columns) {
            case Columns::Intensities: intensities.draw(mu, p.i0, p.i1); break;
            case Columns::Absorbance:
                p.i1 = mu;
                p.i0 = 0;
                break;
            case Columns::Transmittance:
                p.i1 = std::exp(-mu);
                p.i0 = 1;
                break;
            }
        }
    }
}
