/*
 * Tests LcfMap, the per-pixel fit of an image stack to two references, against an independent
 * extended-precision solver and against itself under different band sizes, file formats, masks,
 * energy ranges and refusals. initTestCase writes, reads and normalizes the two reference spectra
 * and fixes a 13 by 11 synthetic sample with 70 energies. The references sampled at those
 * energies, r1 and r2, are shared by the in-memory tests, and planes() expands the sample into one
 * plane per energy. Most checks compare maps bit for bit through sameMaps, so banding, file input
 * and held stacks must not change the arithmetic for any pixel.
 */
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "axafsdata.h"
#include "hdf5files.h"
#include "hdf5stack.h"
#include "imagestack.h"
#include "lcffit.h"
#include "lcfmap.h"
#include "lcfmapanalysis.h"
#include "lcfstatistics.h"
#include "mapexport.h"
#include "syntheticdata.h"
#include "tiffstack.h"
#include "workprogress.h"

namespace {

// Quiet NaN, used to spoil single values and to build map inputs.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Compares whole arrays by bits, so NaN entries match when their bits match, which a == comparison
// would never allow.
bool sameBits(const std::vector<double> &a, const std::vector<double> &b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Compares the fitted count and the six maps but not frames: frame indices refer to the input
// stack, so a ranged map and a map of the same frames alone differ there.
bool sameMaps(const LcfMapResult &x, const LcfMapResult &y)
{
    return x.fittedPixels == y.fittedPixels && sameBits(x.a, y.a) && sameBits(x.valence, y.valence) &&
           sameBits(x.edgeJump, y.edgeJump) && sameBits(x.sigmaA, y.sigmaA) && sameBits(x.reducedChi2, y.reducedChi2) &&
           sameBits(x.rFactor, y.rFactor);
}

// Relative tolerance against the larger magnitude; when both are zero, only an exact match passes.
bool near(double x, double y, double relative)
{
    return std::abs(x - y) <= relative * std::max(std::abs(x), std::abs(y));
}

// The least-squares fit of one pixel by modified Gram-Schmidt in extended precision on the
// raw design (r1, r2, 1, E): no shared matrix, no centring.
struct PlainFit
{
    // Coefficients in design order: c1, c2, the constant and, with a slope, the energy term;
    // unused entries stay zero.
    long double c[4] = {};
    long double chi2 = 0;
    long double sumY2 = 0;
};

// k is 3 or 4, and e is read only when k is 4; r1, r2 and e need at least y.size() entries.
PlainFit plainFit(const QVector<double> &r1, const QVector<double> &r2, const QVector<double> &e,
                  const QVector<double> &y, int k)
{
    const int n = y.size();
    std::vector<std::vector<long double>> q(size_t(k), std::vector<long double>(size_t(y.size())));
    long double r[4][4] = {};
    for (int i = 0; i < n; ++i) {
        q[0][i] = r1[i];
        q[1][i] = r2[i];
        q[2][i] = 1;
        if (k == 4)
            q[3][i] = e[i];
    }
    // Modified Gram-Schmidt: each earlier unit column is removed from column j after the previous
    // removals, and r collects the projections, so design = Q R with R upper triangular.
    for (int j = 0; j < k; ++j) {
        for (int p = 0; p < j; ++p) {
            long double dot = 0;
            for (int i = 0; i < n; ++i)
                dot += q[p][i] * q[j][i];
            r[p][j] = dot;
            for (int i = 0; i < n; ++i)
                q[j][i] -= dot * q[p][i];
        }
        long double norm = 0;
        for (int i = 0; i < n; ++i)
            norm += q[j][i] * q[j][i];
        // The diagonal of R is the length left after the projections; dividing by it makes q[j] a
        // unit column.
        r[j][j] = std::sqrt(norm);
        for (int i = 0; i < n; ++i)
            q[j][i] /= r[j][j];
    }
    // qty = Qᵀ y; back-substitution on R c = Qᵀ y gives the least-squares coefficients without
    // forming normal equations.
    long double qty[4] = {};
    for (int j = 0; j < k; ++j)
        for (int i = 0; i < n; ++i)
            qty[j] += q[j][i] * y[i];
    PlainFit fit;
    for (int j = k - 1; j >= 0; --j) {
        long double s = qty[j];
        for (int p = j + 1; p < k; ++p)
            s -= r[j][p] * fit.c[p];
        fit.c[j] = s / r[j][j];
    }
    // chi2 is the residual sum of squares and sumY2 the data's sum of squares, both in long
    // double.
    for (int i = 0; i < n; ++i) {
        const long double model = fit.c[0] * r1[i] + fit.c[1] * r2[i] + fit.c[2] + (k == 4 ? fit.c[3] * e[i] : 0);
        fit.chi2 += (y[i] - model) * (y[i] - model);
        fit.sumY2 += (long double)y[i] * y[i];
    }
    return fit;
}

} // namespace

class TestLcfMap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void matchesPlainSolver_data();
    void matchesPlainSolver();
    void bandsInMemory();
    void bandsFromFiles_data();
    void bandsFromFiles();
    void maskedPixels();
    void energyRange();
    void eightFramesAsSpectraLcf();
    void sigmaMatchesSpread();

private:
    // The sample's full stack in memory: one plane per energy.
    void planes(const SyntheticData &sample, std::vector<std::vector<double>> &values,
                QVector<const double *> &pointers) const;
    // Holds the reference files and the file stacks written during the run.
    QTemporaryDir dir;
    AXafsData ref1, ref2;
    SyntheticData sample;
    // The references sampled at every one of the sample's 70 energies.
    QVector<double> r1, r2;
};

void TestLcfMap::initTestCase()
{
    QVERIFY(dir.isValid());
    // Each reference is written, read back and fitted with Victoreen lines using the same edge and
    // pre/post bounds.
    for (int which : {1, 2}) {
        const QString path = dir.filePath(QString("ref%1.dat").arg(which));
        QVERIFY(sample.writeSpectrum(path, which));
        AXafsData &ref = which == 1 ? ref1 : ref2;
        QVERIFY(ref.readFile(path));
        ref.edgeE = 8350;
        ref.preEEnd = 8300;
        ref.postEStart = 8450;
        ref.fitVictoreens();
    }
    // 13 * 11 = 143 pixels.
    sample.nx = 13;
    sample.ny = 11;
    sample.columns = SyntheticData::Columns::Absorbance;
    // 70 energies for the in-memory tests; bandsFromFiles uses 24.
    sample.energies = SyntheticData::fullStackEnergies(70);
    r1 = LcfMapModel::referenceAt(ref1, sample.energies, 0, 0);
    r2 = LcfMapModel::referenceAt(ref2, sample.energies, 0, 0);
}

// values[row] is a row-major plane indexed iy * nx + ix; pointers point into values, so they stay
// valid only while values is not reassigned.
void TestLcfMap::planes(const SyntheticData &s, std::vector<std::vector<double>> &values,
                        QVector<const double *> &pointers) const
{
    values.assign(size_t(s.energies.size()), std::vector<double>(size_t(s.nx) * size_t(s.ny)));
    pointers.clear();
    for (int row = 0; row < s.energies.size(); ++row) {
        for (int iy = 0; iy < s.ny; ++iy)
            for (int ix = 0; ix < s.nx; ++ix)
                values[size_t(row)][size_t(iy) * size_t(s.nx) + size_t(ix)] = s.absorbance(row, ix, iy);
        pointers.append(values[size_t(row)].data());
    }
}

// Infinite bounds take every frame; the last row restricts the fit to the edge region, so
// map.frames is a subset.
void TestLcfMap::matchesPlainSolver_data()
{
    QTest::addColumn<bool>("slope");
    QTest::addColumn<double>("eMin");
    QTest::addColumn<double>("eMax");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("slope, all energies") << true << -inf << inf;
    QTest::newRow("no slope, all energies") << false << -inf << inf;
    QTest::newRow("slope, the edge region") << true << 8330.0 << 8420.0;
}

void TestLcfMap::matchesPlainSolver()
{
    QFETCH(bool, slope);
    QFETCH(double, eMin);
    QFETCH(double, eMax);
    std::vector<std::vector<double>> values;
    QVector<const double *> pointers;
    planes(sample, values, pointers);
    LcfMapSettings settings;
    settings.slope = slope;
    settings.eMin = eMin;
    settings.eMax = eMax;
    LcfMapResult map;
    QString refusal;
    QVERIFY(
        LcfMap::fromPlanes(pointers, sample.nx, sample.ny, sample.energies, r1, r2, settings, nullptr, map, refusal));
    QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
    // Every pixel has finite values, so all of them are fitted.
    QCOMPARE(map.fittedPixels, qint64(sample.nx) * sample.ny);
    // Four columns with the linear energy term, three without.
    const int k = slope ? 4 : 3;
    QVector<double> fr1, fr2, fe;
    // Rebuilds the design from only the frames the map used, in its order.
    for (int f : map.frames) {
        fr1.append(r1[f]);
        fr2.append(r2[f]);
        fe.append(sample.energies[f]);
    }
    double worstA = 0;
    for (int iy = 0; iy < sample.ny; ++iy) {
        for (int ix = 0; ix < sample.nx; ++ix) {
            const size_t p = size_t(iy) * size_t(sample.nx) + size_t(ix);
            QVector<double> y;
            for (int f : map.frames)
                y.append(values[size_t(f)][p]);
            const PlainFit plain = plainFit(fr1, fr2, fe, y, k);
            // The edge jump is c1 + c2 and a is c1 over that sum; reduced chi2 divides by n - k
            // degrees of freedom, e.g. 70 - 4 = 66 for all frames with a slope.
            const double jump = double(plain.c[0] + plain.c[1]);
            const double a = double(plain.c[0] / (plain.c[0] + plain.c[1]));
            const double reduced = double(plain.chi2 / (y.size() - k));
            QVERIFY2(near(map.a[p], a, 1e-9), qPrintable(QString("a %1 vs %2").arg(map.a[p], 0, 'g', 17).arg(a)));
            QVERIFY(near(map.edgeJump[p], jump, 1e-9));
            QVERIFY2(near(map.reducedChi2[p], reduced, 1e-9),
                     qPrintable(QString("chi2 %1 vs %2").arg(map.reducedChi2[p], 0, 'g', 17).arg(reduced)));
            // The R-factor is chi2 over the sum of squared data.
            QVERIFY(near(map.rFactor[p], double(plain.chi2 / plain.sumY2), 1e-9));
            // Exact equality: valence must be 2a + 3(1 - a), computed in this order.
            QCOMPARE(map.valence[p], 2 * map.a[p] + 3 * (1 - map.a[p]));
            // Tracks the largest distance from the sample's known fraction.
            worstA = std::max(worstA, std::abs(map.a[p] - sample.fraction(ix, iy)));
        }
    }
    // The model's pre-edge bias: the fraction found is close to the known one, not equal.
    QVERIFY2(worstA < 0.05, qPrintable(QString::number(worstA)));
}

void TestLcfMap::bandsInMemory()
{
    std::vector<std::vector<double>> values;
    QVector<const double *> pointers;
    planes(sample, values, pointers);
    QString refusal;
    LcfMapResult whole;
    QVERIFY(LcfMap::fromPlanes(pointers, sample.nx, sample.ny, sample.energies, r1, r2, {}, nullptr, whole, refusal));
    // Bands of one pixel, one image row, 7 pixels (which does not divide 143) and 300 pixels
    // (larger than the image); each must give the whole-image maps to the bit.
    for (qint64 band : {qint64(1), qint64(sample.nx), qint64(7), qint64(300)}) {
        LcfMapResult cut;
        QVERIFY(LcfMap::fromPlanes(pointers, sample.nx, sample.ny, sample.energies, r1, r2, {}, nullptr, cut, refusal,
                                   band));
        QVERIFY2(sameMaps(whole, cut), qPrintable(QString("bands of %1 pixels").arg(band)));
    }
}

void TestLcfMap::bandsFromFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("HDF5, absorbance, float64") << "hdf5-absorbance";
    QTest::newRow("HDF5, intensities with flat field, float32, gzip") << "hdf5-flat";
    QTest::newRow("TIFF pairs with flat field") << "tiff";
    QTest::newRow("TIFF pages of float32 absorbances") << "tiff-pages";
    QTest::newRow("HDF5, a dataset per frame, a 2-D flat field, darks averaged") << "hdf5-frames";
}

void TestLcfMap::bandsFromFiles()
{
    QFETCH(QString, kind);
    // A copy, so each file kind can change columns and energies without touching the shared
    // sample.
    SyntheticData s = sample;
    s.energies = SyntheticData::fullStackEnergies(24);
    ImageStack stack;
    QString error;
    if (kind == "tiff") {
        s.columns = SyntheticData::Columns::Intensities;
        const QString folder = dir.filePath("tiff");
        QVERIFY(QDir().mkpath(folder));
        const QStringList files = s.writeTiffPairs(folder, SyntheticData::StackType::Float64, &error);
        QVERIFY2(!files.isEmpty(), qPrintable(error));
        QStringList samples, flats;
        // writeTiffPairs returns sample and flat files alternately; even indices are samples, odd
        // ones flats.
        for (int i = 0; i < files.size(); i += 2) {
            samples << files[i];
            flats << files[i + 1];
        }
        QVERIFY2(TiffStack::openPairs(samples, flats, {}, s.energies, stack, &error), qPrintable(error));
    } else if (kind == "tiff-pages") {
        QVector<MapExport::FloatPlane> pages;
        for (int row = 0; row < s.energies.size(); ++row) {
            // One float32 page per energy, named by its row; the absorbances are rounded to float
            // once.
            MapExport::FloatPlane page{QString::number(row), {}};
            for (int iy = 0; iy < s.ny; ++iy)
                for (int ix = 0; ix < s.nx; ++ix)
                    page.values.push_back(float(s.absorbance(row, ix, iy)));
            pages.append(page);
        }
        const QString path = dir.filePath("pages.tif");
        QVERIFY(MapExport::writeTiff(path, s.nx, s.ny, pages, 0, QString()));
        QVERIFY2(TiffStack::openPages(path, s.energies, stack, &error), qPrintable(error));
    } else if (kind == "hdf5-frames") {
        // sample = dark + (flat - dark) * exp(-mu): flat 1000 + x, darks 8 and 12 (mean 10).
        Hdf5Stack::Choice choice;
        // The callback fills the file; the names of the frame datasets are collected into choice
        // while it runs.
        const QString path = Hdf5Files::make(dir.filePath("frames.h5"), [&](hid_t file) {
            std::vector<double> flat, darks;
            for (int iy = 0; iy < s.ny; ++iy)
                for (int ix = 0; ix < s.nx; ++ix)
                    flat.push_back(1000 + ix);
            // Two dark frames stacked as a {2, ny, nx} dataset: all 8s first, then all 12s, which
            // average to 10 per pixel.
            darks.assign(flat.size(), 8);
            darks.insert(darks.end(), flat.size(), 12);
            Hdf5Files::addDataset(file, "/flat", {hsize_t(s.ny), hsize_t(s.nx)}, H5T_IEEE_F64LE, 0, nullptr, flat);
            Hdf5Files::addDataset(file, "/dark", {2, hsize_t(s.ny), hsize_t(s.nx)}, H5T_IEEE_F64LE, 0, nullptr, darks);
            for (int row = 0; row < s.energies.size(); ++row) {
                std::vector<double> values;
                for (int iy = 0; iy < s.ny; ++iy)
                    for (int ix = 0; ix < s.nx; ++ix)
                        values.push_back(10 + (990 + ix) * std::exp(-s.absorbance(row, ix, iy)));
                const QByteArray name = "/frames/f" + QByteArray::number(row);
                Hdf5Files::addDataset(file, name.constData(), {hsize_t(s.ny), hsize_t(s.nx)}, H5T_IEEE_F64LE, 0,
                                      nullptr, values);
                choice.frameDatasets << name;
            }
        });
        choice.flat = "/flat";
        choice.dark = "/dark";
        choice.energyValues = s.energies;
        QVERIFY2(Hdf5Stack::open(path, choice, stack, &error), qPrintable(error));
    } else {
        // hdf5-flat stores float32 intensities with a flat field, hdf5-absorbance float64
        // absorbances; recognise takes the energies from the file.
        const bool flat = kind == "hdf5-flat";
        s.columns = flat ? SyntheticData::Columns::Intensities : SyntheticData::Columns::Absorbance;
        const QString path = dir.filePath(kind + ".h5");
        QVERIFY(
            s.writeHdf5Stack(path, flat ? SyntheticData::StackType::Float32 : SyntheticData::StackType::Float64, flat));
        QVERIFY2(Hdf5Stack::recognise(path, EnergyUnit::FromFile, stack, &error), qPrintable(error));
    }
    LcfMapSettings settings;
    // bandRows = ny reads the image in a single band, which the banded runs below must match.
    settings.bandRows = s.ny;
    LcfMapResult whole;
    QVERIFY2(LcfMap::fromStack(stack, ref1, ref2, settings, nullptr, whole, error), qPrintable(error));
    QCOMPARE(whole.fittedPixels, qint64(s.nx) * s.ny);
    // The file's absorbances are the sample's (rounded once for float32).
    std::vector<std::vector<double>> values;
    QVector<const double *> pointers;
    planes(s, values, pointers);
    LcfMapResult exact;
    // Exact maps from the sample's own values, with no file involved.
    QVERIFY(LcfMap::fromPlanes(pointers, s.nx, s.ny, s.energies, LcfMapModel::referenceAt(ref1, s.energies, 0, 0),
                               LcfMapModel::referenceAt(ref2, s.energies, 0, 0), {}, nullptr, exact, error));
    // Float32 storage rounds the values, so those kinds get a looser bound on a.
    const double tolerance = kind == "hdf5-flat" || kind == "tiff-pages" ? 1e-4 : 1e-9;
    for (size_t p = 0; p < exact.a.size(); ++p)
        QVERIFY2(std::abs(whole.a[p] - exact.a[p]) < tolerance,
                 qPrintable(QString("pixel %1: %2 vs %3").arg(p).arg(whole.a[p]).arg(exact.a[p])));
    // Bands of one row, four rows (which does not divide 11) and 0; the maps must not change.
    for (int rows : {1, 4, 0}) {
        settings.bandRows = rows;
        WorkProgress work;
        int reports = 0;
        // Counts progress reports; every report must claim at least one step.
        connect(&work, &WorkProgress::progressed, [&](int, int steps, const QString &) {
            ++reports;
            QVERIFY(steps >= 1);
        });
        LcfMapResult cut;
        QVERIFY2(LcfMap::fromStack(stack, ref1, ref2, settings, nullptr, cut, error, &work), qPrintable(error));
        QVERIFY2(sameMaps(whole, cut), qPrintable(QString("bands of %1 rows").arg(rows)));
        // One report per band: for 11 rows in bands of 4, that is (11 + 3) / 4 = 3.
        if (rows > 0)
            QCOMPARE(reports, (s.ny + rows - 1) / rows);
    }
    // The whole stack held in memory for refits gives the same maps.
    LcfMapAnalysis::HeldStack held;
    // hold reads the stack into memory; fitting its planes must give the file maps bit for bit.
    QVERIFY2(LcfMapAnalysis::hold(stack, held, error), qPrintable(error));
    LcfMapResult fromHeld;
    QVERIFY(LcfMap::fromPlanes(held.pointers(), held.nx, held.ny, held.energies,
                               LcfMapModel::referenceAt(ref1, held.energies, 0, 0),
                               LcfMapModel::referenceAt(ref2, held.energies, 0, 0), {}, nullptr, fromHeld, error));
    QVERIFY(sameMaps(whole, fromHeld));
    // A frame beyond the references' scans (8200 to 8600 eV) is refused, unless the range
    // leaves it out.
    ImageStack beyond = stack;
    // 8700 eV lies past the references' 8600 eV, so the fit is refused with a message that names
    // the energy.
    beyond.energies.last() = 8700;
    LcfMapResult refused;
    settings.bandRows = 0;
    QVERIFY(!LcfMap::fromStack(beyond, ref1, ref2, settings, nullptr, refused, error));
    QVERIFY2(error.contains("8700 eV lies outside"), qPrintable(error));
    // With eMax at 8600, that frame drops out and the rest are fitted: one frame fewer.
    settings.eMax = 8600;
    QVERIFY2(LcfMap::fromStack(beyond, ref1, ref2, settings, nullptr, refused, error), qPrintable(error));
    QCOMPARE(refused.frames.size(), s.energies.size() - 1);
    // Restores the open bound before the cancellation check.
    settings.eMax = std::numeric_limits<double>::infinity();

    // Cancelled before the first band: no maps, no refusal.
    WorkProgress cancelled;
    // Cancelled before the call, the fit returns false with an empty message, which tells
    // cancellation apart from a refusal.
    cancelled.cancel();
    LcfMapResult none;
    QVERIFY(!LcfMap::fromStack(stack, ref1, ref2, settings, nullptr, none, error, &cancelled));
    QVERIFY(error.isEmpty());
}

void TestLcfMap::maskedPixels()
{
    std::vector<std::vector<double>> values;
    QVector<const double *> pointers;
    planes(sample, values, pointers);
    QString refusal;
    LcfMapResult clean;
    QVERIFY(LcfMap::fromPlanes(pointers, sample.nx, sample.ny, sample.energies, r1, r2, {}, nullptr, clean, refusal));
    const size_t pixels = size_t(sample.nx) * size_t(sample.ny);
    // A nonzero mask byte leaves its pixel out.
    std::vector<unsigned char> mask(pixels, 0);
    mask[5] = 1;
    // One bad value in any frame removes its pixel: NaN at frame 0, +inf mid-stack, and -inf at
    // the last of the 70 frames.
    values[0][17] = kNaN;
    values[40][30] = std::numeric_limits<double>::infinity();
    values[69][31] = -std::numeric_limits<double>::infinity();
    LcfMapResult map;
    QVERIFY(
        LcfMap::fromPlanes(pointers, sample.nx, sample.ny, sample.energies, r1, r2, {}, mask.data(), map, refusal, 8));
    // 143 - 4 = 139 fitted pixels.
    QCOMPARE(map.fittedPixels, qint64(pixels) - 4);
    for (size_t p = 0; p < pixels; ++p) {
        const bool masked = p == 5 || p == 17 || p == 30 || p == 31;
        for (const std::vector<double> *m :
             {&map.a, &map.valence, &map.edgeJump, &map.sigmaA, &map.reducedChi2, &map.rFactor}) {
            if (masked)
                QVERIFY(std::isnan((*m)[p]));
        }
        // Every other pixel must match the unmasked fit bit for bit, so a left-out pixel does not
        // affect its neighbours or its band.
        if (!masked)
            QCOMPARE(std::memcmp(&map.a[p], &clean.a[p], sizeof(double)), 0);
    }
    // A pixel without sample (no edge) is fitted but has no fraction.
    for (auto &plane : values)
        plane[40] = 0.25;
    QVERIFY(LcfMap::fromPlanes(pointers, sample.nx, sample.ny, sample.energies, r1, r2, {}, nullptr, map, refusal));
    QVERIFY(std::isnan(map.a[40]) && std::isnan(map.sigmaA[40]));
    QVERIFY(std::abs(map.edgeJump[40]) < 1e-9 && std::isfinite(map.reducedChi2[40]));

    // Elementwise first minus second, with NaN wherever either side is NaN; e.g. 2.5 - 2.25 =
    // 0.25.
    const std::vector<double> difference = LcfMap::valenceDifference({2.5, kNaN, 2.0, 2.2}, {2.25, 2.5, kNaN, 2.7});
    QCOMPARE(difference[0], 0.25);
    QVERIFY(std::isnan(difference[1]) && std::isnan(difference[2]));
    QCOMPARE(difference[3], 2.2 - 2.7);
}

void TestLcfMap::energyRange()
{
    std::vector<std::vector<double>> values;
    QVector<const double *> pointers;
    planes(sample, values, pointers);
    LcfMapSettings settings;
    settings.eMin = 8340;
    settings.eMax = 8460;
    LcfMapResult ranged;
    QString refusal;
    QVERIFY(LcfMap::fromPlanes(pointers, sample.nx, sample.ny, sample.energies, r1, r2, settings, nullptr, ranged,
                               refusal));
    // Only the frames inside, both ends included; the same maps as a stack of them alone.
    QVector<const double *> inside;
    QVector<double> energies, in1, in2;
    for (int f = 0; f < sample.energies.size(); ++f) {
        const double e = sample.energies[f];
        if (e >= 8340 && e <= 8460) {
            // Indices in frames refer to the full stack.
            QVERIFY(ranged.frames.contains(f));
            inside.append(pointers[f]);
            energies.append(e);
            in1.append(r1[f]);
            in2.append(r2[f]);
        }
    }
    QCOMPARE(ranged.frames.size(), inside.size());
    LcfMapResult alone;
    // The frames alone, with their references, must give identical maps.
    QVERIFY(LcfMap::fromPlanes(inside, sample.nx, sample.ny, energies, in1, in2, {}, nullptr, alone, refusal));
    QVERIFY(sameMaps(ranged, alone));

    // Too few frames for the coefficients: refused, saying how many.
    settings.eMin = 8400;
    settings.eMax = 8408;
    QVERIFY(!LcfMap::fromPlanes(pointers, sample.nx, sample.ny, sample.energies, r1, r2, settings, nullptr, alone,
                                refusal));
    QVERIFY2(refusal.contains("3 images") && refusal.contains("more than 4"), qPrintable(refusal));
    // References that are one another over the range.
    settings = {};
    // Identical references make the design columns dependent, which is refused as not independent.
    QVERIFY(!LcfMap::fromPlanes(pointers, sample.nx, sample.ny, sample.energies, r1, r1, settings, nullptr, alone,
                                refusal));
    QVERIFY2(refusal.contains("not independent"), qPrintable(refusal));
}

void TestLcfMap::eightFramesAsSpectraLcf()
{
    // A target of eight points with flat Victoreen lines at 0 and 1: its normalized mut is
    // its mut, which the eight frames' pixel holds.
    const QVector<double> energies = {8300, 8313, 8381, 8390, 8404.5, 8460, 8475, 8490};
    AXafsData target;
    QVector<double> y;
    for (double e : energies) {
        XafsPoint p;
        p.energy = e;
        // The sine term leaves a residual, so chi2, sigma(a) and the R-factor are not zero.
        p.mut = 0.9 * (0.3 * SyntheticData::sigma1(e) + 0.7 * SyntheticData::sigma2(e)) + 0.01 * std::sin(e);
        target.points.append(p);
        y.append(p.mut);
    }
    target.vic2C0 = 1;
    target.valid = true;
    const LcfFit fit = LcfFit::fit(ref1, ref2, target, 8300, 8490);
    // Statistics for valences 2 and 3, matching the map's valence.
    const LcfStatistics stats = LcfStatistics::of(fit, 2, 3);
    QCOMPARE(fit.pointCount, 8);

    QVector<const double *> planes;
    // Each plane is one value of y, giving a 1 by 1 image; the pointers into y stay valid because
    // y is not changed afterwards.
    for (const double &v : y)
        planes.append(&v);
    LcfMapSettings settings;
    // Without a slope, the map fits c1 r1 + c2 r2 + c0, the same model as the spectrum fit, so the
    // two must agree.
    settings.slope = false;
    LcfMapResult map;
    QString refusal;
    QVERIFY(LcfMap::fromPlanes(planes, 1, 1, energies, LcfMapModel::referenceAt(ref1, energies, 0, 0),
                               LcfMapModel::referenceAt(ref2, energies, 0, 0), settings, nullptr, map, refusal));
    QVERIFY2(near(map.a[0], fit.a(), 1e-12), qPrintable(QString("%1 vs %2").arg(map.a[0], 0, 'g', 17).arg(fit.a())));
    QVERIFY(near(map.edgeJump[0], fit.c1 + fit.c2, 1e-12));
    QVERIFY(near(map.reducedChi2[0], stats.reducedChi2, 1e-9));
    QVERIFY(near(map.sigmaA[0], stats.sigmaA, 1e-9));
    QVERIFY(near(map.rFactor[0], stats.rFactor, 1e-9));
}

void TestLcfMap::sigmaMatchesSpread()
{
    // Many draws of one pixel with counting noise of 1e5 counts at I0: the spread of a over
    // the draws against the mean sigma(a) the fits report.
    constexpr int kDraws = 4000;
    // Mean count at I0; I1 has mean kCounts exp(-mu).
    constexpr double kCounts = 1e5;
    // Fixed seed, so the draws and the outcome repeat from run to run.
    std::mt19937_64 random(7);
    std::vector<std::vector<double>> values(size_t(sample.energies.size()), std::vector<double>(kDraws));
    QVector<const double *> pointers;
    for (int f = 0; f < sample.energies.size(); ++f) {
        // Every draw uses pixel (3, 5), so all 4000 columns share one true spectrum.
        const double mu = sample.absorbance(f, 3, 5);
        std::poisson_distribution<long long> i0(kCounts), i1(kCounts * std::exp(-mu));
        for (int d = 0; d < kDraws; ++d)
            values[size_t(f)][size_t(d)] = std::log(double(i0(random)) / double(i1(random)));
        pointers.append(values[size_t(f)].data());
    }
    LcfMapResult map;
    QString refusal;
    // The draws form a 4000 by 1 image, one pixel per draw.
    QVERIFY(LcfMap::fromPlanes(pointers, kDraws, 1, sample.energies, r1, r2, {}, nullptr, map, refusal));
    double mean = 0, meanSigma = 0;
    for (int d = 0; d < kDraws; ++d) {
        mean += map.a[size_t(d)] / kDraws;
        meanSigma += map.sigmaA[size_t(d)] / kDraws;
    }
    double spread = 0;
    for (int d = 0; d < kDraws; ++d)
        spread += (map.a[size_t(d)] - mean) * (map.a[size_t(d)] - mean) / (kDraws - 1);
    spread = std::sqrt(spread);
    // The mean reported sigma(a) must lie within 15 percent of the observed standard deviation of
    // a.
    QVERIFY2(std::abs(meanSigma / spread - 1) <= 0.15,
             qPrintable(QString("sigma(a) %1, spread %2").arg(meanSigma).arg(spread)));
}

QTEST_GUILESS_MAIN(TestLcfMap)
#include "tst_lcfmap.moc"
