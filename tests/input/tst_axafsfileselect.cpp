#include <QtTest>

#include <QFileDialog>
#include <QMimeData>

#include <algorithm>

#include "axafsdata.h"
#include "axafsfileselect.h"

namespace {

const QString kUp = QStringLiteral(ZENDREL_TEST_DATA "/widget_xafs_up.dat");
const QString kDown = QStringLiteral(ZENDREL_TEST_DATA "/widget_xafs_down.dat");

XafsPoint point(double energy, double mut)
{
    XafsPoint p;
    p.energy = energy;
    p.mut = mut;
    return p;
}

// A short rising spectrum with distinct Victoreen lines.
void setSpectrum(AXafsData &x, bool downward)
{
    x.points = {point(8000, 0.5), point(8100, 1.0), point(8200, 2.0)};
    if (downward)
        std::reverse(x.points.begin(), x.points.end());
    x.vic1C0 = 0.1;
    x.vic1C3 = 0.01;
    x.vic1C4 = 0.001;
    x.vic2C0 = 1.0;
    x.vic2C3 = -0.02;
    x.vic2C4 = 0.002;
}

enum Vic { NoVic, Vic1, Vic2 };

void setVic(AXafsFileSelect &sel, Vic v)
{
    sel.useVic = v != NoVic;
    sel.vicIs1 = v != Vic2;
}

} // namespace

class TestAXafsFileSelect : public QObject
{
    Q_OBJECT

private slots:
    void fieldsAfterConstruction();
    void mutAt_data();
    void mutAt();
    void mutAtWithoutSpectrum();
    void downwardScanGivesWhatUpwardGives();
    void loadsBeforeOwnerHearsOfPath();
    void downwardFileSamplesLikeUpwardFile();
};

void TestAXafsFileSelect::fieldsAfterConstruction()
{
    AXafsFileSelect sel;
    QVERIFY(sel.xafs);
    QVERIFY(sel.xafs->points.isEmpty());
    QVERIFY(!sel.useVic);
    QVERIFY(sel.vicIs1);
    QCOMPARE(sel.mode, 0);
    QCOMPARE(sel.dialog->acceptMode(), QFileDialog::AcceptOpen);
}

void TestAXafsFileSelect::mutAt_data()
{
    QTest::addColumn<double>("e");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("plain");
    // The expected values written as the interpolation from the previous point (the
    // origin before the first), in its order of operations: results match to the last bit.
    QTest::newRow("below first: from the origin")
        << 4000.0 << true << 0.0 + (0.5 - 0.0) / (8000.0 - 0.0) * (4000.0 - 0.0);
    QTest::newRow("at first point") << 8000.0 << true << 0.0 + (0.5 - 0.0) / (8000.0 - 0.0) * (8000.0 - 0.0);
    QTest::newRow("between") << 8030.0 << true << 0.5 + (1.0 - 0.5) / (8100.0 - 8000.0) * (8030.0 - 8000.0);
    QTest::newRow("at inner point") << 8100.0 << true << 1.0;
    QTest::newRow("between upper") << 8175.5 << true << 1.0 + (2.0 - 1.0) / (8200.0 - 8100.0) * (8175.5 - 8100.0);
    QTest::newRow("at last point") << 8200.0 << true << 2.0;
    QTest::newRow("above last") << 8200.001 << false << 0.0;
}

void TestAXafsFileSelect::mutAt()
{
    QFETCH(double, e);
    QFETCH(bool, ok);
    QFETCH(double, plain);
    AXafsFileSelect sel;
    setSpectrum(*sel.xafs, false);
    QVERIFY(sel.xafs->vic1(e) != sel.xafs->vic2(e));
    const double untouched = -123.0;
    for (Vic v : {NoVic, Vic1, Vic2}) {
        setVic(sel, v);
        double mut = untouched;
        QCOMPARE(sel.mutAt(e, mut), ok);
        if (!ok) {
            QVERIFY(mut == untouched);
            continue;
        }
        const double expected = v == NoVic ? plain : v == Vic1 ? plain - sel.xafs->vic1(e) : plain - sel.xafs->vic2(e);
        QVERIFY2(mut == expected,
                 qPrintable(QString("vic %1: %2 != %3").arg(v).arg(mut, 0, 'g', 17).arg(expected, 0, 'g', 17)));
    }
}

void TestAXafsFileSelect::mutAtWithoutSpectrum()
{
    AXafsFileSelect sel;
    double mut = 7.0;
    QVERIFY(!sel.mutAt(8000, mut));
    QCOMPARE(mut, 7.0);
    // Energy 0 (an empty Energy field) on a loaded spectrum lies on the line from the origin.
    setSpectrum(*sel.xafs, false);
    QVERIFY(sel.mutAt(0, mut));
    QCOMPARE(mut, 0.0);

    AXafsData *own = sel.xafs;
    sel.xafs = nullptr;
    mut = 7.0;
    QVERIFY(!sel.mutAt(8000, mut));
    QCOMPARE(mut, 0.0);
    sel.xafs = own;
}

void TestAXafsFileSelect::downwardScanGivesWhatUpwardGives()
{
    AXafsFileSelect up;
    AXafsFileSelect down;
    setSpectrum(*up.xafs, false);
    setSpectrum(*down.xafs, true);
    for (Vic v : {NoVic, Vic1, Vic2}) {
        setVic(up, v);
        setVic(down, v);
        for (double e : {1000.0, 8000.0, 8050.0, 8100.0, 8150.0, 8200.0, 8300.0}) {
            double mu = -1, md = -2;
            const bool okUp = up.mutAt(e, mu);
            QCOMPARE(down.mutAt(e, md), okUp);
            if (okUp)
                QVERIFY2(md == mu, qPrintable(QString("E %1: %2 != %3").arg(e).arg(md).arg(mu)));
        }
    }
    // Not the origin line through the file's first (highest) point.
    double m = 0;
    setVic(down, NoVic);
    QVERIFY(down.mutAt(8150, m));
    QCOMPARE(m, 1.5);
}

void TestAXafsFileSelect::loadsBeforeOwnerHearsOfPath()
{
    AXafsFileSelect sel;
    sel.preEEnd = 8300;
    sel.edgeE = 8350;
    sel.postEStart = 8450;
    // The owner connects after construction, as the analysis panel does.
    QStringList seen;
    connect(&sel, &AFileSelect::newFilePath, [&](const QString &path) {
        seen << QString("%1 %2 %3 %4 %5 %6")
                    .arg(QFileInfo(path).fileName(), QFileInfo(sel.xafs->path).fileName())
                    .arg(sel.xafs->points.size())
                    .arg(sel.xafs->preEEnd)
                    .arg(sel.xafs->edgeE)
                    .arg(sel.xafs->postEStart);
    });

    emit sel.dialog->fileSelected(kUp);
    QCOMPARE(seen, QStringList{"widget_xafs_up.dat widget_xafs_up.dat 16 8300 8350 8450"});
    QVERIFY(sel.xafs->valid);

    // Highlighting another file in the open dialog loads it at once, with the fit
    // limits as they are now.
    sel.edgeE = 8340;
    sel.dialog->show();
    emit sel.dialog->currentChanged(kDown);
    sel.dialog->hide();
    QCOMPARE(seen.last(), QString("widget_xafs_down.dat widget_xafs_down.dat 16 8300 8340 8450"));

    // A dropped file is loaded the same way.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(kUp)});
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&sel, &enter);
    QDropEvent drop(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&sel, &drop);
    QCOMPARE(seen.last(), QString("widget_xafs_up.dat widget_xafs_up.dat 16 8300 8340 8450"));

    // Clear sends the empty path: nothing to read, so the spectrum stays.
    QTest::mouseClick(sel.ClearB, Qt::LeftButton);
    QCOMPARE(seen.last(), QString(" widget_xafs_up.dat 16 8300 8340 8450"));
    QCOMPARE(seen.size(), 4);
    QVERIFY(sel.xafs->valid);
}

void TestAXafsFileSelect::downwardFileSamplesLikeUpwardFile()
{
    AXafsFileSelect up;
    AXafsFileSelect down;
    for (AXafsFileSelect *s : {&up, &down}) {
        s->preEEnd = 8300;
        s->edgeE = 8350;
        s->postEStart = 8450;
    }
    up.AFileSelect::newFile(kUp);
    down.AFileSelect::newFile(kDown);
    QCOMPARE(up.xafs->points.size(), 16);
    QCOMPARE(down.xafs->points.size(), 16);
    QVERIFY(down.xafs->points.first().energy > down.xafs->points.last().energy);

    for (double e : {4000.0, 8200.0, 8212.5, 8313.0, 8381.0, 8390.0, 8404.5, 8460.0, 8570.0}) {
        double mu = 0, md = 0;
        setVic(up, NoVic);
        setVic(down, NoVic);
        QVERIFY(up.mutAt(e, mu));
        QVERIFY(down.mutAt(e, md));
        QVERIFY2(md == mu, qPrintable(QString("E %1: %2 != %3").arg(e).arg(md).arg(mu)));
        // The subtracted line is the spectrum's own line at E. The two spectra fit their
        // lines from the same points summed in another order; the three-term fit is
        // ill-conditioned, so the lines agree to a few parts in a million only.
        const double plain = md;
        for (Vic v : {Vic1, Vic2}) {
            setVic(up, v);
            setVic(down, v);
            QVERIFY(up.mutAt(e, mu));
            QVERIFY(down.mutAt(e, md));
            const double line = v == Vic1 ? down.xafs->vic1(e) : down.xafs->vic2(e);
            QVERIFY(md == plain - line);
            QVERIFY2(qAbs(md - mu) < 1e-5,
                     qPrintable(QString("E %1: %2 != %3").arg(e).arg(md, 0, 'g', 17).arg(mu, 0, 'g', 17)));
        }
    }
    double m = 0;
    setVic(up, NoVic);
    QVERIFY(!up.mutAt(8580.0, m));
    QVERIFY(!down.mutAt(8580.0, m));
}

QTEST_MAIN(TestAXafsFileSelect)
#include "tst_axafsfileselect.moc"
