#include <QtTest>

#include <QTemporaryDir>

#include <cmath>
#include <cstring>

#include "a2ddata.h"
#include "analysis.h"
#include "batchrun.h"
#include "valence.h"
#include "batchjob.h"
#include "countingnoise.h"
#include "analysisinputs.h"
#include "frameresample.h"
#include "registration.h"
#include "registrationcheck.h"
#include "shiftfinder.h"
#include "sigmamap.h"
#include "syntheticdata.h"

// Registration of drifted frames: shifts found to a small part of a pixel, frames moved
// into the reference's grid with their borders masked and their variances carried.
class TstRegistration : public QObject
{
    Q_OBJECT

private slots:
    void findsKnownShift_data();
    void findsKnownShift();
    void randomDriftsWithinAPixelTwentieth();
    void zeroShiftIsTheIdentity_data();
    void zeroShiftIsTheIdentity();
    void bordersAreMasked();
    void variancesFollowTheWeights();
    void registersTheRowsAndRefuses();
    void jobRoundTrip();
    void mapAfterRegistration_data();
    void mapAfterRegistration();
    void overlayScalesEachImage();
};

namespace {

// The textured sample of n x n pixels at the default energies, row `moved` drifted by (dx, dy).
SyntheticData drifted(int n, int moved, double dx, double dy, double counts)
{
    SyntheticData data;
    data.nx = data.ny = n;
    data.textured = true;
    data.noiseCounts = counts;
    data.driftX = QVector<double>(data.energies.size(), 0.0);
    data.driftY = data.driftX;
    data.driftX[moved] = dx;
    data.driftY[moved] = dy;
    return data;
}

std::vector<double> absorbances(const A2DData &d)
{
    std::vector<double> a(size_t(d.pixels.size()));
    for (size_t k = 0; k < a.size(); ++k)
        a[k] = A2DData::absorbanceOf(d.pixels[int(k)]);
    return a;
}

} // namespace

void TstRegistration::findsKnownShift_data()
{
    QTest::addColumn<int>("reference");
    QTest::addColumn<int>("moved");
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<int>("method");
    // Rows: 0 (8313 eV, below the edge: particles lighter than the matrix), 4 and 5 (8460
    // and 8475 eV, above it: darker), 2 (8390 eV, the V point, on the white line).
    QTest::newRow("none") << 5 << 4 << 0.0 << 0.0 << 0;
    QTest::newRow("whole") << 5 << 4 << 3.0 << -2.0 << 0;
    QTest::newRow("half") << 5 << 4 << 0.5 << -0.5 << 0;
    QTest::newRow("odd fractions") << 5 << 4 << 1.3 << 2.7 << 0;
    QTest::newRow("negative") << 5 << 4 << -4.37 << -1.81 << 0;
    QTest::newRow("large") << 5 << 4 << 19.62 << -17.15 << 0;
    QTest::newRow("inverted contrast") << 5 << 0 << -6.23 << 8.91 << 0;
    QTest::newRow("on the white line") << 5 << 2 << 2.44 << -3.06 << 0;
    QTest::newRow("high-pass, inverted") << 5 << 0 << -6.23 << 8.91 << 1;
}

void TstRegistration::findsKnownShift()
{
    QFETCH(int, reference);
    QFETCH(int, moved);
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(int, method);
    const SyntheticData data = drifted(160, moved, dx, dy, 1e5);
    A2DData ref, mov;
    data.fillImage(reference, ref);
    data.fillImage(moved, mov);
    const std::vector<double> a = absorbances(ref), b = absorbances(mov);
    std::vector<ShiftFinder::Frame> frames(2);
    frames[0].values = a.data();
    frames[1].values = b.data();
    for (auto &f : frames) {
        f.nx = data.nx;
        f.ny = data.ny;
    }
    QVector<FrameShift> shifts;
    QString error;
    QVERIFY2(ShiftFinder::find(frames, 0, FramePreparation(method), PixelRegion(), shifts, &error), qPrintable(error));
    QCOMPARE(shifts.size(), 2);
    QCOMPARE(shifts[0], FrameShift());
    qInfo("found %.4f %.4f, error %.4f %.4f", shifts[1].dx, shifts[1].dy, shifts[1].dx - dx, shifts[1].dy - dy);
    QVERIFY(std::abs(shifts[1].dx - dx) <= 0.05);
    QVERIFY(std::abs(shifts[1].dy - dy) <= 0.05);
}

void TstRegistration::randomDriftsWithinAPixelTwentieth()
{
    // Drifts up to +-20 pixels in every frame, 1e5 counts, the reference away from the edge.
    SyntheticData data;
    data.nx = data.ny = 192;
    data.noiseCounts = 1e5;
    data.energies = SyntheticData::defaultEnergies(8);
    data.drift(20, 7);
    AnalysisInputs in;
    for (int i = 0; i < 8; ++i) {
        auto image = std::make_shared<A2DData>();
        data.fillImage(i, *image);
        in.rows[i].use = true;
        in.rows[i].hasEnergy = true;
        in.rows[i].energy = data.energies[i];
        in.rows[i].image = image;
    }
    RegistrationChoice choice;
    choice.given = true;
    const RegistrationResult r = Registration::run(in, choice);
    QVERIFY2(r.ok(), qPrintable(r.refusal));
    QCOMPARE(r.referenceRow, 8); // 8490 eV, the farthest from the edge
    QCOMPARE(r.shifts.size(), 8);
    double squares = 0;
    for (const RegistrationChoice::RowShift &s : r.shifts) {
        const int i = s.row - 1;
        const double ex = s.shift.dx - (data.driftX[i] - data.driftX[7]);
        const double ey = s.shift.dy - (data.driftY[i] - data.driftY[7]);
        squares += ex * ex + ey * ey;
    }
    const double rms = std::sqrt(squares / (2 * (r.shifts.size() - 1)));
    qInfo("RMS error of the shifts: %.4f pixels", rms);
    QVERIFY(rms <= 0.05);
    // Every registered row now lies on the reference's grid, outside the common view masked.
    for (int i = 0; i < 8; ++i) {
        const A2DData &d = *in.rows[i].image;
        QCOMPARE(d.pixels[0].x, 0.0);
        QVERIFY(std::isnan(d.absorbance(r.view.x0 - 1 < 0 ? r.view.x1 : r.view.x0 - 1, r.view.y0)));
        QVERIFY(std::isfinite(d.absorbance(r.view.x0, r.view.y0)));
    }
}

void TstRegistration::zeroShiftIsTheIdentity_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("interpolation");
    QTest::newRow("records, bilinear") << 0 << 0;
    QTest::newRow("records, cubic") << 0 << 1;
    QTest::newRow("double plane") << 1 << 1;
    QTest::newRow("float plane") << 2 << 0;
}

void TstRegistration::zeroShiftIsTheIdentity()
{
    QFETCH(int, form);
    QFETCH(int, interpolation);
    SyntheticData data = drifted(40, 0, 0, 0, 1e5);
    A2DData frame;
    data.fillImage(3, frame);
    frame.pixels[5].i1 = std::nan(""); // a value that is not a number stays where it is
    if (form > 0) {
        for (const A2DPixel &p : qAsConst(frame.pixels))
            form == 1 ? frame.plane.append(A2DData::absorbanceOf(p))
                      : frame.plane32.append(float(A2DData::absorbanceOf(p)));
        frame.pixels.clear();
    }
    const auto how = FrameResample::Interpolation(interpolation);
    const FrameResample::View all = FrameResample::commonView(40, 40, {FrameShift()}, how);
    QCOMPARE(all.pixels(), qint64(1600));
    const auto out = FrameResample::apply(frame, frame, FrameShift(), how, all);
    QVERIFY(out);
    QCOMPARE(out->comments, frame.comments);
    QVERIFY(out->unitVariances.isEmpty());
    QCOMPARE(out->plane.size(), frame.plane.size());
    QCOMPARE(out->plane32.size(), frame.plane32.size());
    QCOMPARE(
        std::memcmp(out->pixels.constData(), frame.pixels.constData(), size_t(frame.pixels.size()) * sizeof(A2DPixel)),
        0);
    QCOMPARE(std::memcmp(out->plane.constData(), frame.plane.constData(), size_t(frame.plane.size()) * sizeof(double)),
             0);
    QCOMPARE(
        std::memcmp(out->plane32.constData(), frame.plane32.constData(), size_t(frame.plane32.size()) * sizeof(float)),
        0);
}

void TstRegistration::bordersAreMasked()
{
    // Frame 1 read 2.5 pixels to the right and 1 up: bilinear reads x + 2 and x + 3, so
    // the last three columns and the first row leave the view; cubic needs one more on
    // either side of the half pixel.
    const QVector<FrameShift> shifts = {FrameShift(), FrameShift{2.5, -1}};
    const FrameResample::View bilinear =
        FrameResample::commonView(10, 8, shifts, FrameResample::Interpolation::Bilinear);
    QCOMPARE(bilinear.x0, 0);
    QCOMPARE(bilinear.x1, 7);
    QCOMPARE(bilinear.y0, 1);
    QCOMPARE(bilinear.y1, 8);
    const FrameResample::View cubic = FrameResample::commonView(10, 8, shifts, FrameResample::Interpolation::Cubic);
    QCOMPARE(cubic.x0, 0);
    QCOMPARE(cubic.x1, 6);
    const FrameResample::View gone =
        FrameResample::commonView(10, 8, {FrameShift{12, 0}}, FrameResample::Interpolation::Bilinear);
    QCOMPARE(gone.pixels(), qint64(0));

    A2DData frame;
    frame.nx = 10;
    frame.ny = 8;
    for (int k = 0; k < 80; ++k)
        frame.plane.append(k % 10 + 100 * (k / 10)); // value x + 100 y
    const auto out = FrameResample::apply(frame, frame, shifts[1], FrameResample::Interpolation::Bilinear, bilinear);
    QVERIFY(out);
    QVERIFY(std::isnan(out->absorbance(7, 3)));
    QVERIFY(std::isnan(out->absorbance(2, 0)));
    QCOMPARE(out->absorbance(0, 1), 2.5);       // (2.5, 0)
    QCOMPARE(out->absorbance(6, 7), 8.5 + 600); // (8.5, 6): the last pixel in view
}

void TstRegistration::variancesFollowTheWeights()
{
    // Two pixels of intensities, halfway: the absorbance is the mean, its variance a quarter
    // of the sum, and the sigma map divides it by the gain.
    A2DData frame;
    frame.nx = 2;
    frame.ny = 1;
    frame.pixels.resize(2);
    frame.pixels[0].i0 = 1000;
    frame.pixels[0].i1 = 500;
    frame.pixels[1].i0 = 4000;
    frame.pixels[1].i1 = 1000;
    const FrameResample::View view{0, 0, 1, 1};
    const auto out =
        FrameResample::apply(frame, frame, FrameShift{0.5, 0}, FrameResample::Interpolation::Bilinear, view);
    QVERIFY(out);
    const double v0 = CountingNoise::absorbanceVariance(1000, 500, 1),
                 v1 = CountingNoise::absorbanceVariance(4000, 1000, 1);
    QCOMPARE(out->pixels[0].i0, 0.0);
    QCOMPARE(out->absorbance(0, 0), 0.5 * std::log(2.0) + 0.5 * std::log(4.0));
    QCOMPARE(out->unitVariances.size(), 2);
    QCOMPARE(out->unitVariances[0], 0.25 * v0 + 0.25 * v1);
    QVERIFY(std::isnan(out->unitVariances[1]));
    QVERIFY(std::isnan(out->absorbance(1, 0)));
}

void TstRegistration::registersTheRowsAndRefuses()
{
    AnalysisInputs in;
    SyntheticData data = drifted(48, 1, 1.5, -2, 0);
    for (int i = 0; i < 3; ++i) {
        auto image = std::make_shared<A2DData>();
        data.fillImage(i, *image);
        in.rows[i].use = i != 2; // row 3 takes no part and is left alone
        in.rows[i].image = image;
    }
    const auto untouched = in.rows[2].image;
    RegistrationChoice choice;
    choice.given = true;
    choice.referenceRow = 1;
    choice.shifts = {{2, FrameShift{1.5, -2}}};
    RegistrationResult r = Registration::run(in, choice);
    QVERIFY2(r.ok(), qPrintable(r.refusal));
    QVERIFY(!r.found);
    QCOMPARE(r.shifts.size(), 2);
    QCOMPARE(r.shifts[1].shift, (FrameShift{1.5, -2}));
    QCOMPARE(in.rows[2].image, untouched);
    QCOMPARE(r.view.x1, 46);
    QCOMPARE(r.view.y0, 2);
    QCOMPARE(r.shiftsText(), QString("1:0:0;2:1.5:-2"));

    // Refusals leave the rows as they are.
    const auto before = in.rows[0].image;
    choice.referenceRow = 3;
    r = Registration::run(in, choice);
    QVERIFY(!r.ok());
    QVERIFY(r.refusal.contains("row 3"));
    choice.referenceRow = 0;
    choice.shifts = {{1, FrameShift{60, 0}}};
    r = Registration::run(in, choice);
    QVERIFY(r.refusal.contains("no pixel stays in view"));
    auto smaller = std::make_shared<A2DData>(*in.rows[1].image);
    smaller->ny = 47;
    smaller->pixels.resize(47 * 48);
    in.rows[1].image = smaller;
    r = Registration::run(in, choice);
    QVERIFY(r.refusal.contains("48 x 47"));
    QCOMPARE(in.rows[0].image, before);
}

void TstRegistration::jobRoundTrip()
{
    const QByteArray text = R"({"registration": {"method": "highPass", "interpolation": "cubic", "reference": 6,
        "region": {"x": 4, "y": 8, "width": 100, "height": 64},
        "shifts": [{"row": 1, "dx": -13.47309903296296, "dy": 2.4776949166711386}, {"row": 6, "dx": 0, "dy": 0}]},
        "run": {"map": true}})";
    BatchJob job, again;
    BatchJob::Failure failure;
    QVERIFY2(BatchJob::parse(text, "/tmp", job, failure), qPrintable(failure.text()));
    const RegistrationChoice &c = job.registration;
    QVERIFY(c.given);
    QCOMPARE(c.method, FramePreparation::HighPass);
    QCOMPARE(c.interpolation, FrameResample::Interpolation::Cubic);
    QCOMPARE(c.referenceRow, 6);
    QCOMPARE(c.region.width, 100);
    QCOMPARE(c.shifts.size(), 2);
    QVERIFY2(BatchJob::parse(job.toJson("/tmp"), "/tmp", again, failure), qPrintable(failure.text()));
    QCOMPARE(again.registration.shifts, c.shifts);
    QCOMPARE(again.registration.region.height, 64);
    QCOMPARE(again.registration.method, c.method);

    // The empty section registers with the defaults, and is written back as such.
    QVERIFY(BatchJob::parse(R"({"registration": {}, "run": {"map": true}})", "/tmp", job, failure));
    QVERIFY(job.registration.given);
    QVERIFY(job.toJson("/tmp").contains("\"registration\": {\n    }"));

    const QList<QPair<QByteArray, QString>> bad = {
        {R"({"registration": {"method": "edges"}})", "registration.method"},
        {R"({"registration": {"reference": 9}})", "registration.reference"},
        {R"({"registration": {"region": {"x": 0, "y": 0, "width": 8, "height": 40}}})", "registration.region.width"},
        {R"({"registration": {"shifts": [{"row": 2, "dx": 1}]}})", "registration.shifts[0].dy"},
        {R"({"registration": {"shifts": [{"row": 2, "dx": 1, "dy": 0}, {"row": 2, "dx": 0, "dy": 0}]}})",
         "registration.shifts[1].row"},
        {R"({"registration": {"rotate": true}})", "registration.rotate"},
    };
    for (const auto &b : bad) {
        QVERIFY(!BatchJob::parse(b.first, "/tmp", job, failure));
        QCOMPARE(failure.code, BatchJob::BadJob);
        QCOMPARE(failure.where, b.second);
    }
}

namespace {

// The example's inputs, filled from the files of data written into dir, as zendrel-batch fills them.
bool exampleInputs(const SyntheticData &data, const QString &dir, AnalysisInputs &in)
{
    if (data.write(dir).isEmpty())
        return false;
    const QStringList names = data.fileNames();
    QString rows;
    const char *const boxes[] = {R"("use": true, "tRatio": true)",
                                 R"("use": true)",
                                 R"("use": true, "vPoint": true)",
                                 R"("use": true)",
                                 R"("use": true)",
                                 R"("use": true, "tRatio": true)"};
    for (int i = 0; i < 6; ++i)
        rows += QString(R"(%1{"energy": %2, %3, "image": "%4"})")
                    .arg(i ? "," : "")
                    .arg(data.energies[i])
                    .arg(boxes[i], names[4 + i]);
    const QByteArray text =
        QString(R"({"spectra": {"reference1": "%1", "reference2": "%2", "target": "%3", "blank": "%4"},
        "rows": [%5], "counting": {"counts": true}, "run": {"map": true}})")
            .arg(names[0], names[1], names[2], names[3], rows)
            .toUtf8();
    BatchJob job;
    BatchJob::Failure failure;
    if (!BatchJob::parse(text, dir, job, failure))
        return false;
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    BatchRun run(job, out, err);
    return run.fill(in);
}

} // namespace

void TstRegistration::mapAfterRegistration_data()
{
    // The most the RMS of (difference / the registered map's sigma) may be. Noise alone,
    // without drift, gives 1.02; what interpolation adds at the particles' borders (4
    // pixels wide) shows here, cubic adding less than bilinear.
    QTest::addColumn<int>("interpolation");
    QTest::addColumn<double>("most");
    QTest::newRow("bilinear") << 0 << 1.5;
    QTest::newRow("cubic") << 1 << 1.25;
}

void TstRegistration::mapAfterRegistration()
{
    // Drifts up to +-20 pixels but none in the reference row (8475 eV, the farthest from the
    // edge among the rows), 1e5 counts: the registered map against the exact map of the
    // undrifted sample, over the particles' pixels (t/ts at least 0.2: elsewhere the
    // valence is not defined) that stay in view, each difference in units of the pixel's
    // own sigma(valence) from the resampled variances.
    QFETCH(int, interpolation);
    QFETCH(double, most);
    QTemporaryDir exactDir, driftedDir;
    SyntheticData exact;
    exact.nx = exact.ny = 128;
    exact.textured = true;
    SyntheticData drifted = exact;
    drifted.noiseCounts = 1e5;
    drifted.drift(20, 3);
    drifted.driftX[5] = drifted.driftY[5] = 0;
    AnalysisInputs truthIn, in;
    QVERIFY(exampleInputs(exact, exactDir.path(), truthIn));
    QVERIFY(exampleInputs(drifted, driftedDir.path(), in));
    RegistrationChoice choice;
    choice.given = true;
    choice.interpolation = FrameResample::Interpolation(interpolation);
    const RegistrationResult r = Registration::run(in, choice);
    QVERIFY2(r.ok(), qPrintable(r.refusal));
    QCOMPARE(r.referenceRow, 6);
    const MapResult truth = Analysis(truthIn).map(), map = Analysis(std::move(in)).map();
    QVERIFY(truth.ok() && map.ok());
    QCOMPARE(map.sigmaA.size(), map.points.size());
    double squares = 0, zSquares = 0;
    std::vector<double> sigmas;
    for (int iy = r.view.y0; iy < r.view.y1; ++iy)
        for (int ix = r.view.x0; ix < r.view.x1; ++ix) {
            const int k = iy * 128 + ix;
            if (!(truth.points[k].t >= 0.2))
                continue;
            const double d = valenceOf(map.points[k].a, 2, 3) - valenceOf(truth.points[k].a, 2, 3);
            squares += d * d;
            zSquares += d * d / (map.sigmaA[k] * map.sigmaA[k]);
            sigmas.push_back(map.sigmaA[k]); // |v1 - v2| = 1
        }
    QVERIFY(sigmas.size() > 1000);
    std::nth_element(sigmas.begin(), sigmas.begin() + ptrdiff_t(sigmas.size() / 2), sigmas.end());
    const double rms = std::sqrt(squares / double(sigmas.size())), median = sigmas[sigmas.size() / 2];
    const double z = std::sqrt(zSquares / double(sigmas.size()));
    qInfo("%zu pixels: RMS difference %.4f, median sigma(valence) %.4f, RMS of difference / sigma %.3f", sigmas.size(),
          rms, median, z);
    QVERIFY(std::isfinite(median));
    QVERIFY(z <= most);
}

void TstRegistration::overlayScalesEachImage()
{
    // Each image to its own 1st..99th percentile: the values 0..99 give 0.99 and 98.01
    // (value index p * (n - 1)), an image of other contrast the same picture; a pixel
    // without a number stays without.
    A2DData ramp;
    ramp.nx = ramp.ny = 10;
    for (int k = 0; k < 100; ++k)
        ramp.plane.append(k);
    A2DData inverted = ramp;
    for (double &v : inverted.plane)
        v = 5 - 0.01 * v;
    inverted.plane[0] = std::nan("");
    const RegistrationOverlay o = RegistrationOverlay::of(ramp, inverted);
    QCOMPARE(o.nx, 10);
    QCOMPARE(o.first.size(), 100);
    QCOMPARE(o.first[0], 0.0f);
    QCOMPARE(o.first[50], float((50 - 0.99) / (98.01 - 0.99)));
    QCOMPARE(o.first[99], 1.0f);
    QVERIFY(std::isnan(o.second[0]));
    QCOMPARE(o.second[99], 0.0f);
    QCOMPARE(o.second[1], 1.0f);
    ramp.nx = 20;
    ramp.ny = 5;
    QVERIFY(RegistrationOverlay::of(ramp, inverted).isEmpty());
}

QTEST_GUILESS_MAIN(TstRegistration)
#include "tst_registration.moc"
