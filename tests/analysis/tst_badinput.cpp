// What the panel does with inputs and surroundings that are not what they should be: image
// headers beyond any memory, truncated images, values that are not finite, histogram
// settings out of range, and result files that cannot be written.
#include <QtTest>

#include <algorithm>

#include <QMessageBox>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <csignal>
#include <cstring>
#include <unistd.h>

#include "aepoint.h"
#include "afileselect.h"
#include "axafsfileselect.h"
#include "fourps.h"
#include "histgram.h"
#include "samplefiles.h"

namespace {

// A smooth edge: a pre-edge slope, a step at 8350 eV and a post-edge slope.
using SampleFiles::edgeSpectrum;

QString lastMessage(const FourPs &panel)
{
    const QStringList lines = panel.Message->toPlainText().split('\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last();
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool sameBits(const MapPoint &a, const MapPoint &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

int countedPixels(const Histgram &h)
{
    int n = h.below + h.above;
    for (int c : h.bins)
        n += c;
    return n;
}

// Answers every message box with OK while alive (the overwrite warning of the result files).
class MessageBoxAnswerer
{
public:
    MessageBoxAnswerer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Ok)->click();
        });
        m_timer.start(5);
    }

private:
    QTimer m_timer;
};

// Limits the size of every file this process writes, as a full disk does, while alive.
// The signal a write beyond the limit raises is ignored, so the write fails with EFBIG.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool active() const { return m_active; }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

} // namespace

class TestBadInput : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void axisCountsBeyondMemory_data();
    void axisCountsBeyondMemory();
    void truncatedImageMapsAsDesigned();
    void nonFiniteValuesAreKept_data();
    void nonFiniteValuesAreKept();
    void writeFailureKeepsEarlierFiles_data();
    void writeFailureKeepsEarlierFiles();
    void deviceIsWrittenInPlace();

private:
    void loadSpectra();
    QString image(const QString &name, int nx, int ny, const std::function<double(int, int)> &absorbance);
    void loadRow(int row, const QString &path);
    // Rows 1 to 3 used with images of nx x ny (V. Point on row 3), row 4 unused.
    void threePointMap(int nx, int ny);

    QScopedPointer<QTemporaryDir> dir;
    FourPs *panel = nullptr;
};

void TestBadInput::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    panel = new FourPs;
}

void TestBadInput::cleanup()
{
    delete panel;
    panel = nullptr;
}

void TestBadInput::loadSpectra()
{
    const QString ref1 = dir->filePath("ref1.dat"), ref2 = dir->filePath("ref2.dat");
    QVERIFY(SampleFiles::writeSpectrum(ref1, [](double e) { return edgeSpectrum(e, 1.0, 0); }));
    QVERIFY(SampleFiles::writeSpectrum(ref2, [](double e) { return edgeSpectrum(e, 1.0, 4); }));
    // Chosen as the user does: the selector shows the file, loads it and tells the panel.
    static_cast<AFileSelect *>(panel->RefFile1)->newFile(ref1);
    panel->waitForWork();
    static_cast<AFileSelect *>(panel->RefFile2)->newFile(ref2);
    panel->waitForWork();
}

QString TestBadInput::image(const QString &name, int nx, int ny, const std::function<double(int, int)> &absorbance)
{
    const QString path = dir->filePath(name);
    if (!SampleFiles::writeImage(path, nx, ny, absorbance))
        return QString();
    return path;
}

void TestBadInput::loadRow(int row, const QString &path)
{
    panel->ePoints[row]->FileSelect->newFile(path);
    panel->waitForWork();
}

void TestBadInput::threePointMap(int nx, int ny)
{
    loadSpectra();
    for (int i = 0; i < 3; ++i)
        loadRow(i, image(QString("row%1.dat").arg(i), nx, ny,
                         [i](int ix, int iy) { return 0.3 * (i + 1) + 0.01 * ix + 0.002 * iy; }));
    panel->ePoints[3]->UseCB->setChecked(false);
    for (int i = 0; i < 3; ++i)
        QVERIFY(panel->ePoints[i]->loaded);
}

void TestBadInput::axisCountsBeyondMemory_data()
{
    QTest::addColumn<QByteArray>("countX");
    QTest::addColumn<QByteArray>("countY");
    QTest::addColumn<QString>("message");

    const QString tooLarge = "The 2D data of %1 x %2 pixels are too large to map.";
    QTest::newRow("100000 x 100000") << QByteArray("100000") << QByteArray("100000")
                                     << tooLarge.arg(100000).arg(100000);
    QTest::newRow("2^31 - 1 squared") << QByteArray("2147483647") << QByteArray("2147483647")
                                      << tooLarge.arg(2147483647).arg(2147483647);
    // Counts beyond int are kept as the largest int, never wrapped to a small or negative one.
    QTest::newRow("2^31") << QByteArray("2147483648") << QByteArray("2") << tooLarge.arg(2147483647).arg(2);
    QTest::newRow("2^32 + 1") << QByteArray("4294967297") << QByteArray("3") << tooLarge.arg(2147483647).arg(3);
    QTest::newRow("twenty digits") << QByteArray("3") << QByteArray("99999999999999999999")
                                   << tooLarge.arg(3).arg(2147483647);
    QTest::newRow("one row of 2^25 + 1") << QByteArray("33554433") << QByteArray("1") << tooLarge.arg(33554433).arg(1);
    QTest::newRow("product 2^32 in ints")
        << QByteArray("65536") << QByteArray("65536") << tooLarge.arg(65536).arg(65536);
    // A negative count is no image: the row does not load, and the map asks for the V row's image.
    const QString noImage = "Load a 2-D image in the row with V.Point ticked (row 3) before calculating the map.";
    QTest::newRow("negative") << QByteArray("-5") << QByteArray("3") << noImage;
    QTest::newRow("below -2^31") << QByteArray("4") << QByteArray("-99999999999999999999") << noImage;
}

void TestBadInput::axisCountsBeyondMemory()
{
    QFETCH(QByteArray, countX);
    QFETCH(QByteArray, countY);
    QFETCH(QString, message);

    threePointMap(3, 2);
    QTest::mouseClick(panel->CalcMapB, Qt::LeftButton);
    panel->waitForWork();
    QCOMPARE(panel->mapPoints.size(), 6);

    // The V row's file claims an image far beyond memory, with two records.
    const QString huge = dir->filePath("huge.dat");
    QVERIFY(
        writeBytes(huge, "# AXIS 0 X mm 0 1 " + countX + "\n# AXIS 1 Y mm 0 1 " + countY + "\n1 1 0.5 0\n2 1 0.6 0\n"));
    loadRow(2, huge);
    QTest::mouseClick(panel->CalcMapB, Qt::LeftButton);
    panel->waitForWork();
    QCOMPARE(lastMessage(*panel), message);
    // Refused: no map is shown, not even the earlier one.
    QCOMPARE(panel->session().mapNx(), 0);
    QCOMPARE(panel->session().mapNy(), 0);
    QVERIFY(panel->mapPoints.isEmpty());
}

void TestBadInput::truncatedImageMapsAsDesigned()
{
    // A V row whose file was cut in its fourth record maps in full; the pixels beyond the
    // last record read absorbance -1 and position (0, 0) ...
    threePointMap(4, 3);
    const QByteArray header = "# AXIS 0 X mm 0 1 4\n# AXIS 1 Y mm 0 1 3\n";
    const QByteArray records = "0 0 0.9 0\n1 0 0.91 0\n2 0 0.92 0\n3 0 0.9";
    QVERIFY(writeBytes(dir->filePath("cut.dat"), header + records));
    loadRow(2, dir->filePath("cut.dat"));
    QVERIFY(panel->ePoints[2]->loaded);
    QCOMPARE(panel->ePoints[2]->pixels.size(), 4); // the cut line still has three numbers
    QTest::mouseClick(panel->CalcMapB, Qt::LeftButton);
    panel->waitForWork();
    QCOMPARE(panel->mapPoints.size(), 12);
    const QVector<MapPoint> truncated = panel->mapPoints;

    // ... exactly as a complete file whose missing records hold absorbance -1 at (0, 0).
    QByteArray complete = header + records + " 1\n";
    for (int k = 4; k < 12; ++k)
        complete += "0 0 -1 0\n";
    QVERIFY(writeBytes(dir->filePath("complete.dat"), complete));
    loadRow(2, dir->filePath("complete.dat"));
    QTest::mouseClick(panel->CalcMapB, Qt::LeftButton);
    panel->waitForWork();
    QCOMPARE(panel->mapPoints.size(), 12);
    for (int k = 0; k < 12; ++k)
        QVERIFY2(sameBits(panel->mapPoints[k], truncated[k]), qPrintable(QString::number(k)));
}

void TestBadInput::nonFiniteValuesAreKept_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("boxes");
    QTest::addColumn<int>("binCount");

    QTest::newRow("form defaults") << "1.5"
                                   << "3.5"
                                   << "41" << 41;
    QTest::newRow("boxes not a number") << "1.5"
                                        << "3.5"
                                        << "nan" << 0;
    QTest::newRow("boxes infinite") << "1.5"
                                    << "3.5"
                                    << "inf" << 1000000;
    QTest::newRow("boxes 1e12") << "1.5"
                                << "3.5"
                                << "1e12" << 1000000;
    QTest::newRow("boxes negative") << "1.5"
                                    << "3.5"
                                    << "-3" << 0;
    QTest::newRow("boxes fractional") << "1.5"
                                      << "3.5"
                                      << "2.9" << 2;
    QTest::newRow("from not a number") << "nan"
                                       << "3.5"
                                       << "41" << 41;
    QTest::newRow("infinite range") << "-inf"
                                    << "inf"
                                    << "41" << 41;
    QTest::newRow("huge range") << "-1e308"
                                << "1e308"
                                << "41" << 41;
    QTest::newRow("empty range") << "2"
                                 << "2"
                                 << "41" << 41;
}

void TestBadInput::nonFiniteValuesAreKept()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, boxes);
    QFETCH(int, binCount);

    // Pixels of the V row that are not finite, huge or tiny.
    threePointMap(4, 2);
    const QVector<double> odd = {qQNaN(), qInf(), -qInf(), 1e308, -1e308, 5e-324, 0.9, 0.61};
    loadRow(2, image("odd.dat", 4, 2, [&odd](int ix, int iy) { return odd[iy * 4 + ix]; }));
    panel->HgAFrom->setText(from);
    panel->HgATo->setText(to);
    panel->HgABoxes->setText(boxes);
    panel->waitForWork();
    panel->Message->clear();
    QTest::mouseClick(panel->CalcMapB, Qt::LeftButton);
    panel->waitForWork();

    QCOMPARE(panel->mapPoints.size(), 8);
    QVERIFY(std::isnan(panel->mapPoints[0].a));
    QVERIFY(std::isinf(panel->mapPoints[1].a));
    QVERIFY(std::isfinite(panel->mapPoints[7].a));
    // Every pixel is counted once in each histogram, in a bin, below or above.
    QCOMPARE(panel->histA->binCount, binCount);
    QCOMPARE(panel->histA->bins.size(), binCount);
    QCOMPARE(panel->histT->binCount, 41);
    QCOMPARE(countedPixels(*panel->histA), 8);
    QCOMPARE(countedPixels(*panel->histT), 8);

    // Drawing every window with these results (the plots, where shown) stays within bounds.
    panel->ShowDAB->click();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() || w == panel)
            QVERIFY(!w->grab().isNull());
    }

    // The result files show the values as they are (a million-bin histogram file is
    // left out: it takes long under the sanitizers and shows nothing new).
    if (binCount > 1000)
        return;
    MessageBoxAnswerer answerer;
    const QString out = dir->filePath("odd-map.dat");
    panel->SaveFSelect->newFile(out);
    panel->waitForWork();
    QTest::mouseClick(panel->WriteB, Qt::LeftButton);
    panel->waitForWork();
    const QList<QByteArray> lines = contents(out).split('\n');
    QCOMPARE(lines.size(), panel->map().header.size() + 1 + 2 * 5 + 1);
    const int first = panel->map().header.size() + 1;
    QVERIFY2(lines[first].contains("nan"), lines[first]);
    QVERIFY2(lines[first + 1].contains("inf"), lines[first + 1]);
    QCOMPARE(contents(Histgram::fileName(out, "HGAlpha")).count('\n'), binCount + 2);
}

void TestBadInput::writeFailureKeepsEarlierFiles_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("failingFile"); // the one "Can't open the file" names

    QTest::newRow("disk full in the map file") << "map limit"
                                               << "map.dat";
    QTest::newRow("disk full in a histogram file") << "histogram limit"
                                                   << "map_HGAlpha.dat";
    QTest::newRow("folder read-only") << "read-only"
                                      << "map.dat";
    QTest::newRow("folder is a file") << "folder is a file"
                                      << "map.dat";
}

void TestBadInput::writeFailureKeepsEarlierFiles()
{
    QFETCH(QString, failure);
    QFETCH(QString, failingFile);

    threePointMap(8, 8);
    MessageBoxAnswerer answerer;
    const QString out = dir->filePath("map.dat");
    panel->SaveFSelect->newFile(out);
    panel->waitForWork();
    QTest::mouseClick(panel->WriteB, Qt::LeftButton);
    panel->waitForWork();
    const QStringList names = {"map.dat", "map_HGAlpha.dat", "map_HGThick.dat"};
    QMap<QString, QByteArray> earlier;
    for (const QString &name : names) {
        earlier[name] = contents(dir->filePath(name));
        QVERIFY(!earlier[name].isEmpty());
    }

    // The next results differ from the earlier ones in every file. The map file is about
    // 3.7 kB, a histogram file 1.5 kB, or 14 kB with 400 bins: each limit stops one kind.
    panel->ePoints[0]->Mut1->setText("0.05");
    if (failure == "histogram limit") {
        panel->HgABoxes->setText("400");
        panel->HgTBoxes->setText("400");
    }
    QString target = out;
    if (failure == "read-only") {
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders");
        QVERIFY(QFile::setPermissions(dir->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    } else if (failure == "folder is a file") {
        target = dir->filePath("map.dat/map.dat");
    }
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (failure == "map limit")
            limit.reset(new FileSizeLimit(2000));
        else if (failure == "histogram limit")
            limit.reset(new FileSizeLimit(8000));
        if (limit)
            QVERIFY(limit->active());
        panel->waitForWork();
        panel->Message->clear();
        panel->SaveFSelect->FileName->setText(target);
        QTest::mouseClick(panel->WriteB, Qt::LeftButton);
        panel->waitForWork();
    }
    QFile::setPermissions(dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const QString failing = target == out ? dir->filePath(failingFile) : target;
    const QStringList messages = panel->Message->toPlainText().split('\n', Qt::SkipEmptyParts);
    // "Can't write the file [path]: reason", the reason being the system's.
    const QString cannot = QString("Can't write the file [%1]: ").arg(failing);
    QVERIFY2(std::any_of(messages.begin(), messages.end(), [&](const QString &m) { return m.startsWith(cannot); }),
             qPrintable(messages.join(" | ")));
    // The file that failed is the earlier one, whole; no half-written file is left beside it.
    if (target == out)
        QCOMPARE(contents(failing), earlier[failingFile]);
    for (const QString &name : names) {
        if (failure != "map limit" && failure != "histogram limit")
            QCOMPARE(contents(dir->filePath(name)), earlier[name]);
    }
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files).filter("map").size(), 3);
}

void TestBadInput::deviceIsWrittenInPlace()
{
    // Result files that are devices are written into, never renamed over: a full device
    // reports the failure, and both stay devices. (A link to a device is refused, as
    // every link is: result files are never written through one.)
    threePointMap(2, 2);
    const QByteArray fullNode = QFile::encodeName(dir->filePath("map.dat"));
    const QByteArray nullNode = QFile::encodeName(dir->filePath("map_HGAlpha.dat"));
    if (mknod(nullNode.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        mknod(fullNode.constData(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        QSKIP("no permission to make device nodes here");

    MessageBoxAnswerer answerer;
    panel->SaveFSelect->newFile(dir->filePath("map.dat"));
    panel->waitForWork();
    panel->Message->clear();
    QTest::mouseClick(panel->WriteB, Qt::LeftButton);
    panel->waitForWork();
    // The fixture's pixels are no mixture of the references: the map's flag count comes first.
    const QStringList lines = panel->Message->toPlainText().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.mid(lines.size() - 1),
             QStringList{QString("Can't write the file [%1]: No space left on device").arg(dir->filePath("map.dat"))});
    QVERIFY(lines.size() == 1 || lines.first().startsWith("Map flags: "));
    for (const QByteArray &node : {nullNode, fullNode}) {
        struct stat st
        {
        };
        QCOMPARE(lstat(node.constData(), &st), 0);
        QVERIFY(S_ISCHR(st.st_mode));
    }
    // The set is written whole or not at all: the regular file of the set is not created.
    QVERIFY(!QFileInfo::exists(dir->filePath("map_HGThick.dat")));
}

QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
