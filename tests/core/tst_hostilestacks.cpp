// Image stacks made to mislead: HDF5 files whose datasets reach into other files (external
// storage, external links, virtual datasets), claim more than the file holds, or carry
// compressed chunks that inflate to another size, and TIFF tiles that only claim memory.
// Each is refused, naming the file and the dataset, before anything else is read.
#include <QTemporaryDir>
#include <QtTest>

#include <tiffio.h>
#include <zlib.h>

#include <sys/stat.h>

#include <cmath>
#include <limits>

#include "batchjob.h"
#include "hdf5files.h"
#include "hdf5handle.h"
#include "hdf5stack.h"
#include "imagestack.h"
#include "syntheticdata.h"
#include "tiffstack.h"

using Hdf5Files::addDataset;
using Hdf5Handle::Handle;

namespace {

// kSide sets both the chunk shape in deflatedStack and the size of the one sound chunk in
// wholeChunksStillRead: 32 * 32 * 8 bytes.
constexpr hsize_t kSide = 32; // a chunk of one 32 x 32 float64 image: 8192 bytes

// Writes count energies, 8300, 8310 and so on, in eV. Stacks with other frame counts pass their
// own count, so the energy check is never what refuses them.
void energies(hid_t f, hsize_t count = 3)
{
    std::vector<double> values;
    for (hsize_t i = 0; i < count; ++i)
        values.push_back(8300 + 10.0 * double(i));
    addDataset(f, "/exchange/energy", {count}, H5T_IEEE_F64LE, 0, "eV", values);
}

// A deflated stack of three images whose first chunk is replaced by the given raw bytes.
void deflatedStack(hid_t f, const QByteArray &firstChunk)
{
    // Three frames, each a chunk of one 32 x 32 image, deflated at level 4. addDataset stores the
    // stack's 0.5 values with these filters before chunk 0 is overwritten.
    Handle create(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    const hsize_t chunk[3] = {1, kSide, kSide};
    H5Pset_chunk(create.get(), 3, chunk);
    H5Pset_deflate(create.get(), 4);
    addDataset(f, "/exchange/data", {3, kSide, kSide}, H5T_IEEE_F64LE, 0.5, nullptr, {}, create.get());
    Handle dataset(H5Dopen2(f, "/exchange/data", H5P_DEFAULT), H5Dclose);
    const hsize_t offset[3] = {0, 0, 0};
    // H5Dwrite_chunk stores the bytes as they are, past the filters. A filter mask of 0 marks
    // every filter as applied, so reading chunk 0 must inflate exactly these bytes.
    H5Dwrite_chunk(dataset.get(), H5P_DEFAULT, 0, offset, size_t(firstChunk.size()), firstChunk.constData());
    energies(f);
}

// zlib's stream of count bytes of 0.5 (as float64 values: the stack's own values).
QByteArray deflated(size_t bytes)
{
    // bytes / 8 doubles of 0.5, so the stream inflates to exactly bytes bytes. 8192 fills one
    // chunk, 4000 falls short, and 1 << 22 = 4194304 is 512 chunks' worth.
    std::vector<double> values(bytes / sizeof(double), 0.5);
    // compressBound gives room for the worst case; compress sets length to the stream's real size,
    // and out is cut to that size.
    uLongf length = compressBound(uLong(bytes));
    QByteArray out(int(length), '\0');
    compress(reinterpret_cast<Bytef *>(out.data()), &length, reinterpret_cast<const Bytef *>(values.data()),
             uLong(bytes));
    out.resize(int(length));
    return out;
}

} // namespace

class TestHostileStacks : public QObject
{
    Q_OBJECT

private slots:
    // All rows and tests share this directory, so names such as other.h5 and raw.bin are rewritten
    // in place.
    void initTestCase() { QVERIFY(dir.isValid()); }
    void hdf5StacksAreRefused_data();
    void hdf5StacksAreRefused();
    void wholeChunksStillRead();
    void oversizedTilesAreRefused();
    void nearestFrameFarAwayIsRefused();
    void externalFilesTheJobNames_data();
    void externalFilesTheJobNames();

private:
    QTemporaryDir dir;
};

void TestHostileStacks::hdf5StacksAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    // Each message is the start of the refusal after "<kind>.h5: ", and it names the dataset.
    QTest::newRow("external storage") << "external"
                                      << "/exchange/data: keeps its values in other files";
    QTest::newRow("external link") << "link"
                                   << "/exchange/data: is a link into another file";
    // A FIFO as the link target must get the same refusal as a plain link, since opening a FIFO
    // for reading blocks while nothing writes to it.
    QTest::newRow("external link to a FIFO") << "fifolink"
                                             << "/exchange/data: is a link into another file";
    QTest::newRow("virtual dataset") << "virtual"
                                     << "/exchange/data: is a virtual dataset";
    // 8 chunks, each one 5792 x 5792 float64 image of 268378112 bytes, none of them stored.
    QTest::newRow("no chunk stored") << "nochunks"
                                     << "/exchange/data: has 0 of its 8 chunks stored";
    // A contiguous 4 x 16 x 16 dataset: 1024 values with no storage ever written for them.
    QTest::newRow("contiguous never written") << "unwritten"
                                              << "/exchange/data: claims 1024 values that the file";
    // Beside a sound data set, the flat field alone claims 10^9 frames of 4 x 4, with none of
    // their chunks stored.
    QTest::newRow("flat field of 10^9 images") << "hugeflat"
                                               << "/exchange/data_white: has 0 of its 1000000000 chunks stored";
    // The first chunk inflates to 4000 bytes, or to 4194304 bytes, instead of the chunk's 8192.
    QTest::newRow("chunk inflating short") << "short"
                                           << "/exchange/data: a compressed chunk does not inflate";
    QTest::newRow("chunk inflating long") << "bomb"
                                          << "/exchange/data: a compressed chunk does not inflate";
    QTest::newRow("x axis of NaN") << "nanaxis"
                                   << "/x: holds a position that is not a number";
}

void TestHostileStacks::hdf5StacksAreRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const QString path = dir.filePath(kind + ".h5");
    // other.h5 holds a sound 3 x 4 x 4 stack and is made again for each row.
    const QByteArray other = QFile::encodeName(dir.filePath("other.h5"));
    // A good stack in another file, for links and virtual datasets to point into.
    Hdf5Files::make(dir.filePath("other.h5"), [](hid_t f) { addDataset(f, "/exchange/data", {3, 4, 4}); });
    Hdf5Files::make(path, [&](hid_t f) {
        if (kind == "external") {
            QFile raw(dir.filePath("raw.bin"));
            QVERIFY(raw.open(QIODevice::WriteOnly));
            raw.write(QByteArray(3 * 4 * 4 * 8, '\1'));
            raw.close();
            Handle create(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
            // The dataset keeps its values in raw.bin, starting at offset 0 and 3 * 4 * 4 * 8 =
            // 384 bytes long.
            H5Pset_external(create.get(), QFile::encodeName(raw.fileName()).constData(), 0, 3 * 4 * 4 * 8);
            Handle links(H5Pcreate(H5P_LINK_CREATE), H5Pclose);
            // Lets H5Dcreate2 make /exchange on the way to /exchange/data.
            H5Pset_create_intermediate_group(links.get(), 1);
            const hsize_t dims[3] = {3, 4, 4};
            Handle space(H5Screate_simple(3, dims, nullptr), H5Sclose);
            Handle d(
                H5Dcreate2(f, "/exchange/data", H5T_IEEE_F64LE, space.get(), links.get(), create.get(), H5P_DEFAULT),
                H5Dclose);
            QVERIFY(d);
            energies(f);
        } else if (kind == "link" || kind == "fifolink") {
            QByteArray target = other;
            if (kind == "fifolink") {
                target = QFile::encodeName(dir.filePath("fifo.h5"));
                QCOMPARE(mkfifo(target.constData(), 0600), 0);
            }
            // The external link is created with default link properties, so /exchange must exist
            // first.
            H5Gcreate2(f, "/exchange", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
            H5Lcreate_external(target.constData(), "/exchange/data", f, "/exchange/data", H5P_DEFAULT, H5P_DEFAULT);
            energies(f);
        } else if (kind == "virtual") {
            const hsize_t dims[3] = {3, 4, 4};
            Handle space(H5Screate_simple(3, dims, nullptr), H5Sclose);
            Handle create(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
            // The whole 3 x 4 x 4 space maps onto the same space of /exchange/data in other.h5.
            H5Pset_virtual(create.get(), space.get(), other.constData(), "/exchange/data", space.get());
            Handle links(H5Pcreate(H5P_LINK_CREATE), H5Pclose);
            H5Pset_create_intermediate_group(links.get(), 1);
            Handle d(
                H5Dcreate2(f, "/exchange/data", H5T_IEEE_F64LE, space.get(), links.get(), create.get(), H5P_DEFAULT),
                H5Dclose);
            QVERIFY(d);
            energies(f);
        } else if (kind == "nochunks" || kind == "unwritten" || kind == "hugeflat") {
            // Only the datasets' descriptions: the values are never written.
            Handle links(H5Pcreate(H5P_LINK_CREATE), H5Pclose);
            H5Pset_create_intermediate_group(links.get(), 1);
            // Creates a dataset with a shape and optional chunking, but writes none of its values.
            auto describe = [&](const char *name, QVector<hsize_t> dims, QVector<hsize_t> chunk) {
                Handle create(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
                if (!chunk.isEmpty())
                    H5Pset_chunk(create.get(), chunk.size(), chunk.constData());
                Handle space(H5Screate_simple(dims.size(), dims.constData(), nullptr), H5Sclose);
                Handle d(H5Dcreate2(f, name, H5T_IEEE_F64LE, space.get(), links.get(), create.get(), H5P_DEFAULT),
                         H5Dclose);
                QVERIFY(d);
            };
            if (kind == "nochunks") {
                describe("/exchange/data", {8, 5792, 5792}, {1, 5792, 5792});
                energies(f, 8);
            } else if (kind == "unwritten") {
                describe("/exchange/data", {4, 16, 16}, {});
                energies(f, 4);
            } else {
                addDataset(f, "/exchange/data", {3, 4, 4});
                describe("/exchange/data_white", {1000000000, 4, 4}, {1, 4, 4});
                energies(f);
            }
        } else if (kind == "short") {
            deflatedStack(f, deflated(4000));
        } else if (kind == "bomb") {
            deflatedStack(f, deflated(size_t(1) << 22));
        } else if (kind == "nanaxis") {
            addDataset(f, "/exchange/data", {3, 4, 4});
            energies(f);
            addDataset(f, "/x", {4}, H5T_IEEE_F64LE, std::numeric_limits<double>::quiet_NaN(), "mm");
        }
    });

    ImageStack stack;
    QVector<StackRow> rows;
    QString error;
    bool read = false;
    // Only this row names the x axis, so it goes through open with a Choice. Every other row goes
    // through recognise and then readFrames of spread frames, and may be refused at either step.
    if (kind == "nanaxis") {
        Hdf5Stack::Choice choice;
        choice.data = "/exchange/data";
        choice.energyDataset = "/exchange/energy";
        choice.xDataset = "/x";
        read = Hdf5Stack::open(path, choice, stack, &error);
    } else {
        read = Hdf5Stack::recognise(path, EnergyUnit::FromFile, stack, &error) &&
               ImageStacks::readFrames(stack, ImageStacks::spreadFrames(stack.frames), rows, &error);
    }
    QVERIFY(!read);
    // The refusal must start with the file name and the expected message, and rows must stay empty
    // whichever step refused.
    QVERIFY2(error.startsWith(kind + ".h5: " + message), qPrintable(error));
    QVERIFY(rows.isEmpty());
}

// The checks leave a sound deflated stack alone, on the fast path and the library's.
void TestHostileStacks::wholeChunksStillRead()
{
    const QString path = dir.filePath("whole.h5");
    // The one replaced chunk is a sound 8192-byte stream, so all three frames read: frame 0
    // through that chunk, frames 1 and 2 through the chunks addDataset stored.
    Hdf5Files::make(path, [](hid_t f) { deflatedStack(f, deflated(kSide * kSide * sizeof(double))); });
    ImageStack stack;
    QVector<StackRow> rows;
    QString error;
    QVERIFY2(Hdf5Stack::recognise(path, EnergyUnit::FromFile, stack, &error) &&
                 ImageStacks::readFrames(stack, {0, 1, 2}, rows, &error),
             qPrintable(error));
    QCOMPARE(rows.size(), 3);
    for (const StackRow &row : rows)
        QCOMPARE(row.data->plane.value(int(kSide * kSide) - 1), 0.5);
}

// A 32 x 32 image in tiles of 16384 x 16384 claims 2 GB per tile: refused before any is taken.
void TestHostileStacks::oversizedTilesAreRefused()
{
    const QString path = dir.filePath("tiles.tif");
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    QVERIFY(tif);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 32);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 32);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 64);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    // Each tile is 16384 * 16384 float64 values, or 2147483648 bytes, while only 64 raw bytes are
    // written for tile 0.
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16384);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 16384);
    const char bytes[64] = {};
    QVERIFY(TIFFWriteRawTile(tif, 0, const_cast<char *>(bytes), sizeof(bytes)) > 0);
    TIFFWriteDirectory(tif);
    TIFFClose(tif);

    ImageStack stack;
    QVector<StackRow> rows;
    QString error;
    // openPages accepts the file from its tags alone; the refusal comes from readFrames and counts
    // pages from 1.
    QVERIFY(TiffStack::openPages(path, {8300}, stack, &error));
    QVERIFY(!ImageStacks::readFrames(stack, {0}, rows, &error));
    QVERIFY2(error.startsWith("tiles.tif: page 1 cannot be read"), qPrintable(error));
}

// A frame chosen by "nearest" farther than the tolerance from the energy asked is no frame
// of that energy.
void TestHostileStacks::nearestFrameFarAwayIsRefused()
{
    SyntheticData s;
    s.nx = s.ny = 4;
    const QString path = dir.filePath("six.h5");
    QVERIFY(s.writeHdf5Stack(path));
    // within follows from far < 9000. The energy the tolerance above 8313 is expected to open.
    // 16000 is expected to be refused with a message naming the second entry of nearest.
    for (const double far : {8313.0 + BatchJob::kNearestTolerance, 16000.0}) {
        const QByteArray text = "{\"format\": 1, \"stack\": {\"file\": \"six.h5\", \"nearest\": [8313, " +
                                QByteArray::number(far) + "]}, \"run\": {\"map\": true}}";
        BatchJob job;
        BatchJob::Failure failure;
        QVERIFY2(BatchJob::parse(text, dir.path(), job, failure), qPrintable(failure.text()));
        ImageStack stack;
        QVector<int> frames;
        const bool within = far < 9000;
        QCOMPARE(job.openStack(stack, frames, failure), within);
        if (!within)
            QVERIFY2(failure.text().contains("stack.nearest[1]") && failure.text().contains("more than 10 eV away"),
                     qPrintable(failure.text()));
    }
}

// A job may name other files its HDF5 stack reads through external storage or an external
// link; only those, and only regular files, are read.
void TestHostileStacks::externalFilesTheJobNames_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("outcome"); // the refusal's start after the file name, or "read"
    // With raw.bin named, the read through external storage goes ahead.
    QTest::newRow("storage named") << "storage"
                                   << "raw.bin"
                                   << "read";
    QTest::newRow("storage, no file named")
        << "storage" << QString() << "/exchange/data: keeps its values in other files";
    // Naming a file other than the one the storage uses does not let the storage be read.
    QTest::newRow("storage, another file named") << "storage"
                                                 << "linked.h5"
                                                 << "/exchange/data: keeps its values in other files";
    // The short row's storage has no size limit and a 3 x 4 x 8 space: 96 values, or 768 bytes,
    // while raw.bin holds 384.
    QTest::newRow("storage beyond the file named") << "short"
                                                   << "raw.bin"
                                                   << "/exchange/data: claims 96 values that its files do not hold";
    QTest::newRow("link named") << "link"
                                << "linked.h5"
                                << "read";
    QTest::newRow("link, no file named") << "link" << QString() << "/exchange/data: is a link into another file";
    // pipe.h5 is a FIFO, so naming it is not enough: only regular files are read.
    QTest::newRow("link to a FIFO named") << "fifo"
                                          << "pipe.h5"
                                          << "/exchange/data: is a link into another file";
}

void TestHostileStacks::externalFilesTheJobNames()
{
    QFETCH(QString, kind);
    QFETCH(QString, named);
    QFETCH(QString, outcome);
    QFile raw(dir.filePath("raw.bin"));
    QVERIFY(raw.open(QIODevice::WriteOnly));
    // 48 doubles of 0.25, rewritten for every row. linked.h5 holds 0.75, so the first pixel tells
    // which file was read.
    const std::vector<double> quarter(3 * 4 * 4, 0.25);
    raw.write(reinterpret_cast<const char *>(quarter.data()), qint64(quarter.size() * sizeof(double)));
    raw.close();
    Hdf5Files::make(dir.filePath("linked.h5"), [](hid_t f) {
        addDataset(f, "/exchange/data", {3, 4, 4}, H5T_IEEE_F64LE, 0.75);
    });
    // mkfifo fails on an existing name, and the FIFO stays in the shared directory after the first
    // row makes it.
    if (!QFileInfo::exists(dir.filePath("pipe.h5")))
        QCOMPARE(mkfifo(QFile::encodeName(dir.filePath("pipe.h5")).constData(), 0600), 0);
    Hdf5Files::make(dir.filePath("ext.h5"), [&](hid_t f) {
        Handle links(H5Pcreate(H5P_LINK_CREATE), H5Pclose);
        H5Pset_create_intermediate_group(links.get(), 1);
        if (kind == "storage" || kind == "short") {
            Handle create(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
            H5Pset_external(create.get(), QFile::encodeName(raw.fileName()).constData(), 0,
                            kind == "short" ? H5F_UNLIMITED : 3 * 4 * 4 * 8);
            const hsize_t dims[3] = {3, 4, 4}, moreDims[3] = {3, 4, 8};
            Handle space(H5Screate_simple(3, kind == "short" ? moreDims : dims, nullptr), H5Sclose);
            Handle d(
                H5Dcreate2(f, "/exchange/data", H5T_IEEE_F64LE, space.get(), links.get(), create.get(), H5P_DEFAULT),
                H5Dclose);
            QVERIFY(d);
        } else {
            H5Gcreate2(f, "/exchange", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
            // The target is given by file name alone, the same name the job lists.
            H5Lcreate_external(kind == "link" ? "linked.h5" : "pipe.h5", "/exchange/data", f, "/exchange/data",
                               H5P_DEFAULT, H5P_DEFAULT);
        }
        energies(f);
    });

    QByteArray text = R"({"format": 1, "stack": {"file": "ext.h5")";
    if (!named.isEmpty())
        text += R"(, "externalFiles": [")" + named.toUtf8() + R"("])";
    text += R"(}, "run": {"map": true}})";
    BatchJob job;
    BatchJob::Failure failure;
    QVERIFY2(BatchJob::parse(text, dir.path(), job, failure), qPrintable(failure.text()));
    ImageStack stack;
    QVector<int> frames;
    QVector<StackRow> rows;
    QString error;
    // openStack reports through failure and readFrames through error. Either may refuse, so the
    // failure text is copied into error when opening fails.
    const bool opened = job.openStack(stack, frames, failure);
    const bool read = opened && ImageStacks::readFrames(stack, frames, rows, &error);
    if (!opened)
        error = failure.text();
    if (outcome == "read") {
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(rows.first().data->plane.first(), kind == "link" ? 0.75 : 0.25);
    } else {
        QVERIFY(!read);
        // contains rather than startsWith: only the part from the file name on is fixed.
        QVERIFY2(error.contains("ext.h5: " + outcome), qPrintable(error));
    }
}

QTEST_GUILESS_MAIN(TestHostileStacks)
#include "tst_hostilestacks.moc"
