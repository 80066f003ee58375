/*
 * Builds a synthetic measurement from closed formulas and writes it in the program's spectrum and
 * image formats, or fills one image in memory. reference() and blank() give absorbance per state,
 * fraction() and thickness() give each pixel's known answer, and absorbance() and target() combine
 * them by the four-point model with the object's mu0 and slope. writeSpectrum() and writeImage()
 * format those values with to_chars, writeAll() runs them in a fixed order, and fillImage() builds
 * the same image as an A2DData without going through text. The writers read only the object's
 * public fields, so set those first.
 */
#include "syntheticdata.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <charconv>
#include <cmath>
#include <cstring>

#include "a2ddata.h"
#include "memoryadvice.h"

namespace {

// One full period: fraction() makes one sine cycle across nx pixels and one cosine cycle across
// ny.
constexpr double kTwoPi = 6.283185307179586;
// The spectrum files: lattice spacing in Å, the angle conversion's constants (hc in keV·Å
// and the ten-decimal π of the reader), the scan and its incident intensity.
constexpr double kLatticeSpacing = 3.1355316;
constexpr double kHcKevAngstrom = 12.398424360387684;
constexpr double kPiTenDecimals = 3.1415926535;
// The scan includes both ends: (8700 - 8100) / 0.5 = 1200 steps, which gives 1201 lines.
constexpr double kScanFrom = 8100; // eV
constexpr double kScanTo = 8700;   // eV
constexpr double kScanStep = 0.5;  // eV
constexpr double kScanI0 = 1000000;
// Incident intensity of the images: about 1e5 counts, varying from pixel to pixel.
constexpr double kImageI0 = 100000;

// Image text is flushed once the buffer reaches 1 MiB, so memory use stays bounded whatever nx and
// ny are.
constexpr int kBlockBytes = 1 << 20;

// 0 below -w, 1 above w, a smooth cubic between: an edge whose tails are exactly flat.
double step(double u, double w)
{
    if (u <= -w)
        return 0;
    if (u >= w)
        return 1;
    // x runs from 0 to 1 across [-w, w], and 3x² - 2x³ has zero slope at both ends, so the edge
    // joins its flat tails smoothly. With w = 3 and u = 2, x = 5/6 and the result is about 0.926;
    // u = 0 gives 0.5.
    const double x = (u + w) / (2 * w);
    return x * x * (3 - 2 * x);
}

// Bragg angle in degrees: sin θ = hc / (E · 2d) with E in keV. At 8100 eV that is asin(0.2441),
// about 14.13°.
double angleFor(double e)
{
    return std::asin(kHcKevAngstrom / (e / 1000 * (kLatticeSpacing + kLatticeSpacing))) * 180 / kPiTenDecimals;
}

// Writes the shortest text that reads back as the same double and returns its end; the caller
// needs 32 free bytes, which any double fits into.
char *put(char *out, double v)
{
    return std::to_chars(out, out + 32, v).ptr;
}

// Same, but with a fixed number of significant digits in %g style; 17 digits also read back as the
// same double.
char *put(char *out, double v, int precision)
{
    return std::to_chars(out, out + 32, v, std::chars_format::general, precision).ptr;
}

} // namespace

double SyntheticData::reference(int which, double e)
{
    // A Victoreen-like pre-edge (c0 + c3 * lambda^3) shared by both references.
    const double lambda = 12398.424360387684 / e;
    const double background = 0.3 + 0.02 * lambda * lambda * lambda;
    // Any which other than 1 selects reference 2. At the V point, 8390 eV, reference 1's step is
    // 0.926 and reference 2's is 0.074. Below 8385 eV and above 8395 eV both steps are 0 or 1, so
    // there the two references are the same number.
    const double edge = which == 1 ? kEdge1 : kEdge2;
    return background + step(e - edge, kEdgeHalfWidth);
}

double SyntheticData::blank(double)
{
    // Constant, so that taking it off both references keeps the model exact.
    return 0.05;
}

double SyntheticData::fraction(int ix, int iy) const
{
    // a stays within [0.1, 0.9], since the product of a sine and a cosine lies in [-1, 1]; both
    // are sampled at pixel centres.
    return 0.5 + 0.4 * std::sin(kTwoPi * (ix + 0.5) / nx) * std::cos(kTwoPi * (iy + 0.5) / ny);
}

double SyntheticData::thickness(int ix, int iy) const
{
    // t/ts is 0.4 at pixel (0, 0) and stays below 1 at the far corner: for 64 x 64 that corner
    // gives 0.4 + 0.6 · 126/128 ≈ 0.991.
    return 0.4 + 0.6 * (ix + iy) / double(nx + ny);
}

double SyntheticData::absorbance(int row, int ix, int iy) const
{
    const double e = energies.at(row);
    const double a = fraction(ix, iy);
    const double tau = thickness(ix, iy) / 2;
    // tau · (2a R1 + 2(1 - a) R2) equals t · (a R1 + (1 - a) R2). The background is slope times
    // the absolute energy, and row must be a valid index of energies.
    return tau * (2 * a * reference(1, e) + 2 * (1 - a) * reference(2, e)) + mu0 + slope * e;
}

double SyntheticData::target(double e) const
{
    const double tau = targetT / 2;
    // The same formula as absorbance(), but with the whole spectrum's targetA and targetT in place
    // of a pixel's answer.
    return tau * (2 * targetA * reference(1, e) + 2 * (1 - targetA) * reference(2, e)) + mu0 + slope * e;
}

bool SyntheticData::writeSpectrum(const QString &path, int which) const
{
    static const char *const kNames[] = {"", "reference 1", "reference 2", "target", "blank"};
    // A which outside 1..4 returns false before any file is opened.
    if (which < 1 || which > 4)
        return false;
    // QSaveFile writes to a temporary file and replaces path only on commit(), so a failure leaves
    // any earlier file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text;
    text += QByteArray("  zendrel sample data: ") + kNames[which] + "\n";
    text += "  D= " + QByteArray::number(kLatticeSpacing, 'g', 10) + " A\n";
    text += "  Block  Angle(deg)  Time  I0  I\n";
    text += "  Offset 0 0 0 0 0\n";
    const int count = int(std::lround((kScanTo - kScanFrom) / kScanStep));
    for (int i = 0; i <= count; ++i) {
        // Each energy is computed from i rather than by adding up steps, so rounding does not
        // drift across the points.
        const double e = kScanFrom + i * kScanStep;
        double mut = 0;
        switch (which) {
        case 1:
        case 2: mut = reference(which, e); break;
        case 3: mut = target(e); break;
        default: mut = blank(e); break;
        }
        // Columns are block index, angle, time (always 1), I0 and I = I0 · exp(-mut); the longest
        // line is well under 160 bytes.
        char line[160];
        char *p = line;
        p = std::to_chars(p, p + 16, i).ptr;
        *p++ = ' ';
        p = put(p, angleFor(e), 17);
        std::memcpy(p, " 1 ", 3);
        p = put(p + 3, kScanI0, 17);
        *p++ = ' ';
        p = put(p, kScanI0 * std::exp(-mut), 17);
        *p++ = '\n';
        text.append(line, int(p - line));
    }
    return file.write(text) == text.size() && file.commit();
}

bool SyntheticData::writeImage(const QString &path, int row) const
{
    // A row outside energies or an empty image writes nothing and returns false.
    if (row < 0 || row >= energies.size() || nx <= 0 || ny <= 0)
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;

    QByteArray block;
    // A block is flushed as soon as it reaches kBlockBytes and a line is under 160 bytes, so the
    // block never outgrows this reservation.
    block.reserve(kBlockBytes + 256);
    block += "# zendrel sample image, row " + QByteArray::number(row + 1) + "\n";
    // The axis lines give start 0, step pixelStep and count, matching the x and y columns written
    // below.
    block += "# AXIS 0 X um 0 " + QByteArray::number(pixelStep) + " " + QByteArray::number(nx) + "\n";
    block += "# AXIS 1 Y um 0 " + QByteArray::number(pixelStep) + " " + QByteArray::number(ny) + "\n";
    block += "# ENERGY = " + QByteArray::number(energies.at(row), 'g', 10) + "\n";

    // The pattern is separable: the sines of one row and the cosine of one column serve
    // all its pixels. The expressions are those of absorbance(), to the last bit.
    const double e = energies.at(row);
    const double r1 = reference(1, e);
    const double r2 = reference(2, e);
    QVector<double> sx(nx);
    for (int ix = 0; ix < nx; ++ix)
        sx[ix] = std::sin(kTwoPi * (ix + 0.5) / nx);
    for (int iy = 0; iy < ny; ++iy) {
        const double cy = std::cos(kTwoPi * (iy + 0.5) / ny);
        char yText[32];
        // y is the same along a whole image row, so its text is formatted once and copied into
        // each line.
        const int yLength = int(put(yText, iy * pixelStep) - yText);
        for (int ix = 0; ix < nx; ++ix) {
            const double a = 0.5 + 0.4 * sx[ix] * cy;
            const double tau = (0.4 + 0.6 * (ix + iy) / double(nx + ny)) / 2;
            const double t = tau * (2 * a * r1 + 2 * (1 - a) * r2) + mu0 + slope * e;
            char line[160];
            char *p = put(line, ix * pixelStep);
            *p++ = ' ';
            std::memcpy(p, yText, size_t(yLength));
            p += yLength;
            *p++ = ' ';
            switch (columns) {
            case Columns::Intensities: {
                const double i0 = kImageI0 + (ix * 7 + iy * 13) % 1000;
                p = put(p, i0 * std::exp(-t), 10);
                *p++ = ' ';
                p = put(p, i0);
                break;
            }
            case Columns::Absorbance:
                p = put(p, t);
                // The 0 keeps four columns, as in the intensity layout.
                std::memcpy(p, " 0", 2);
                p += 2;
                break;
            case Columns::Transmittance:
                p = put(p, std::exp(-t));
                break;
            }
            *p++ = '\n';
            block.append(line, int(p - line));
            // Lines go out with y outer and x fastest. A short write returns false without
            // commit(), so path keeps what it held.
            if (block.size() >= kBlockBytes) {
                if (file.write(block) != block.size())
                    return false;
                block.resize(0);
            }
        }
    }
    return file.write(block) == block.size() && file.commit();
}

// Spectra come first, then images in row order, named from 1, so with the defaults the V row is
// image_3.dat. The first failure returns an empty list, and files already written stay on disk.
QStringList SyntheticData::writeAll(const QString &dir, const QString &stem) const
{
    const QDir d(dir);
    static const char *const kSpectra[] = {"ref1.dat", "ref2.dat", "target.dat", "blank.dat"};
    for (int which = 1; which <= 4; ++which)
        if (!writeSpectrum(d.filePath(kSpectra[which - 1]), which))
            return {};
    QStringList images;
    for (int row = 0; row < energies.size(); ++row) {
        const QString path = d.filePath(QStringLiteral("%1_%2.dat").arg(stem).arg(row + 1));
        if (!writeImage(path, row))
            return {};
        images.append(path);
    }
    return images;
}

void SyntheticData::fillImage(int row, A2DData &data) const
{
    // The comment lines repeat the header of writeImage(), and the pixels follow its order, y
    // outer and x fastest.
    data.clear();
    data.comments = QStringList{QStringLiteral("# zendrel sample image, row %1").arg(row + 1),
                                QStringLiteral("# AXIS 0 X um 0 %1 %2").arg(pixelStep).arg(nx),
                                QStringLiteral("# AXIS 1 Y um 0 %1 %2").arg(pixelStep).arg(ny),
                                QStringLiteral("# ENERGY = %1").arg(energies.at(row), 0, 'g', 10)};
    data.nx = nx;
    data.ny = ny;
    // Held as the reader holds a large image: on huge pages where there are any.
    data.pixels.reserve(nx * ny);
    MemoryAdvice::preferHugePages(data.pixels.constData(), qint64(nx) * ny * qint64(sizeof(A2DPixel)));
    data.pixels.resize(nx * ny);
    A2DPixel *out = data.pixels.data();
    for (int iy = 0; iy < ny; ++iy) {
        for (int ix = 0; ix < nx; ++ix) {
            A2DPixel &p = *out++;
            p.x = ix * pixelStep;
            p.y = iy * pixelStep;
            const double t = absorbance(row, ix, iy);
            switch (columns) {
            case Columns::Intensities:
                p.i0 = kImageI0 + (ix * 7 + iy * 13) % 1000;
                p.i1 = p.i0 * std::exp(-t);
                break;
            // i0 = 0 and i1 = T mirror the file's "T 0" columns; for transmittance, i0 is 1 and i1
            // is exp(-T).
            case Columns::Absorbance:
                p.i1 = t;
                p.i0 = 0;
                break;
            case Columns::Transmittance:
                p.i1 = std::exp(-t);
                p.i0 = 1;
                break;
            }
        }
    }
}
