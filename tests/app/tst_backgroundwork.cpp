// Work on a worker thread seen from the window: the event loop keeps running while the
// multiple 2-D selector's files are read, the status bar says what is being read, Cancel
// leaves the rows as they were, and closing the window during a read is safe.
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <cstring>

#include "aepoint.h"
#include "afileselect.h"
#include "body.h"
#include "fourps.h"
#include "samplefiles.h"

using SampleFiles::writeImage;

namespace {

// What a row shows and holds, for comparing before and after.
struct RowState
{
    QString file, energy;
    int nx = 0, ny = 0;
    bool loaded = false;
    QVector<A2DPixel> pixels;

    explicit RowState(const AEPoint &row)
        : file(row.FileSelect->FileName->text()), energy(row.Energy->text()), nx(row.nx), ny(row.ny),
          loaded(row.loaded), pixels(row.pixels)
    {
    }
    bool operator==(const RowState &o) const
    {
        return file == o.file && energy == o.energy && nx == o.nx && ny == o.ny && loaded == o.loaded &&
               pixels.size() == o.pixels.size() &&
               std::memcmp(pixels.constData(), o.pixels.constData(), size_t(pixels.size()) * sizeof(A2DPixel)) == 0;
    }
};

QVector<RowState> rowStates(const FourPs &panel)
{
    QVector<RowState> states;
    for (const AEPoint *row : panel.ePoints)
        states.append(RowState(*row));
    return states;
}

} // namespace

class TestBackgroundWork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowAnswersWhileFilesAreRead();
    void cancelKeepsTheRows();
    void rowFilesAreReadAwayFromTheWindow();
    void closingDuringARead();

private:
    void choose(Body &body, const QStringList &files) { emit body.panel->multi2DSelect->dialog->filesSelected(files); }

    QTemporaryDir dir;
    QStringList small; // two 8 x 8 images
    QStringList large; // six 600 x 600 images, a few hundred milliseconds of reading
};

void TestBackgroundWork::initTestCase()
{
    QVERIFY(dir.isValid());
    for (int k = 0; k < 2; ++k) {
        small << dir.filePath(QString("small%1.dat").arg(k + 1));
        QVERIFY(writeImage(
            small.last(), 8, 8, [k](int ix, int iy) { return 0.5 + 0.01 * (ix + iy + k); }, 8340 + k));
    }
    for (int k = 0; k < 6; ++k) {
        large << dir.filePath(QString("row%1_%2eV.dat").arg(k + 1).arg(8350 + 20 * k));
        QVERIFY(writeImage(
            large.last(), 600, 600, [k](int ix, int iy) { return 0.3 + 1e-4 * (ix + iy) + 0.1 * k; }, 8350 + 20 * k));
    }
}

void TestBackgroundWork::windowAnswersWhileFilesAreRead()
{
    Body body;
    body.show();
    // A timer on the window's thread: it can only fire while the read runs if the read
    // leaves the event loop free.
    int ticksWhileLoading = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, &body, [&] { ticksWhileLoading += body.panel->loading() ? 1 : 0; });
    timer.start(5);
    choose(body, large);
    QVERIFY(body.panel->loading());
    QVERIFY(body.cancelWorkButton->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!body.panel->loading(), 120000);
    QVERIFY(ticksWhileLoading > 0);
    QVERIFY(!body.workBar->isVisible());
    QVERIFY(QRegularExpression("^Reading row\\d_\\d+eV\\.dat, \\d of 6$").match(body.workLabel->text()).hasMatch());
    for (int k = 0; k < 6; ++k) {
        const AEPoint *row = body.panel->ePoints[k];
        QVERIFY(row->loaded);
        QCOMPARE(row->nx, 600);
        QCOMPARE(row->Energy->text(), QString::number(8350 + 20 * k));
        QCOMPARE(row->FileSelect->FileName->text(), large[k]);
    }
}

void TestBackgroundWork::cancelKeepsTheRows()
{
    Body body;
    body.show();
    choose(body, small);
    QTRY_VERIFY_WITH_TIMEOUT(!body.panel->loading(), 60000);
    QVERIFY(body.panel->ePoints[1]->loaded);
    const QVector<RowState> before = rowStates(*body.panel);
    const QString chosen = body.panel->multi2DSelect->FileName->text();
    const QString messages = body.panel->Message->toPlainText();

    // Cancelled midway: once the first file has begun.
    choose(body, large);
    QTRY_VERIFY_WITH_TIMEOUT(!body.workLabel->text().isEmpty(), 60000);
    QVERIFY(body.panel->loading());
    QTest::mouseClick(body.cancelWorkButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!body.panel->loading(), 60000);
    QVERIFY(!body.cancelWorkButton->isVisible());
    QVERIFY(rowStates(*body.panel) == before);
    QCOMPARE(body.panel->multi2DSelect->FileName->text(), chosen);
    QCOMPARE(body.panel->Message->toPlainText(),
             messages + "Reading the 2-D files was cancelled: the rows keep the images they had.\n");
}

void TestBackgroundWork::rowFilesAreReadAwayFromTheWindow()
{
    Body body;
    body.show();
    FourPs &panel = *body.panel;
    // Two rows chosen one after the other: the second waits for the first, and both load.
    panel.ePoints[0]->FileSelect->newFile(small[0]);
    panel.ePoints[2]->FileSelect->newFile(small[1]);
    QVERIFY(panel.loading());
    QVERIFY(!panel.ePoints[0]->loaded);
    QTRY_VERIFY_WITH_TIMEOUT(!panel.loading(), 60000);
    for (int k : {0, 1}) {
        const AEPoint *row = panel.ePoints[2 * k];
        QVERIFY(row->loaded);
        QCOMPARE(row->nx, 8);
        QCOMPARE(row->Energy->text(), QString::number(8340 + k));
        QCOMPARE(row->FileSelect->FileName->text(), small[k]);
    }

    // Cancelled, a row's new file leaves the row and its selector as they were, and says so.
    const QVector<RowState> before = rowStates(panel);
    const QString messages = panel.Message->toPlainText();
    panel.ePoints[0]->FileSelect->newFile(large[0]);
    QCOMPARE(panel.ePoints[0]->FileSelect->FileName->text(), large[0]);
    QVERIFY(body.cancelWorkButton->isVisible());
    QTest::mouseClick(body.cancelWorkButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!panel.loading(), 60000);
    QVERIFY(rowStates(panel) == before);
    QCOMPARE(panel.Message->toPlainText(),
             messages + "Reading the 2-D files was cancelled: the rows keep the images they had.\n");
}

void TestBackgroundWork::closingDuringARead()
{
    auto *body = new Body;
    body->show();
    choose(*body, large);
    QVERIFY(body->panel->loading());
    delete body; // waits for the read to stop; its result, posted or not, reaches nothing
    QCoreApplication::processEvents();
}

QTEST_MAIN(TestBackgroundWork)
#include "tst_backgroundwork.moc"
