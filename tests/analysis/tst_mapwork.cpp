// The map, a click and Write on the worker thread, seen from the window: the event loop keeps
// running while a map runs, Cancel leaves the map, results and messages as they were,
// requests that pile up during a map end in one map of the last inputs, and a cancelled or
// interrupted write leaves no file changed or half written.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <memory>

#include "aepoint.h"
#include "afileselect.h"
#include "analysis.h"
#include "axafsfileselect.h"
#include "body.h"
#include "fourps.h"
#include "imagestack.h"
#include "mapfile.h"
#include "mappanel.h"
#include "mapview.h"
#include "marklines.h"
#include "markline.h"
#include "syntheticdata.h"
#include "textline.h"

namespace {

bool samePoints(const QVector<MapPoint> &a, const QVector<MapPoint> &b)
{
    return a.size() == b.size() && std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(MapPoint)) == 0;
}

// What a click shows, for comparing before and after.
struct Shown
{
    QVector<MapPoint> points;
    QString point, fit, messages;
    int mapNx = 0;

    explicit Shown(const FourPs &p)
        : points(p.mapPoints), point(p.CalcRes->text()), fit(p.LCFRes->text()), messages(p.Message->toPlainText()),
          mapNx(p.session().mapNx())
    {
    }
    bool operator==(const Shown &o) const
    {
        return samePoints(points, o.points) && point == o.point && fit == o.fit && messages == o.messages &&
               mapNx == o.mapNx;
    }
};

QStringList lines(const QString &text)
{
    return text.split('\n', Qt::SkipEmptyParts);
}

} // namespace

class TestMapWork : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void windowAnswersWhileAMapRuns();
    void cancelKeepsTheMap();
    void requestsDuringAMapEndInTheLast();
    void pictureFollowsTheVRowImage();
    void pictureFollowsTheChoiceOfNow();
    void recomputationsReuseTheirMemory();
    void stackRowsAreSharedNotCopied();
    void cancelledWriteChangesNoFile();
    void closingDuringAWrite();

private:
    // Runs action as soon as the panel begins to write.
    void onWriting(const std::function<void()> &action);
    QStringList leftInDir() const { return QDir(dir->path()).entryList(QDir::Files | QDir::Hidden); }

    std::unique_ptr<Body> body;
    FourPs *panel = nullptr;
    std::unique_ptr<QTemporaryDir> dir; // fresh for each test
};

// The example's spectra, and six rows of 512 x 512 pixels filled in memory: a map that takes
// a noticeable time, but not a test's worth.
void TestMapWork::init()
{
    dir = std::make_unique<QTemporaryDir>();
    body = std::make_unique<Body>();
    body->show();
    panel = body->panel;
    SyntheticData sample;
    sample.nx = sample.ny = 512;
    const QDir examples(QDir(ZENDREL_SOURCE_DIR).filePath("examples"));
    const QStringList names = sample.fileNames();
    AXafsFileSelect *const selects[] = {panel->RefFile1, panel->RefFile2, panel->TargetFile, panel->BlankFile};
    for (int i = 0; i < 4; ++i)
        static_cast<AFileSelect *>(selects[i])->newFile(examples.filePath(names[i]));
    for (int row = 0; row < 6; ++row) {
        AEPoint *p = panel->ePoints[row];
        sample.fillImage(row, *p);
        p->loaded = true;
        p->UseCB->setChecked(true);
        p->TRatCB->setChecked(row != sample.vRow);
    }
    panel->waitForWork();
    panel->Message->clear();
}

void TestMapWork::cleanup()
{
    body.reset();
}

void TestMapWork::onWriting(const std::function<void()> &action)
{
    connect(panel, &FourPs::workStarted, this, [action](WorkProgress *work) {
        connect(work, &WorkProgress::progressed, work, [action](int, int, const QString &what) {
            if (what.startsWith("Writing"))
                action();
        });
    });
}

void TestMapWork::windowAnswersWhileAMapRuns()
{
    // A timer on the window's thread fires during the map only if the map leaves the event
    // loop free.
    int ticksWhileMapping = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] { ticksWhileMapping += panel->working() ? 1 : 0; });
    timer.start(1);
    QTest::mouseClick(panel->CalcMapB, Qt::LeftButton);
    QVERIFY(panel->working());
    QVERIFY(body->cancelWorkButton->isVisible());
    QCOMPARE(body->workLabel->text(), QString("Mapping 512 x 512"));
    QTRY_VERIFY_WITH_TIMEOUT(!panel->working(), 60000);
    QVERIFY(ticksWhileMapping > 0);
    QVERIFY(!body->cancelWorkButton->isVisible());
    QCOMPARE(panel->session().mapNx(), 512);
    QVERIFY(samePoints(panel->mapPoints, Analysis(panel->inputs()).map().points));
}

void TestMapWork::cancelKeepsTheMap()
{
    QVERIFY(QMetaObject::invokeMethod(panel, "calcBoth"));
    panel->waitForWork();
    QCOMPARE(panel->mapPoints.size(), 512 * 512);
    const Shown before(*panel);

    // A new energy for a background row, cancelled while its map runs; a request made
    // meanwhile goes with it.
    QLineEdit *energy = panel->ePoints[0]->Energy;
    energy->setText("8320");
    energy->setModified(true);
    emit energy->editingFinished();
    QVERIFY(panel->working());
    QVERIFY(QMetaObject::invokeMethod(panel, "calcBoth"));
    QTest::mouseClick(body->cancelWorkButton, Qt::LeftButton);
    panel->waitForWork();
    QVERIFY(!panel->working());
    QVERIFY(Shown(*panel) == before);
    QVERIFY(!body->cancelWorkButton->isVisible());

    // Not cancelled, the same change does alter the map.
    QVERIFY(QMetaObject::invokeMethod(panel, "calcBoth"));
    panel->waitForWork();
    QVERIFY(!samePoints(panel->mapPoints, before.points));
}

void TestMapWork::requestsDuringAMapEndInTheLast()
{
    // A marker dragged and let go several times while the first map runs.
    MarkLines *markers = panel->displays->dispABase(Displays::DispMuts)->DispA->markers;
    AEPoint *dragged = panel->ePoints[0];
    int line = -1;
    for (int i = 0; i < markers->lines.size(); ++i)
        if (markers->lines.at(i)->edit == dragged->Energy)
            line = i;
    QVERIFY(line >= 0);
    for (double e : {8310.0, 8316.5, 8311.25, 8314.0}) {
        markers->selected = line;
        dragged->Energy->setText(QString::number(e));
        emit markers->moving();
        emit markers->newPos();
        markers->selected = -1;
    }
    panel->waitForWork();

    // Exactly what a fresh calculation at the last position gives, shown once.
    const Analysis fresh(panel->inputs());
    QCOMPARE(fresh.inputs().rows[0].energy, 8314.0);
    const MapResult map = fresh.map();
    const PointResult point = fresh.pointMethod();
    const LcfResult fit = fresh.lcf();
    QVERIFY(samePoints(panel->mapPoints, map.points));
    QCOMPARE(panel->CalcRes->text(), point.text);
    QCOMPARE(panel->LCFRes->text(), fit.text);
    QCOMPARE(lines(panel->Message->toPlainText()), map.messages + point.messages + fit.messages);
}

// The picture's absorbance, worked out on the worker, is taken over from the last map only
// while the V row holds the same image.
void TestMapWork::pictureFollowsTheVRowImage()
{
    const MapView *view = panel->displays->mapPanel()->view();
    AEPoint *vRow = panel->ePoints[2];
    for (int round = 0; round < 3; ++round) {
        if (round == 2) {
            SyntheticData other;
            other.nx = other.ny = 512;
            other.slope = 0;
            other.fillImage(2, *vRow);
        }
        QVERIFY(QMetaObject::invokeMethod(panel, "calcMap"));
        panel->waitForWork();
        QCOMPARE(view->map().absorbance, MapPictureData::absorbanceOf(*vRow, 512, 512));
    }
}

// The picture is built on the worker with the map panel's choice as the map began: the same
// picture as the panel builds itself, and the choice of now when it changed meanwhile.
void TestMapWork::pictureFollowsTheChoiceOfNow()
{
    MapPanel *mapPanel = panel->displays->mapPanel();
    const MapView *view = mapPanel->view();
    const auto builtHere = [&] {
        MapPanel here;
        here.setChoice(mapPanel->choice());
        here.setValenceHistogramRange(TextLine::number(panel->HgAFrom->text()), TextLine::number(panel->HgATo->text()));
        here.setMap(view->map());
        return here.view()->image();
    };
    QVERIFY(QMetaObject::invokeMethod(panel, "calcMap"));
    QVERIFY(panel->working());
    mapPanel->quantityBox()->setCurrentIndex(int(MapQuantity::Absorbance));
    emit mapPanel->quantityBox()->activated(int(MapQuantity::Absorbance));
    panel->waitForWork();
    QCOMPARE(view->settings().quantity, MapQuantity::Absorbance);
    QCOMPARE(view->image(), builtHere());

    mapPanel->thresholdEdit()->setText("0.7");
    emit mapPanel->thresholdEdit()->editingFinished();
    panel->ePoints[0]->Energy->setText("8320");
    QVERIFY(QMetaObject::invokeMethod(panel, "calcMap"));
    panel->waitForWork();
    QCOMPARE(view->settings().mask.minThickness, 0.7);
    QCOMPARE(view->image(), builtHere());
}

// Two maps' memory and two pictures' in all, the one shown and the one computed into,
// swapped at every map: the second had while the first is looked at.
void TestMapWork::recomputationsReuseTheirMemory()
{
    const MapView *view = panel->displays->mapPanel()->view();
    QVector<const void *> points, pictures;
    for (int round = 0; round < 4; ++round) {
        QVERIFY(QMetaObject::invokeMethod(panel, "calcMap"));
        panel->waitForWork();
        points.append(panel->mapPoints.constData());
        pictures.append(view->image().constBits());
    }
    QVERIFY(points[1] != points[2]);
    QCOMPARE(points[3], points[1]);
    QVERIFY(pictures[1] != pictures[2]);
    QCOMPARE(pictures[3], pictures[1]);
    QVERIFY(samePoints(panel->mapPoints, Analysis(panel->inputs()).map().points));
}

// A click's inputs share the planes of rows from an image stack, as they share the records
// of 2-D files: four-megabyte planes are not copied at every click, nor is the V row's
// absorbance worked out anew.
void TestMapWork::stackRowsAreSharedNotCopied()
{
    for (int row = 0; row < 6; ++row) {
        auto plane = std::make_shared<A2DData>();
        plane->nx = plane->ny = 512;
        plane->plane32.resize(512 * 512);
        for (int k = 0; k < plane->plane32.size(); ++k)
            plane->plane32[k] = float(panel->ePoints[row]->absorbanceAt(k));
        plane->xAxis = plane->yAxis = ImageAxis{0, 0.001, "mm"};
        panel->ePoints[row]->setStackRow(StackRow{row, panel->ePoints[row]->Energy->text().toDouble(), plane},
                                         QString("stack.h5 [%1]").arg(row + 1));
        QCOMPARE(panel->ePoints[row]->plane32.constData(), plane->plane32.constData());
    }
    const AnalysisInputs in = panel->inputs();
    for (int row = 0; row < 6; ++row)
        QCOMPARE(in.rows[row].image->plane32.constData(), panel->ePoints[row]->plane32.constData());

    const MapView *view = panel->displays->mapPanel()->view();
    QVERIFY(QMetaObject::invokeMethod(panel, "calcMap"));
    panel->waitForWork();
    const double *absorbance = view->map().absorbance.constData();
    QVERIFY(QMetaObject::invokeMethod(panel, "calcMap"));
    panel->waitForWork();
    QCOMPARE(view->map().absorbance.constData(), absorbance);
    QVERIFY(samePoints(panel->mapPoints, Analysis(panel->inputs()).map().points));
}

void TestMapWork::cancelledWriteChangesNoFile()
{
    panel->SaveFSelect->FileName->setText(dir->filePath("map.dat"));
    onWriting([this] { body->cancelWorkButton->click(); });
    QTest::mouseClick(panel->WriteB, Qt::LeftButton);
    panel->waitForWork();
    QCOMPARE(leftInDir(), QStringList());
    QVERIFY(lines(panel->Message->toPlainText()).contains("Cancelled: nothing was written."));
    QVERIFY(!body->cancelWorkButton->isVisible());

    // Not cancelled, the same write puts the three files in place.
    disconnect(panel, &FourPs::workStarted, this, nullptr);
    QTest::mouseClick(panel->WriteB, Qt::LeftButton);
    panel->waitForWork();
    QCOMPARE(leftInDir(), (QStringList{"map.dat", "map_HGAlpha.dat", "map_HGThick.dat"}));
}

void TestMapWork::closingDuringAWrite()
{
    const QString path = dir->filePath("closed.dat");
    panel->SaveFSelect->FileName->setText(path);
    MapResult written;
    onWriting([this, &written] {
        written = panel->map();
        QTimer::singleShot(0, this, [this] { body.reset(); });
    });
    QTest::mouseClick(panel->WriteB, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!body, 60000);
    // Either the whole set, complete, or nothing; never a temporary file.
    const QStringList left = leftInDir();
    if (!left.isEmpty()) {
        QCOMPARE(left, (QStringList{"closed.dat", "closed_HGAlpha.dat", "closed_HGThick.dat"}));
        QFile map(path);
        QVERIFY(map.open(QIODevice::ReadOnly));
        QCOMPARE(map.readAll(), MapFile::format(written.header, written.nx, written.ny, written.points,
                                                written.valence1, written.valence2));
    }
}

QTEST_MAIN(TestMapWork)
#include "tst_mapwork.moc"
