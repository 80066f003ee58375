// Counting noise of image stacks with flat fields: each pixel's sigma comes from its
// sample, flat-field (and dark) counts, exactly as a text image's record with the same
// counts gives it, and is finite wherever the counts are.
#include <QTemporaryDir>
#include <QtTest>

#include <tiffio.h>

#include <cmath>
#include <random>

#include "a2ddata.h"
#include "hdf5files.h"
#include "hdf5stack.h"
#include "imagestack.h"
#include "sigmamap.h"
#include "tiffstack.h"

using Hdf5Files::addDataset;

namespace {

// Each frame is 8 by 8, so 64 pixels; the four frames take one energy each, in order.
constexpr int kSide = 8;
constexpr int kFrames = 4;
constexpr int kPixels = kSide * kSide;
const double kEnergies[kFrames] = {8313, 8381, 8390, 8404.5};

// Poisson counts for every frame: samples around 400 (a few pixels with no count, whose
// sigma is unknown) under flat fields around 2000.
struct Counts
{
    // Both vectors hold kFrames * kPixels = 256 counts, frame by frame: frame i's pixels sit at i
    // * 64 to i * 64 + 63.
    std::vector<double> sample, flat;

    Counts()
    {
        // A fixed seed makes the counts, and so the compared sigmas, the same on every run.
        std::mt19937 random(29);
        std::poisson_distribution<int> bright(2000), dim(400);
        for (int i = 0; i < kFrames * kPixels; ++i) {
            flat.push_back(bright(random));
            // Indices with i % 13 == 5 (5, 18, 31, ...) get a zero sample count. No dim draw is
            // taken for them, while a flat draw is taken on every pass.
            sample.push_back(i % 13 == 5 ? 0 : dim(random));
        }
    }
};

// Writes one frame as an 8 by 8 single-channel TIFF of 64-bit floats in one strip; values must
// point at kPixels doubles, row by row.
bool writeTiff(const QString &path, const double *values)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kSide);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kSide);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 64);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kSide);
    bool ok = true;
    for (int y = 0; y < kSide; ++y)
        ok = ok && TIFFWriteScanline(tif, const_cast<double *>(values + y * kSide), uint32_t(y)) >= 0;
    // The file is closed whether or not writing failed; the result is false if any scanline
    // failed.
    TIFFClose(tif);
    return ok;
}

// The sigma planes of the map of the rows' images: three background rows and a V row.
bool sigmas(ValenceMapMethod method, const std::vector<const A2DData *> &images, QVector<double> &a, QVector<double> &t)
{
    // The first three frames become background rows with coefficients 0.2 + 0.1j and 0.3 + 0.05j
    // (j = 1 gives 0.3 and 0.35). images must hold kFrames pointers.
    QVector<ValenceMapRow> background;
    for (int j = 0; j < kFrames - 1; ++j)
        background.append({kEnergies[j], 0.2 + 0.1 * j, 0.3 + 0.05 * j, images[size_t(j)]});
    const ValenceMapRow v{kEnergies[kFrames - 1], 1.1, 0.7, images[kFrames - 1]};
    // Every comparison passes identical rows and factors, so only the images differ; a and t are
    // filled by SigmaMap::run and are meaningful only when it returns true.
    return SigmaMap::run(method, background, v, 1.02, 1.0, a, t);
}

} // namespace

class TestStackNoise : public QObject
{
    Q_OBJECT

private slots:
    // All files of the test functions go into this directory, which is removed with the test
    // object.
    void initTestCase() { QVERIFY(dir.isValid()); }
    void sigmaAsForTextImages_data();
    void sigmaAsForTextImages();
    void darkAndAveragedFlatWeigh();

private:
    QTemporaryDir dir;
};

void TestStackNoise::sigmaAsForTextImages_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("method");
    // The first two rows read a Data Exchange file with each map method; the third reads per-frame
    // TIFF pairs with least squares.
    QTest::newRow("Data Exchange, least squares") << "hdf5" << int(ValenceMapMethod::LeastSquares);
    QTest::newRow("Data Exchange, three points") << "hdf5" << int(ValenceMapMethod::ThreePoint);
    QTest::newRow("TIFF pairs, least squares") << "tiff" << int(ValenceMapMethod::LeastSquares);
}

void TestStackNoise::sigmaAsForTextImages()
{
    QFETCH(QString, source);
    QFETCH(int, method);
    const Counts c;
    ImageStack stack;
    QString error;
    if (source == "hdf5") {
        // Sample and flat counts are stored as 4 by 8 by 8 little-endian 16-bit integers and the
        // energies as doubles with the unit "eV".
        const QString path = Hdf5Files::make(dir.filePath("counts.h5"), [&](hid_t f) {
            addDataset(f, "/exchange/data", {kFrames, kSide, kSide}, H5T_STD_U16LE, 0, nullptr, c.sample);
            addDataset(f, "/exchange/data_white", {kFrames, kSide, kSide}, H5T_STD_U16LE, 0, nullptr, c.flat);
            addDataset(f, "/exchange/energy", {kFrames}, H5T_IEEE_F64LE, 0, "eV",
                       std::vector<double>(kEnergies, kEnergies + kFrames));
        });
        // EnergyUnit::FromFile takes the energies' unit from the file, here the "eV" written
        // above.
        QVERIFY2(Hdf5Stack::recognise(path, EnergyUnit::FromFile, stack, &error), qPrintable(error));
    } else {
        QStringList samples, flats;
        // One sample and one flat TIFF per frame, each written from that frame's slice of the
        // counts.
        for (int i = 0; i < kFrames; ++i) {
            samples.append(dir.filePath(QString("s%1.tif").arg(i)));
            flats.append(dir.filePath(QString("f%1.tif").arg(i)));
            QVERIFY(writeTiff(samples.last(), c.sample.data() + i * kPixels));
            QVERIFY(writeTiff(flats.last(), c.flat.data() + i * kPixels));
        }
        // The third list is empty; the energies are given in frame order.
        QVERIFY2(
            TiffStack::openPairs(samples, flats, {}, QVector<double>(kEnergies, kEnergies + kFrames), stack, &error),
            qPrintable(error));
    }
    QVector<StackRow> rows;
    // All four frames are read, in order, into rows that own the images the stack sigmas come
    // from.
    QVERIFY2(ImageStacks::readFrames(stack, {0, 1, 2, 3}, rows, &error), qPrintable(error));

    // The same counts as text images: records of i0 = flat, i1 = sample.
    std::vector<A2DData> texts(kFrames);
    std::vector<const A2DData *> fromStack, fromText;
    for (int i = 0; i < kFrames; ++i) {
        // Pixels are appended in index order k, the same order in which the frame slices were
        // written.
        texts[size_t(i)].nx = texts[size_t(i)].ny = kSide;
        for (int k = 0; k < kPixels; ++k) {
            A2DPixel p;
            p.i1 = c.sample[size_t(i * kPixels + k)];
            p.i0 = c.flat[size_t(i * kPixels + k)];
            texts[size_t(i)].pixels.append(p);
        }
        // These pointers stay valid because texts is never resized after it is made.
        fromText.push_back(&texts[size_t(i)]);
        fromStack.push_back(rows[i].data.get());
    }
    // On each side, A holds the fraction sigmas and T the thickness-ratio sigmas.
    QVector<double> stackA, stackT, textA, textT;
    QVERIFY(sigmas(ValenceMapMethod(method), fromStack, stackA, stackT));
    QVERIFY(sigmas(ValenceMapMethod(method), fromText, textA, textT));
    // The sigma plane holds one value per pixel.
    QCOMPARE(stackA.size(), kPixels);
    for (int k = 0; k < kPixels; ++k) {
        // The three-point method leaves the third row out.
        bool counted = true;
        for (int i = 0; i < kFrames; ++i)
            if (i != 2 || method != int(ValenceMapMethod::ThreePoint))
                counted = counted && c.sample[size_t(i * kPixels + k)] > 0;
        QCOMPARE(std::isfinite(stackA[k]), counted);
        QCOMPARE(std::isfinite(textA[k]), counted);
        // Whether the thickness sigma is finite is not predicted, only required to agree between
        // the two sources.
        QCOMPARE(std::isfinite(stackT[k]), std::isfinite(textT[k]));
        if (counted)
            QCOMPARE(stackA[k], textA[k]);
        if (std::isfinite(textT[k]))
            QCOMPARE(stackT[k], textT[k]);
    }
}

// A dark image adds its own noise and that of the difference it makes; a flat field that is
// the mean of several images has less.
void TestStackNoise::darkAndAveragedFlatWeigh()
{
    // Builds one file and returns the fraction sigma of the last pixel (index 63), or NaN when
    // reading or mapping fails.
    const auto sigmaOfPixel = [&](const QString &name, double dark, int flatImages) {
        const QString path = Hdf5Files::make(dir.filePath(name), [&](hid_t f) {
            std::vector<double> sample;
            for (int i = 0; i < kFrames * kPixels; ++i)
                sample.push_back(300 + 50 * (i / kPixels) + i % 7 + dark);
            addDataset(f, "/exchange/data", {kFrames, kSide, kSide}, H5T_IEEE_F64LE, 0, nullptr, sample);
            // The flat field holds flatImages images given the single value 2000 + dark.
            addDataset(f, "/exchange/data_white", {hsize_t(flatImages), kSide, kSide}, H5T_IEEE_F64LE, 2000 + dark);
            // A dark dataset is written only when dark is positive.
            if (dark > 0)
                addDataset(f, "/exchange/data_dark", {kSide, kSide}, H5T_IEEE_F64LE, dark);
            addDataset(f, "/exchange/energy", {kFrames}, H5T_IEEE_F64LE, 0, "eV",
                       std::vector<double>(kEnergies, kEnergies + kFrames));
        });
        ImageStack stack;
        QVector<StackRow> rows;
        QString error;
        if (!Hdf5Stack::recognise(path, EnergyUnit::FromFile, stack, &error) ||
            !ImageStacks::readFrames(stack, {0, 1, 2, 3}, rows, &error))
            return qQNaN();
        std::vector<const A2DData *> images;
        for (const StackRow &row : rows)
            images.push_back(row.data.get());
        QVector<double> a, t;
        // QVector::value gives 0.0 if the plane is shorter than 64 values.
        return sigmas(ValenceMapMethod::LeastSquares, images, a, t) ? a.value(kPixels - 1) : qQNaN();
    };
    // Three files: a plain one, one with a dark of 100, and one whose flat field is made of 5
    // images.
    const double plain = sigmaOfPixel("plain.h5", 0, 1);
    const double dark = sigmaOfPixel("dark.h5", 100, 1);
    const double averaged = sigmaOfPixel("averaged.h5", 0, 5);
    QVERIFY(std::isfinite(plain) && std::isfinite(dark) && std::isfinite(averaged));
    // Each ordering check prints both sigmas when it fails.
    QVERIFY2(dark > plain, qPrintable(QString("%1 %2").arg(dark).arg(plain)));
    QVERIFY2(averaged < plain, qPrintable(QString("%1 %2").arg(averaged).arg(plain)));
}

QTEST_GUILESS_MAIN(TestStackNoise)
#include "tst_stacknoise.moc"
