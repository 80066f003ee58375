#include <QtTest>

#include <QTemporaryDir>

#include <cmath>

#include "axafsdata.h"
#include "axafsfileselect.h"
#include "dispabase.h"
#include "samplefiles.h"

namespace {

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kPink(255, 200, 200);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 200, 0);
const QColor kBlue(0, 0, 200);
const QColor kFrameGrey(150, 150, 150);

// An edge at 8350 eV on a falling background.
double edge(double e)
{
    return 0.3 + 2e-5 * (8600 - e) + 1.0 / (1 + std::exp(-(e - 8350) / 3));
}

bool hasInk(const QImage &img, const QRect &r)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixelColor(x, y) != kWhite)
                return true;
    return false;
}

bool allWhite(const QImage &img)
{
    return !hasInk(img, img.rect());
}

// A selector drawing into a 600 x 400 panel of the display set's kind (titles painted in).
struct Plot
{
    AXafsFileSelect select;
    DispABase panel;
    Plot()
    {
        panel.paintXTitle = true;
        panel.paintYTitle = true;
        panel.DispA->setFixedSize(600, 400);
        select.setDisp(&panel);
    }
    void load(const QString &path) { select.AFileSelect::newFile(path); }
    QImage render() { return panel.DispA->grab().toImage(); }
    QStringList legend() const
    {
        QStringList names;
        for (const PlotSeries &s : panel.series)
            names << s.name;
        return names;
    }
    ChCoord &c() { return panel.DispA->coord; }
    QPoint at(double e, double mut) { return QPoint(int(c().xToPixel(e)), int(c().yToPixel(mut))); }
};

} // namespace

class TestSpectrumPlot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void nothingLoadedIsWhite();
    void fileWithoutDataIsWhite();
    void spectrumWithLinesAndFrame();
    void onePointDrawsLinesFrameAndTextsOnly();
    void newFileResetsZoomRepaintKeepsIt();
    void setDispMovesToTheNewPanel();

private:
    QTemporaryDir dir;
};

void TestSpectrumPlot::nothingLoadedIsWhite()
{
    Plot plot;
    const QImage img = plot.render();
    QVERIFY(allWhite(img));
    QVERIFY(!plot.c().titlesShown);
    QCOMPARE(plot.panel.xTitle, QString("Eng.[eV]"));
    QCOMPARE(plot.panel.yTitle, QString("mut"));
}

void TestSpectrumPlot::fileWithoutDataIsWhite()
{
    Plot plot;
    const QString full = dir.filePath("full.dat"), empty = dir.filePath("empty.dat");
    QVERIFY(SampleFiles::writeSpectrum(full, edge));
    QVERIFY(SampleFiles::writeSpectrum(empty, edge, 8300, 8200)); // header only
    plot.load(full);
    QVERIFY(!allWhite(plot.render()));
    plot.load(empty);
    QVERIFY(plot.select.xafs->points.isEmpty());
    QVERIFY(allWhite(plot.render()));
}

void TestSpectrumPlot::spectrumWithLinesAndFrame()
{
    Plot plot;
    plot.select.preEEnd = 8300;
    plot.select.edgeE = 8350;
    plot.select.postEStart = 8450;
    const QString path = dir.filePath("spectrum.dat");
    QVERIFY(SampleFiles::writeSpectrum(path, edge));
    plot.load(path);
    plot.panel.legendShown = false; // the key would hide the lines checked below
    const QImage img = plot.render();
    const AXafsData &x = *plot.select.xafs;

    // The whole spectrum with 5 % to spare on every side.
    const double dx = (x.maxE - x.minE) * 0.05, dy = (x.maxMut - x.minMut) * 0.05;
    QCOMPARE(plot.c().dataX0, x.minE - dx);
    QCOMPARE(plot.c().dataX1, x.maxE + dx);
    QCOMPARE(plot.c().dataY0, x.minMut - dy);
    QCOMPARE(plot.c().dataY1, x.maxMut + dy);

    const int yMid = int(plot.c().yToPixel((x.minMut + x.maxMut) / 2));
    QCOMPARE(img.pixelColor(int(plot.c().xToPixel(8300)), yMid), kPink);
    QCOMPARE(img.pixelColor(int(plot.c().xToPixel(8450)), yMid), kPink);
    QCOMPARE(img.pixelColor(int(plot.c().xToPixel(8350)), yMid + 20), kRed);

    // Measured points are segment ends: the spectrum black at the edge, the pre-edge line green
    // and the post-edge line blue where they are far from the spectrum.
    const XafsPoint &onEdge = x.points.at(76); // 8352 eV
    const XafsPoint &above = x.points.at(175); // 8550 eV
    const XafsPoint &below = x.points.at(25);  // 8250 eV
    QCOMPARE(img.pixelColor(plot.at(onEdge.energy, onEdge.mut)), kBlack);
    QCOMPARE(img.pixelColor(plot.at(above.energy, x.vic1(above.energy))), kGreen);
    QCOMPARE(img.pixelColor(plot.at(below.energy, x.vic2(below.energy))), kBlue);

    // The frame outlines the plot area; the legend names the curves and gives both edge jumps.
    QCOMPARE(img.pixelColor(int(plot.c().plotX0), 200), kFrameGrey);
    QCOMPARE(plot.legend(), QStringList({"Spectrum", "Victoreen, pre-edge", "Victoreen, post-edge",
                                         QString("Edge Jump(1) : %1").arg(x.edgeJump1()),
                                         QString("Edge Jump(2) : %1").arg(x.edgeJump2())}));
    QVERIFY(plot.c().titlesShown);
}

void TestSpectrumPlot::onePointDrawsLinesFrameAndTextsOnly()
{
    Plot plot;
    plot.select.preEEnd = 8349.8;
    plot.select.edgeE = 8350;
    plot.select.postEStart = 8350.2;
    const QString path = dir.filePath("one.dat");
    QVERIFY(SampleFiles::writeSpectrum(path, edge, 8350, 8350));
    plot.load(path);
    QCOMPARE(plot.select.xafs->points.size(), 1);
    plot.panel.legendShown = false;
    const QImage img = plot.render();

    // The range has no width on either axis: the lines span the height the point is shown with.
    const int xs[] = {int(plot.c().xToPixel(8349.8)), int(plot.c().xToPixel(8350)), int(plot.c().xToPixel(8350.2))};
    QVERIFY(xs[0] > 100 && xs[2] < 530);
    for (int y : {30, 200, 350}) {
        QCOMPARE(img.pixelColor(xs[0], y), kPink);
        QCOMPARE(img.pixelColor(xs[1], y), kRed);
        QCOMPARE(img.pixelColor(xs[2], y), kPink);
    }
    const QRect area =
        QRectF(QPointF(plot.c().plotX0, plot.c().plotY1), QPointF(plot.c().plotX1, plot.c().plotY0)).toRect();
    QCOMPARE(img.pixelColor(area.left(), 200), kFrameGrey);
    QCOMPARE(plot.legend().size(), 5);
    // No segment anywhere else in the plot area (the grid lies at the ticks).
    const QColor kGrid(225, 225, 225);
    for (int y = area.top() + 1; y < area.bottom(); ++y) {
        for (int x = area.left() + 1; x < area.right(); ++x) {
            if (std::abs(x - xs[0]) <= 1 || std::abs(x - xs[1]) <= 1 || std::abs(x - xs[2]) <= 1)
                continue;
            QVERIFY2(img.pixelColor(x, y) == kWhite || img.pixelColor(x, y) == kGrid,
                     qPrintable(QString("ink at %1, %2").arg(x).arg(y)));
        }
    }
}

void TestSpectrumPlot::newFileResetsZoomRepaintKeepsIt()
{
    Plot plot;
    const QString a = dir.filePath("a.dat"), b = dir.filePath("b.dat");
    QVERIFY(SampleFiles::writeSpectrum(a, edge));
    QVERIFY(SampleFiles::writeSpectrum(b, edge, 8000, 8800, 4));
    plot.load(a);
    plot.render();
    // The user zooms; repaints keep the zoom.
    plot.c().setRange(8340, 0.5, 8360, 1.0);
    plot.render();
    QCOMPARE(plot.c().dataX0, 8340.0);
    QCOMPARE(plot.c().dataY1, 1.0);
    // A new file is shown whole.
    plot.load(b);
    QVERIFY(!plot.panel.DispA->rangeSet);
    plot.render();
    const AXafsData &x = *plot.select.xafs;
    QCOMPARE(plot.c().dataX0, x.minE - (x.maxE - x.minE) * 0.05);
    QCOMPARE(plot.c().dataX1, x.maxE + (x.maxE - x.minE) * 0.05);
    QVERIFY(plot.c().dataX0 < 8000);
}

void TestSpectrumPlot::setDispMovesToTheNewPanel()
{
    Plot plot;
    DispABase other;
    other.DispA->setFixedSize(300, 200);
    plot.select.setDisp(&other);
    plot.render();
    QCOMPARE(plot.panel.xTitle, QString()); // no longer drawn into
    other.DispA->grab();
    QCOMPARE(other.xTitle, QString("Eng.[eV]"));

    // A panel that goes first leaves the selector without one; loading still works.
    {
        DispABase shortLived;
        plot.select.setDisp(&shortLived);
    }
    QVERIFY(!plot.select.disp);
    const QString path = dir.filePath("after.dat");
    QVERIFY(SampleFiles::writeSpectrum(path, edge));
    plot.load(path);
    QVERIFY(!plot.select.xafs->points.isEmpty());
}

QTEST_MAIN(TestSpectrumPlot)
#include "tst_spectrumplot.moc"
