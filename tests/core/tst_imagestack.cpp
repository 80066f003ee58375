// Image stacks from HDF5 and TIFF: the same synthetic data as text, as HDF5 (Data Exchange
// and NeXus) and as TIFF pairs give the same map; the results written as HDF5 and TIFF read
// back; bad files are refused with a message naming the file and the dataset, and nothing
// is loaded.
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <tiffio.h>

#include <cmath>

#include "a2ddata.h"
#include "hdf5files.h"
#include "hdf5handle.h"
#include "hdf5stack.h"
#include "imagestack.h"
#include "mapexport.h"
#include "mapfile.h"
#include "mappicture.h"
#include "syntheticdata.h"
#include "tiffstack.h"
#include "valencemap.h"

using Hdf5Handle::Handle;

namespace {

SyntheticData sample(SyntheticData::Columns columns)
{
    SyntheticData s;
    s.nx = 23; // not square, not a power of two: rows and columns cannot be swapped unseen
    s.ny = 17;
    s.columns = columns;
    return s;
}

// The least-squares map of the images (row order of the set), as points.
QVector<MapPoint> mapOf(const SyntheticData &s, const QVector<const A2DData *> &images)
{
    // Builds one row per energy from the image at the same index and the reference spectra of
    // valences 1 and 2. The row at vRow is passed apart as v and the others as background. A
    // failed run gives no points, so any comparison against it fails.
    QVector<ValenceMapRow> background;
    ValenceMapRow v;
    for (int i = 0; i < images.size(); ++i) {
        const double e = s.energies.at(i);
        const ValenceMapRow row{e, SyntheticData::reference(1, e), SyntheticData::reference(2, e), images[i]};
        if (i == s.vRow)
            v = row;
        else
            background.append(row);
    }
    QVector<MapPoint> points;
    if (!ValenceMap::run(ValenceMapMethod::LeastSquares, background, v, 1.0, 2, 3, points, nullptr, nullptr))
        return {};
    return points;
}

QByteArray mapFileOf(const SyntheticData &s, const QVector<const A2DData *> &images)
{
    // Map file bytes, so two image sets can be compared byte for byte.
    return MapFile::format({"# map"}, s.nx, s.ny, mapOf(s, images), 2, 3);
}

QVector<const A2DData *> imagesOf(const QVector<StackRow> &rows)
{
    // These pointers point into the rows' shared data and stay valid only while rows holds it.
    QVector<const A2DData *> images;
    for (const StackRow &row : rows)
        images.append(row.data.get());
    return images;
}

// The text images of the set, read by the text reader.
QVector<A2DData> textImages(const SyntheticData &s, const QString &dir)
{
    // s.write returns every path it wrote; the images are read from index 4 on, one per energy.
    // Any unreadable image empties the result, so the caller's size check fails.
    const QStringList paths = s.write(dir);
    QVector<A2DData> images(s.energies.size());
    for (int i = 0; i < images.size(); ++i) {
        if (!images[i].readFile(paths.at(4 + i)))
            return {};
    }
    return images;
}

QVector<const A2DData *> pointers(const QVector<A2DData> &images)
{
    // These pointers point into images, so that vector must stay unchanged and alive while they
    // are used.
    QVector<const A2DData *> out;
    for (const A2DData &image : images)
        out.append(&image);
    return out;
}

QVector<int> allFrames(const ImageStack &stack)
{
    QVector<int> frames;
    for (int i = 0; i < stack.frames; ++i)
        frames.append(i);
    return frames;
}

using Hdf5Files::addDataset;

} // namespace

class TestImageStack : public QObject
{
    Q_OBJECT
private slots:
    void sameMapAsText_data();
    void sameMapAsText();
    void float32StackGivesTheMapToFloatPrecision();
    void nexusDataIsRecognised();
    void chosenFramesAndEnergies();
    void compressedStacksReadAsStored_data();
    void compressedStacksReadAsStored();
    void oneDatasetPerEnergy();
    void hdf5ResultReadsBack();
    void tiffResultReadsBack();
    void sigmaMapsInTheResults();
    void badInputIsRefused_data();
    void badInputIsRefused();
    void emptyEnergyListIsRefused();
    void refusalsInTheUsersLanguage();

private:
    QTemporaryDir dir;
};

void TestImageStack::sameMapAsText_data()
{
    // columns is passed as int and cast back to SyntheticData::Columns in the test.
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("compressed");
    QTest::newRow("intensities") << int(SyntheticData::Columns::Intensities) << false;
    QTest::newRow("intensities, gzip") << int(SyntheticData::Columns::Intensities) << true;
    QTest::newRow("absorbance") << int(SyntheticData::Columns::Absorbance) << false;
    QTest::newRow("transmittance") << int(SyntheticData::Columns::Transmittance) << true;
}

// Stored as the same doubles, the three forms give byte-identical map files.
void TestImageStack::sameMapAsText()
{
    QFETCH(int, columns);
    QFETCH(bool, compressed);
    const SyntheticData s = sample(SyntheticData::Columns(columns));
    // A folder per data row keeps each row's text, HDF5 and TIFF files apart.
    const QString folder = dir.filePath(QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder));

    const QVector<A2DData> text = textImages(s, folder);
    QCOMPARE(text.size(), s.energies.size());
    const QByteArray expected = mapFileOf(s, pointers(text));
    // More lines than pixels shows the expected map is not empty, so two empty maps cannot pass as
    // equal.
    QVERIFY(expected.count('\n') > s.nx * s.ny);

    const QString h5 = folder + "/stack.h5";
    // Float64 keeps the text's doubles exactly, which is what lets the map files match byte for
    // byte.
    QVERIFY(s.writeHdf5Stack(h5, SyntheticData::StackType::Float64, compressed));
    ImageStack stack;
    QString error;
    QVERIFY2(Hdf5Stack::recognise(h5, EnergyUnit::FromFile, stack, &error), qPrintable(error));
    QCOMPARE(stack.frames, s.energies.size());
    QCOMPARE(stack.energies, s.energies);
    QCOMPARE(stack.xAxis.step, SyntheticData::kPixelPitch);
    QCOMPARE(stack.xAxis.unit, QString("mm"));
    QVector<StackRow> rows;
    QVERIFY2(ImageStacks::readFrames(stack, allFrames(stack), rows, &error), qPrintable(error));
    QCOMPARE(mapFileOf(s, imagesOf(rows)), expected);
    // Each frame has the header its 2-D file has (where it came from, then the same axes
    // and energy), which the map file repeats, and no warning about its pixel count.
    const auto sameHeaders = [&](const QVector<StackRow> &read, const QString &source) {
        QCOMPARE(read.size(), text.size());
        for (int i = 0; i < read.size(); ++i) {
            const QStringList header = read[i].data->comments;
            // Four header lines: where the frame came from, then the three lines the text image
            // has after its first.
            QCOMPARE(header.size(), 4);
            QVERIFY2(header.first().startsWith("# image stack " + source), qPrintable(header.first()));
            QCOMPARE(header.mid(1), text[i].comments.mid(1));
            QCOMPARE(read[i].data->countWarning(i + 1), QString());
        }
    };
    // HDF5 frames name the file followed by a bracket.
    sameHeaders(rows, "stack.h5 [");

    QVERIFY(!s.writeTiffPairs(folder, SyntheticData::StackType::Float64, &error).isEmpty());
    QStringList samples, flats;
    for (int i = 0; i < s.energies.size(); ++i) {
        const QString stem = folder + QString("/row%1_").arg(i + 1);
        // Absorbance data is written as one absorbance TIFF per row without flat fields; the other
        // forms are written as sample and flat pairs.
        samples.append(stem + (s.columns == SyntheticData::Columns::Absorbance ? "absorbance.tif" : "sample.tif"));
        flats.append(stem + "flat.tif");
    }
    if (s.columns == SyntheticData::Columns::Absorbance) {
        // Absorbances alone: one page per file, read as a stack of single pages.
        rows.clear();
        for (int i = 0; i < samples.size(); ++i) {
            QVERIFY2(TiffStack::openPages(samples[i], {s.energies[i]}, stack, &error), qPrintable(error));
            QVector<StackRow> one;
            QVERIFY2(ImageStacks::readFrames(stack, {0}, one, &error), qPrintable(error));
            rows += one;
        }
    } else {
        // One sample and one flat per energy, with frames in the order of s.energies.
        QVERIFY2(TiffStack::openPairs(samples, flats, {}, s.energies, stack, &error), qPrintable(error));
        QVERIFY2(ImageStacks::readFrames(stack, allFrames(stack), rows, &error), qPrintable(error));
    }
    // The TIFF frames carry the pixel pitch as well, checked before the maps are compared.
    QCOMPARE(rows.first().data->xAxis.step, SyntheticData::kPixelPitch);
    QCOMPARE(mapFileOf(s, imagesOf(rows)), expected);
    sameHeaders(rows, "row");
}

// float32 rounds every stored value once: a and t/ts agree with the text's map to what
// that rounding leaves, and the float32 absorbances are held as floats.
void TestImageStack::compressedStacksReadAsStored_data()
{
    QTest::addColumn<bool>("float32");
    QTest::addColumn<QVector<hsize_t>>("chunk");
    QTest::addColumn<bool>("shuffle");
    // Frames are 11 x 13, so 143 values each. The 2 x 5 x 7 chunks do not divide 3 x 11 x 13, so
    // some chunks hang over the edges.
    QTest::newRow("float32, a chunk per frame") << true << QVector<hsize_t>{1, 11, 13} << false;
    QTest::newRow("float64, small chunks over the edges, shuffled") << false << QVector<hsize_t>{2, 5, 7} << true;
    QTest::newRow("float32, one chunk for all, shuffled") << true << QVector<hsize_t>{3, 11, 13} << true;
    QTest::newRow("float64, rows of chunks") << false << QVector<hsize_t>{1, 1, 13} << false;
}

// A gzip-compressed stack, however chunked and with or without a shuffle, gives the frames
// as the same stack stored plain: value for value, in the order asked.
void TestImageStack::compressedStacksReadAsStored()
{
    QFETCH(bool, float32);
    QFETCH(QVector<hsize_t>, chunk);
    QFETCH(bool, shuffle);
    const QVector<hsize_t> dims{3, 11, 13};
    std::vector<double> values(3 * 11 * 13);
    // The values grow with k, so any value read from the wrong place changes the comparison.
    for (size_t k = 0; k < values.size(); ++k)
        values[k] = 0.37 * double(k) + 1 / (1.0 + double(k % 17));
    const hid_t type = float32 ? H5T_IEEE_F32LE : H5T_IEEE_F64LE;
    Hdf5Handle::Handle create(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    H5Pset_chunk(create.get(), 3, chunk.constData());
    if (shuffle)
        H5Pset_shuffle(create.get());
    // Deflate level 6, set after the shuffle, so the shuffled bytes are what gets compressed.
    H5Pset_deflate(create.get(), 6);
    const QString plain = Hdf5Files::make(
        dir.filePath("plain.h5"), [&](hid_t f) { Hdf5Files::addDataset(f, "/data", dims, type, 1, nullptr, values); });
    const QString packed = Hdf5Files::make(dir.filePath("packed.h5"), [&](hid_t f) {
        Hdf5Files::addDataset(f, "/data", dims, type, 1, nullptr, values, create.get());
    });
    const auto frames = [](const QString &path) {
        Hdf5Stack::Choice choice;
        choice.data = "/data";
        choice.energyValues = {8300, 8310, 8320};
        ImageStack stack;
        QVector<StackRow> rows;
        QString error;
        const bool ok =
            Hdf5Stack::open(path, choice, stack, &error) && ImageStacks::readFrames(stack, {2, 0, 1}, rows, &error);
        // A trailing space keeps two error texts apart when both are joined in the failure
        // message.
        return std::make_pair(ok ? QString() : error + " ", rows);
    };
    const auto [plainError, expected] = frames(plain);
    const auto [packedError, got] = frames(packed);
    QVERIFY2(plainError.isEmpty() && packedError.isEmpty(), qPrintable(plainError + packedError));
    QCOMPARE(got.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // plane holds float64 frames and plane32 float32 ones. Each must equal the plain stack's,
        // and together they must hold the frame's 143 values.
        QCOMPARE(got[i].frame, expected[i].frame);
        QVERIFY(got[i].data->plane == expected[i].data->plane);
        QVERIFY(got[i].data->plane32 == expected[i].data->plane32);
        QCOMPARE(got[i].data->plane.size() + got[i].data->plane32.size(), 11 * 13);
    }
    // The frame order as asked: frame 2 first, its first value 2 * 143 values in.
    const double first = float32 ? double(got[0].data->plane32[0]) : got[0].data->plane[0];
    // Asked first, frame 2 starts 2 * 143 = 286 values into the stack. For float32, the expected
    // value is that double rounded to float.
    QCOMPARE(first, float32 ? double(float(values[2 * 143])) : values[2 * 143]);
}

void TestImageStack::float32StackGivesTheMapToFloatPrecision()
{
    for (const auto columns : {SyntheticData::Columns::Intensities, SyntheticData::Columns::Absorbance}) {
        const SyntheticData s = sample(columns);
        const QString folder = dir.filePath(QString("f32-%1").arg(int(columns)));
        QVERIFY(QDir().mkpath(folder));
        const QVector<MapPoint> expected = mapOf(s, pointers(textImages(s, folder)));
        QVERIFY(s.writeHdf5Stack(folder + "/stack.h5", SyntheticData::StackType::Float32));
        ImageStack stack;
        QVector<StackRow> rows;
        QString error;
        QVERIFY2(Hdf5Stack::recognise(folder + "/stack.h5", EnergyUnit::FromFile, stack, &error) &&
                     ImageStacks::readFrames(stack, allFrames(stack), rows, &error),
                 qPrintable(error));
        // Float32 absorbances stay in plane32, while float32 intensities land in plane as doubles.
        const bool absorbance = columns == SyntheticData::Columns::Absorbance;
        QCOMPARE(rows.first().data->plane32.size(), absorbance ? s.nx * s.ny : 0);
        QCOMPARE(rows.first().data->plane.size(), absorbance ? 0 : s.nx * s.ny);

        const QVector<MapPoint> got = mapOf(s, imagesOf(rows));
        QCOMPARE(got.size(), expected.size());
        // worst must also be above zero: a map identical to the text's would show the float32
        // rounding never reached it.
        double worst = 0;
        for (int k = 0; k < got.size(); ++k) {
            worst = std::max({worst, std::abs(got[k].a - expected[k].a), std::abs(got[k].t - expected[k].t)});
        }
        // A float has 24 bits: the absorbances differ by about 1e-7; a and t/ts, solved
        // from differences of them, by a few hundred times that at most.
        QVERIFY2(worst > 0 && worst < 1e-4, qPrintable(QString::number(worst)));
    }
}

void TestImageStack::nexusDataIsRecognised()
{
    // An NXdata group: signal "absorbance" (energy, y, x), axes energy (keV), y, x (um).
    const QString path = Hdf5Files::make(dir.filePath("nexus.h5"), [](hid_t file) {
        Handle group(H5Gcreate2(file, "/entry", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose);
        Hdf5Handle::writeStringAttribute(group.get(), "NX_class", "NXentry");
        Handle data(H5Gcreate2(file, "/entry/data", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose);
        Hdf5Handle::writeStringAttribute(data.get(), "NX_class", "NXdata");
        Hdf5Handle::writeStringAttribute(data.get(), "signal", "absorbance");
        // axes lists the dimensions as energy, y, x in dataset order, so the 3 x 4 x 5 signal is 3
        // energies of 4 rows by 5 columns.
        Hdf5Handle::writeStringAttribute(data.get(), "axes", "energy:y:x");
        addDataset(file, "/entry/data/absorbance", {3, 4, 5}, H5T_STD_U16LE, 7);
        const double energies[3] = {8.3, 8.39, 8.5};
        const hsize_t three[1] = {3};
        Handle space(H5Screate_simple(1, three, nullptr), H5Sclose);
        Handle energy(
            H5Dcreate2(file, "/entry/data/energy", H5T_IEEE_F64LE, space.get(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
            H5Dclose);
        H5Dwrite(energy.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, energies);
        // With keV in the units attribute, 8.3 reads as 8300 eV under EnergyUnit::FromFile.
        Hdf5Handle::writeStringAttribute(energy.get(), "units", "keV");
        addDataset(file, "/entry/data/y", {4}, H5T_IEEE_F64LE, 0, "um");
        addDataset(file, "/entry/data/x", {5}, H5T_IEEE_F64LE, 0, "um");
    });
    ImageStack stack;
    QString error;
    QVERIFY2(Hdf5Stack::recognise(path, EnergyUnit::FromFile, stack, &error), qPrintable(error));
    // The signal attribute, not a fixed path, leads recognise to this dataset.
    QCOMPARE(stack.data, QString("/entry/data/absorbance"));
    QCOMPARE(stack.nx, 5);
    QCOMPARE(stack.ny, 4);
    QCOMPARE(stack.energies, QVector<double>({8.3 * 1000, 8.39 * 1000, 8.5 * 1000}));
    QCOMPARE(stack.xAxis.unit, QString("um"));
    // The user's choice of unit wins over the attribute.
    QVERIFY(Hdf5Stack::recognise(path, EnergyUnit::ElectronVolt, stack, &error));
    QCOMPARE(stack.energies.first(), 8.3);
    QVector<StackRow> rows;
    QVERIFY2(ImageStacks::readFrames(stack, {2}, rows, &error), qPrintable(error));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].data->absorbance(4, 3), 7.0); // uint16 read as double, no flat field

    QVector<Hdf5Stack::Node> nodes;
    QVERIFY(Hdf5Stack::listTree(path, nodes, &error));
    QStringList listed;
    // Groups get a trailing slash and datasets their type, so the root's path "/" becomes "//".
    for (const Hdf5Stack::Node &node : nodes)
        listed << node.path + (node.isGroup ? "/" : " " + node.type);
    // y is written before x but listed after it, so each group's members come out in name order.
    QCOMPARE(listed, QStringList({"//", "/entry/", "/entry/data/", "/entry/data/absorbance uint16",
                                  "/entry/data/energy float64", "/entry/data/x float64", "/entry/data/y float64"}));
    // nodes[3] is the signal; its shape is given in dataset order.
    QCOMPARE(nodes[3].shape, QVector<qint64>({3, 4, 5}));
}

// More energies than rows: the frames nearest the panel's energies, or spread evenly.
void TestImageStack::chosenFramesAndEnergies()
{
    // Each asked energy takes the nearest frame: 8312 takes 8310 (frame 1) and 8329 takes 8330.
    // Energies outside the range take the end frame nearer to them.
    QCOMPARE(ImageStacks::nearestFrames({8300, 8310, 8320, 8330}, {8312, 8329, 8000, 9000}),
             QVector<int>({1, 3, 0, 3}));
    QCOMPARE(ImageStacks::nearestFrames({}, {8300}), QVector<int>());
    // Eight frames spread over 100 are k * 99 / 7 rounded; for k = 4 that is 56.57, which rounds
    // to 57.
    QCOMPARE(ImageStacks::spreadFrames(100, 8), QVector<int>({0, 14, 28, 42, 57, 71, 85, 99}));
    // When fewer frames exist than are asked for, all of them are taken.
    QCOMPARE(ImageStacks::spreadFrames(3, 8), QVector<int>({0, 1, 2}));
    // Asking for 20 rows gives kMaxRows frames.
    QCOMPARE(ImageStacks::spreadFrames(100, 20).size(), ImageStacks::kMaxRows);

    const QString list = dir.filePath("energies.txt");
    QFile file(list);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("# energies\n8.313\n\n8.381\n");
    file.close();
    QVector<double> energies;
    QString error;
    QVERIFY(ImageStacks::readEnergyList(list, EnergyUnit::KiloElectronVolt, energies, &error));
    QCOMPARE(energies, QVector<double>({8.313 * 1000, 8.381 * 1000}));
    QVERIFY(file.open(QIODevice::Append));
    file.write("8.39 keV\n");
    file.close();
    QVERIFY(!ImageStacks::readEnergyList(list, EnergyUnit::KiloElectronVolt, energies, &error));
    QCOMPARE(error, QString("energies.txt: line 5: expected an energy, found \"8.39 keV\""));
    // A refused list leaves energies as the earlier read left them.
    QCOMPARE(energies.size(), 2);

    // A multi-page stack with more pages than rows, read at chosen pages.
    SyntheticData s = sample(SyntheticData::Columns::Absorbance);
    s.energies = SyntheticData::defaultEnergies(8);
    QVector<MapExport::FloatPlane> pages;
    for (int row = 0; row < 8; ++row) {
        A2DData image;
        s.fillImage(row, image);
        // Each page holds one row's absorbances as floats, named by its energy.
        MapExport::FloatPlane plane{QString::number(s.energies[row]), {}};
        for (int k = 0; k < image.pixels.size(); ++k)
            plane.values.push_back(float(image.absorbanceAt(k)));
        pages.append(plane);
    }
    const QString tif = dir.filePath("pages.tif");
    QVERIFY(MapExport::writeTiff(tif, s.nx, s.ny, pages, 0.5, "um", &error));
    ImageStack stack;
    QVERIFY2(TiffStack::openPages(tif, s.energies, stack, &error), qPrintable(error));
    QVector<StackRow> rows;
    // With eight default energies, 8490 picks frame 7 and 8390 picks frame 2, read in that order.
    QVERIFY2(ImageStacks::readFrames(stack, ImageStacks::nearestFrames(stack.energies, {8490, 8390}), rows, &error),
             qPrintable(error));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].frame, 7);
    QCOMPARE(rows[0].energy, 8490.0);
    QCOMPARE(rows[1].data->plane32, QVector<float>(pages[2].values.begin(), pages[2].values.end()));
    QCOMPARE(rows[1].data->yAxis.step, 0.5); // 1 / (2 pixels per um)
    QCOMPARE(rows[1].data->yAxis.unit, QString("um"));
    // Frame 8 is one past the last of frames 0 to 7.
    QVERIFY(!ImageStacks::readFrames(stack, {0, 8}, rows, &error));
    QCOMPARE(error, QString("pages.tif: there is no image 8 among the 8"));
    QCOMPARE(rows.size(), 2); // kept as they were
}

// A stack chosen in the browser: one 2-D image per energy group, one shared flat field and
// dark image, the energies given by the user.
void TestImageStack::oneDatasetPerEnergy()
{
    const QString path = Hdf5Files::make(dir.filePath("groups.h5"), [](hid_t file) {
        // The frames are int32 and float32, the flat uint16, and the dark uint8 with a leading
        // axis of 1. All are read against the one flat and dark.
        addDataset(file, "/e8313/image", {2, 3}, H5T_STD_I32LE, 110);
        addDataset(file, "/e8390/image", {2, 3}, H5T_IEEE_F32LE, 60);
        addDataset(file, "/flat", {2, 3}, H5T_STD_U16LE, 1010);
        addDataset(file, "/dark", {1, 2, 3}, H5T_STD_U8LE, 10);
    });
    Hdf5Stack::Choice choice;
    choice.frameDatasets = QStringList{"/e8313/image", "/e8390/image"};
    choice.flat = "/flat";
    choice.dark = "/dark";
    choice.energyValues = {8313, 8390};
    ImageStack stack;
    QVector<StackRow> rows;
    QString error;
    QVERIFY2(Hdf5Stack::open(path, choice, stack, &error) && ImageStacks::readFrames(stack, {1, 0}, rows, &error),
             qPrintable(error));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].energy, 8390.0);
    // Absorbance here is ln((flat - dark) / (image - dark)): (1010 - 10) / (60 - 10) = 1000 / 50
    // for frame 1, read first, and 1000 / 100 for frame 0.
    QCOMPARE(rows[0].data->absorbance(2, 1), std::log(1000.0 / 50.0));
    QCOMPARE(rows[1].data->absorbance(0, 0), std::log(1000.0 / 100.0));

    // One energy for two frame datasets is refused at open.
    choice.energyValues = {8313};
    QVERIFY(!Hdf5Stack::open(path, choice, stack, &error));
    QCOMPARE(error, QString("groups.h5: 1 energies given for 2 images"));
}

void TestImageStack::hdf5ResultReadsBack()
{
    const int nx = 3, ny = 2;
    QVector<MapPoint> points;
    for (int k = 0; k < nx * ny; ++k)
        points.append(MapPoint{0.005 * (k % nx), 0.01 * (k / nx), 0.25 * k, k == 4 ? std::nan("") : 0.5 + k});
    // The note holds non-ASCII text, to check that the job attribute comes back as the same UTF-8.
    const QString job = "{\"method\": \"exact\", \"note\": \"価数\"}";
    const QString path = dir.filePath("result.h5");
    QString error;
    QVERIFY2(MapExport::writeHdf5(path, nx, ny, points, 2, 3, "mm", "mm", job, MapExport::Precision::Float64, &error),
             qPrintable(error));

    Handle file(H5Fopen(QFile::encodeName(path).constData(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    QVERIFY(file);
    Handle root(H5Oopen(file.get(), "/", H5P_DEFAULT), H5Oclose);
    auto rootText = [&](const char *name) {
        Handle attribute(H5Aopen(root.get(), name, H5P_DEFAULT), H5Aclose);
        Handle type(H5Aget_type(attribute.get()), H5Tclose);
        // A variable-length string attribute: H5Aread allocates text, and H5free_memory releases
        // it.
        char *text = nullptr;
        if (H5Aread(attribute.get(), type.get(), &text) < 0)
            return QString("(unreadable)");
        const QString value = QString::fromUtf8(text);
        H5free_memory(text);
        return value;
    };
    QCOMPARE(rootText("job"), job);
    QCOMPARE(rootText("orientation"), QString(MapExport::kRowOrientation));

    auto read = [&](const char *name) {
        Handle dataset(H5Dopen2(file.get(), name, H5P_DEFAULT), H5Dclose);
        Handle space(H5Dget_space(dataset.get()), H5Sclose);
        hsize_t dims[2] = {0, 0};
        const int rank = H5Sget_simple_extent_dims(space.get(), dims, nullptr);
        Handle create(H5Dget_create_plist(dataset.get()), H5Pclose);
        // The maps must be stored chunked with at least one filter.
        const bool chunkedGzip = H5Pget_layout(create.get()) == H5D_CHUNKED && H5Pget_nfilters(create.get()) >= 1;
        std::vector<double> values(rank == 2 ? size_t(dims[0] * dims[1]) : size_t(dims[0]));
        H5Dread(dataset.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data());
        // Width is -1 for a one-dimensional dataset, whose length is then returned as the height.
        return std::make_tuple(rank == 2 ? int(dims[1]) : -1, int(dims[0]), chunkedGzip, values);
    };
    for (const char *name : {"valence", "a", "t_over_ts", "mask"}) {
        const auto [w, h, chunked, values] = read(name);
        QCOMPARE(w, nx);
        QCOMPARE(h, ny);
        QVERIFY(chunked);
        for (int k = 0; k < nx * ny; ++k) {
            const MapPoint &p = points[k];
            // valence is 2a + 3(1 - a) for v1 = 2 and v2 = 3, so pixel 5, with a = 1.25, gives
            // 1.75. mask is 0 only where t is NaN.
            const double expected = QByteArray(name) == "valence" ? 2 * p.a + 3 * (1 - p.a)
                                    : QByteArray(name) == "a"     ? p.a
                                    : QByteArray(name) == "mask"  ? (std::isnan(p.t) ? 0 : 1)
                                                                  : p.t;
            // NaN never equals itself, so a NaN expected value is matched separately.
            QVERIFY(values[size_t(k)] == expected || (std::isnan(expected) && std::isnan(values[size_t(k)])));
        }
    }
    // x and y hold the distinct positions: 3 columns 0.005 apart and 2 rows 0.01 apart.
    QCOMPARE(std::get<3>(read("x")), std::vector<double>({0, 0.005, 0.01}));
    QCOMPARE(std::get<3>(read("y")), std::vector<double>({0, 0.01}));
}

void TestImageStack::tiffResultReadsBack()
{
    const int nx = 4, ny = 3;
    // Two points for a 4 x 3 map; the other ten pixels have no point.
    const QVector<MapPoint> points = {{0, 0, 0.5, 1}, {0, 0, 0.25, 0.75}};
    // Four float pages come out, valence, a, t_over_ts and mask, in that order.
    const QVector<MapExport::FloatPlane> planes = MapExport::planes(nx, ny, points, 2, 3);
    const QString path = dir.filePath("map.tif");
    QString error;
    QVERIFY2(MapExport::writeTiff(path, nx, ny, planes, 0.004, "mm", &error), qPrintable(error));
    QCOMPARE(TiffStack::pageCount(path), 4);
    for (int page = 0; page < 4; ++page) {
        QVector<float> values;
        int w = 0, h = 0;
        ImageAxis x, y;
        QVERIFY(TiffStack::readPage(path, page, nullptr, &values, w, h, &x, &y, &error));
        QCOMPARE(values, QVector<float>(planes[page].values.begin(), planes[page].values.end()));
        QCOMPARE(w, nx);
        QCOMPARE(h, ny);
        QCOMPARE(float(x.step), 0.004f); // the tag is a rational of floats
        QCOMPARE(y.unit, QString("mm"));
    }
    // Point 1 has a = 0.25, so its valence is 2 * 0.25 + 3 * (1 - 0.25) = 2.75.
    QCOMPARE(planes[0].values[1], 2 * 0.25f + 3 * 0.75f);
    QCOMPARE(planes[3].values[5], 1.0f); // beyond the points: zeros, which are numbers

    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    QVERIFY(tif);
    QStringList names;
    // Page names are read from every directory in turn, then reading goes back to the first for
    // the ImageJ description.
    do {
        char *name = nullptr;
        TIFFGetField(tif, TIFFTAG_PAGENAME, &name);
        names << QString::fromUtf8(name);
    } while (TIFFReadDirectory(tif));
    TIFFSetDirectory(tif, 0);
    char *description = nullptr;
    TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &description);
    const QString imagej = QString::fromUtf8(description);
    TIFFClose(tif);
    QCOMPARE(names, QStringList({"valence", "a", "t_over_ts", "mask"}));
    QVERIFY(imagej.startsWith("ImageJ="));
    QVERIFY(imagej.contains("\nimages=4\n"));
    QVERIFY(imagej.contains("\nunit=mm\n"));
    QVERIFY(imagej.contains(QString("\norientation=") + MapExport::kRowOrientation + "\n"));
}

// A map made with counting noise adds its sigma maps to both files; one without keeps
// them as they were, byte for byte.
void TestImageStack::sigmaMapsInTheResults()
{
    MapPictureData map;
    map.nx = 3;
    map.ny = 2;
    for (int k = 0; k < 6; ++k)
        map.points.append(MapPoint{double(k % 3), double(k / 3), 0.1 * k, 0.8});
    map.v1 = 2;
    map.v2 = 3.5;
    // Pixel 4's sigma is not known; pixel 5 lies beyond the planes' values.
    map.sigmaA = {0.01, 0.02, 0.03, 0.04, std::nan("")};
    map.sigmaT = {0.1, 0.2, 0.3, 0.4, 0.5};
    // Sigma of valence is (v2 - v1) = 1.5 times sigmaA where that is known. It is NaN for pixel 4,
    // whose sigmaA is NaN, and for pixel 5, past the end of sigmaA.
    auto sigmaValence = [&](int k) { return k < 4 ? 1.5 * map.sigmaA[k] : std::nan(""); };
    // sigmaT has 5 values, so pixel 5 has none and is NaN.
    auto sigmaT = [&](int k) { return k < 5 ? map.sigmaT[k] : std::nan(""); };
    auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };

    const QString path = dir.filePath("sigma.h5");
    QString error;
    const QByteArray h5 =
        MapExport::hdf5Bytes(path, map, "mm", "mm", "{}", "1.0", MapExport::Precision::Float64, &error);
    QVERIFY2(MapExport::putFile(path, h5, &error), qPrintable(error));
    Handle file(H5Fopen(QFile::encodeName(path).constData(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    QVERIFY(file);
    auto read = [&](const char *name) {
        Handle dataset(H5Dopen2(file.get(), name, H5P_DEFAULT), H5Dclose);
        // The buffer starts at -1 and is emptied on any failure, so a missing dataset fails the
        // size check.
        std::vector<double> values(6, -1);
        if (!dataset || H5Dread(dataset.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) < 0)
            values.clear();
        return values;
    };
    const std::vector<double> sv = read("sigma_valence"), st = read("sigma_t_over_ts");
    QCOMPARE(int(sv.size()), 6);
    QCOMPARE(int(st.size()), 6);
    for (int k = 0; k < 6; ++k) {
        QVERIFY2(same(sv[size_t(k)], sigmaValence(k)), qPrintable(QString::number(k)));
        QVERIFY2(same(st[size_t(k)], sigmaT(k)), qPrintable(QString::number(k)));
    }
    // Pixel 2 has a = 0.1 * 2.
    QCOMPARE(read("a")[2], 0.1 * 2);

    const QString tif = dir.filePath("sigma.tif");
    QVERIFY2(MapExport::writeTiff(tif, map.nx, map.ny, MapExport::planes(map), 0, QString(), &error),
             qPrintable(error));
    // The two sigma pages follow the four plain ones.
    QCOMPARE(TiffStack::pageCount(tif), 6);
    QStringList names;
    TIFF *t = TIFFOpen(QFile::encodeName(tif).constData(), "r");
    QVERIFY(t);
    do {
        char *name = nullptr;
        TIFFGetField(t, TIFFTAG_PAGENAME, &name);
        names << QString::fromUtf8(name);
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    QCOMPARE(names, QStringList({"valence", "a", "t_over_ts", "mask", "sigma_valence", "sigma_t_over_ts"}));
    for (int page : {4, 5}) {
        QVector<float> values;
        int w = 0, h = 0;
        QVERIFY(TiffStack::readPage(tif, page, nullptr, &values, w, h, nullptr, nullptr, &error));
        for (int k = 0; k < 6; ++k)
            QVERIFY(same(values[k], float(page == 4 ? sigmaValence(k) : sigmaT(k))));
    }

    // Without sigma: the files of the plain form.
    map.sigmaA.clear();
    map.sigmaT.clear();
    // With the sigma vectors cleared, the MapPictureData overloads must give the same bytes as the
    // plain ones.
    QCOMPARE(MapExport::hdf5Bytes(path, map, "mm", "mm", "{}", "1.0", MapExport::Precision::Float32),
             MapExport::hdf5Bytes(path, map.nx, map.ny, map.points, map.v1, map.v2, "mm", "mm", "{}", "1.0",
                                  MapExport::Precision::Float32));
    QCOMPARE(
        MapExport::tiffBytes(map.nx, map.ny, MapExport::planes(map), 0.5, "mm"),
        MapExport::tiffBytes(map.nx, map.ny, MapExport::planes(map.nx, map.ny, map.points, map.v1, map.v2), 0.5, "mm"));
}

void TestImageStack::badInputIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("text as HDF5") << "text.h5"
                                  << "text.h5: is not an HDF5 file";
    // A truncated file's message depends on how far the reader gets, so only the file name is
    // checked.
    QTest::newRow("truncated HDF5") << "truncated.h5"
                                    << "truncated.h5: ";
    QTest::newRow("2-D data") << "rank.h5"
                              << "rank.h5: /exchange/data: has 2 dimensions; an image stack has 3 (energy, y, x)";
    QTest::newRow("strings") << "type.h5"
                             << "type.h5: /exchange/data: holds string values, not numbers";
    QTest::newRow("flat of another size")
        << "flat.h5"
        << "flat.h5: /exchange/data_white: holds images of 5 x 4 pixels; the stack's are 4 x 4";
    QTest::newRow("no energies") << "noenergy.h5"
                                 << "noenergy.h5: /exchange/data: no energies beside it (/exchange/energy)";
    QTest::newRow("energies without unit")
        << "nounit.h5"
        << "nounit.h5: /exchange/energy: has no \"units\" attribute: choose eV or keV";
    QTest::newRow("too few energies") << "fewenergies.h5"
                                      << "fewenergies.h5: /exchange/energy: holds 2 energies for 3 images";
    QTest::newRow("text as TIFF") << "text.tif"
                                  << "text.tif: is not a TIFF file, or a damaged one";
    QTest::newRow("truncated TIFF") << "truncated.tif"
                                    << "truncated.tif: ";
    // A 3 x 2 flat against a 2 x 2 sample, with energies given, so the size mismatch is what
    // refuses.
    QTest::newRow("TIFF pair of two sizes") << "pair"
                                            << "flat.tif: holds 3 x 2 pixels; sample.tif holds 2 x 2";
    // Same sizes but no energies, so the missing energies are what refuses.
    QTest::newRow("TIFF pair without energies") << "pairnoenergy"
                                                << "sample.tif: no energies for the images";
}

void TestImageStack::badInputIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const QString path = dir.filePath(kind);
    const QString ok = dir.filePath("ok.h5");
    SyntheticData s = sample(SyntheticData::Columns::Intensities);
    s.nx = s.ny = 4;
    QVERIFY(s.writeHdf5Stack(ok));
    // Writes an HDF5 file at path through the given filler.
    auto stackFile = [&](auto &&fill) { Hdf5Files::make(path, [&](hid_t file) { fill(file); }); };
    if (kind.startsWith("text")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# not an image stack\n1 2 3 4\n");
    } else if (kind == "truncated.h5" || kind == "truncated.tif") {
        QByteArray bytes;
        if (kind.endsWith("h5")) {
            QFile file(ok);
            QVERIFY(file.open(QIODevice::ReadOnly));
            bytes = file.readAll();
        } else {
            bytes = MapExport::tiffBytes(4, 4, MapExport::planes(4, 4, {}, 2, 3), 1, "mm");
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first half of a sound HDF5 stack or of a TIFF map.
        file.write(bytes.left(bytes.size() / 2));
    } else if (kind == "rank.h5") {
        stackFile([](hid_t f) {
            addDataset(f, "/exchange/data", {4, 4});
            addDataset(f, "/exchange/energy", {4}, H5T_IEEE_F64LE, 8000, "eV");
        });
    } else if (kind == "type.h5") {
        stackFile([](hid_t f) {
            Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
            // An 8-byte fixed string type, so the values are text, not numbers.
            H5Tset_size(type.get(), 8);
            addDataset(f, "/exchange/data", {3, 4, 4}, type.get());
            addDataset(f, "/exchange/energy", {3}, H5T_IEEE_F64LE, 8000, "eV");
        });
    } else if (kind == "flat.h5") {
        stackFile([](hid_t f) {
            addDataset(f, "/exchange/data", {3, 4, 4});
            addDataset(f, "/exchange/data_white", {3, 4, 5});
            addDataset(f, "/exchange/energy", {3}, H5T_IEEE_F64LE, 8000, "eV");
        });
    } else if (kind == "noenergy.h5") {
        stackFile([](hid_t f) { addDataset(f, "/exchange/data", {3, 4, 4}); });
    } else if (kind == "nounit.h5") {
        stackFile([](hid_t f) {
            addDataset(f, "/exchange/data", {3, 4, 4});
            addDataset(f, "/exchange/energy", {3}, H5T_IEEE_F64LE, 8000);
        });
    } else if (kind == "fewenergies.h5") {
        stackFile([](hid_t f) {
            addDataset(f, "/exchange/data", {3, 4, 4}, H5T_STD_I32LE);
            addDataset(f, "/exchange/energy", {2}, H5T_IEEE_F64LE, 8000, "eV");
        });
    }

    // What an earlier load left: a refusal keeps it.
    const QVector<StackRow> earlier{StackRow{0, 8390, std::make_shared<A2DData>()}};
    QVector<StackRow> rows = earlier;
    ImageStack stack;
    QString error;
    bool read = false;
    if (kind.endsWith(".h5")) {
        read = Hdf5Stack::recognise(path, EnergyUnit::FromFile, stack, &error) &&
               ImageStacks::readFrames(stack, allFrames(stack), rows, &error);
    } else if (kind.endsWith(".tif")) {
        read = TiffStack::openPages(path, {8000}, stack, &error) &&
               ImageStacks::readFrames(stack, allFrames(stack), rows, &error);
    } else {
        const QString sampleTif = dir.filePath("sample.tif"), flatTif = dir.filePath("flat.tif");
        // TIFF pairs are refused at openPairs, so readFrames is never reached for them.
        QVERIFY(MapExport::putFile(sampleTif, MapExport::tiffBytes64(2, 2, std::vector<double>(4, 1.0), 1, "mm")));
        const int flatWidth = kind == "pair" ? 3 : 2;
        QVERIFY(MapExport::putFile(
            flatTif, MapExport::tiffBytes64(flatWidth, 2, std::vector<double>(2 * flatWidth, 2.0), 1, "mm")));
        read = TiffStack::openPairs({sampleTif}, {flatTif}, {},
                                    kind == "pair" ? QVector<double>{8000} : QVector<double>{}, stack, &error);
    }
    QVERIFY(!read);
    QVERIFY2(error.startsWith(message), qPrintable(error));
    QCOMPARE(rows.size(), 1);
    // Comparing the pointer, not the contents, shows that rows was not refilled.
    QCOMPARE(rows[0].data, earlier[0].data);
}

void TestImageStack::emptyEnergyListIsRefused()
{
    const QString list = dir.filePath("empty.txt");
    QFile file(list);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("# nothing\n");
    file.close();
    // energies starts non-empty, to show that a refused list leaves it unchanged.
    QVector<double> energies{1};
    QString error;
    QVERIFY(!ImageStacks::readEnergyList(list, EnergyUnit::FromFile, energies, &error));
    QCOMPARE(error, QString("empty.txt: holds no energies"));
    QCOMPARE(energies, QVector<double>{1});
}

// With the Japanese catalogue loaded, a refusal comes in Japanese, its numbers in place and
// the file and dataset names as they are.
void TestImageStack::refusalsInTheUsersLanguage()
{
    QTranslator japanese;
    // Loaded from the resources; the guard removes the translator even when a check returns early.
    QVERIFY(japanese.load(":zendrel_ja_JP"));
    QCoreApplication::installTranslator(&japanese);
    const auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&japanese); });

    const QString h5 = Hdf5Files::make(dir.filePath("japanese.h5"), [](hid_t f) {
        addDataset(f, "/exchange/data", {3, 4, 4});
        addDataset(f, "/exchange/energy", {2}, H5T_IEEE_F64LE, 8000, "eV");
    });
    ImageStack stack;
    QString error;
    QVERIFY(!Hdf5Stack::recognise(h5, EnergyUnit::FromFile, stack, &error));
    // The numbers 3 and 2 are placed into the Japanese sentence, while the file and dataset names
    // stay as they are.
    QCOMPARE(error, QString::fromUtf8("japanese.h5: /exchange/energy: 3 枚の画像に対しエネルギーが 2 個です"));

    // One sample and no flats is refused by the count mismatch.
    QVERIFY(!TiffStack::openPairs({dir.filePath("sample.tif")}, {}, {}, {8000}, stack, &error));
    QCOMPARE(error, QString::fromUtf8("sample.tif: 試料画像が 1 枚、フラットフィールド画像が 0 枚です"));

    QFile list(dir.filePath("japanese.txt"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("8313\n8.39 keV\n");
    list.close();
    QVector<double> energies;
    QVERIFY(!ImageStacks::readEnergyList(list.fileName(), EnergyUnit::FromFile, energies, &error));
    QCOMPARE(error, QString::fromUtf8("japanese.txt: 2 行目: エネルギーが必要ですが \"8.39 keV\" でした"));
}

QTEST_GUILESS_MAIN(TestImageStack)
#include "tst_imagestack.moc"
