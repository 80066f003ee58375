#include "batchrun.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTextStream>

#include <cmath>

#include "aepoint.h"
#include "afileselect.h"
#include "axafsdata.h"
#include "axafsfileselect.h"
#include "fourps.h"

namespace {

// A number of the job as the user would type it: the shortest text that reads back as
// exactly that number, so the panel computes with the job's own value.
QString typed(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

void type(QLineEdit *field, const BatchJob::Number &n)
{
    if (n.given)
        field->setText(typed(n.value));
}

// Minimum, maximum and mean of the finite values; the others are counted apart.
struct Range
{
    void add(double v)
    {
        if (!std::isfinite(v)) {
            ++notFinite;
            return;
        }
        if (count == 0 || v < min)
            min = v;
        if (count == 0 || v > max)
            max = v;
        sum += v;
        ++count;
    }
    QString text(const QString &name) const
    {
        if (count == 0)
            return name + " not a number";
        return QString("%1 %2 to %3, mean %4").arg(name).arg(min).arg(max).arg(sum / count);
    }
    double min = 0, max = 0, sum = 0;
    long long count = 0;
    long long notFinite = 0;
};

} // namespace

BatchRun::BatchRun(const BatchJob &job, QTextStream &out, QTextStream &err) : job(job), out(out), err(err)
{
}

int BatchRun::exec()
{
    FourPs panel;
    if (!fill(panel))
        return BatchJob::InputFileProblem;
    const QStringList setUp = newMessages(panel);
    if (verbose)
        printStep("set-up", setUp);

    if (job.runPointMethod && !pointMethod(panel))
        return BatchJob::NotPossible;
    if (job.runLcf && !lcf(panel))
        return BatchJob::NotPossible;
    // Write maps first, as the window's Write does; the map runs once for both.
    if ((job.runMap || !job.writePath.isEmpty()) && !map(panel))
        return BatchJob::NotPossible;
    if (!job.writePath.isEmpty() && !write(panel))
        return BatchJob::NotPossible;
    out.flush();
    return BatchJob::Ok;
}

bool BatchRun::fill(FourPs &panel)
{
    // The order a careful user follows: the edge before the spectra (the rows' values are
    // sampled with the lines fitted at loading), the conditions, the boxes, the spectra;
    // the images last, so that the automatic recalculations of the steps before never
    // map them; the energies after the images, since a 2-D file's ENERGY line moves its row.
    if (job.edgeEnergy.given || job.preEdgeEnd.given || job.postEdgeStart.given) {
        type(panel.EdgeE, job.edgeEnergy);
        type(panel.PreEEndDE, job.preEdgeEnd);
        type(panel.PostEStartDE, job.postEdgeStart);
        emit panel.EdgeE->editingFinished();
    }
    type(panel.Valence1, job.valence1);
    type(panel.Valence2, job.valence2);
    type(panel.HgAFrom, job.valenceHistogram.from);
    type(panel.HgATo, job.valenceHistogram.to);
    type(panel.HgABoxes, job.valenceHistogram.boxes);
    type(panel.HgTFrom, job.thicknessHistogram.from);
    type(panel.HgTTo, job.thicknessHistogram.to);
    type(panel.HgTBoxes, job.thicknessHistogram.boxes);

    if (job.vicReferences.given)
        panel.UseVicCB->setChecked(job.vicReferences.value);
    if (job.vicTarget.given)
        panel.UseVicForTargetCB->setChecked(job.vicTarget.value);
    if (job.vicLine1.given)
        (job.vicLine1.value ? panel.TheVicIs1 : panel.TheVicIs2)->setChecked(true);
    if (job.tRatioTypeGiven) {
        QRadioButton *const types[] = {panel.TRSbyS, panel.TRMean, panel.TRLSquare, panel.TRLSquareNB, panel.TRVic2};
        QRadioButton *b = types[int(job.tRatioType)];
        if (!b->isChecked())
            b->click();
    }
    if (job.backgroundExact.given)
        (job.backgroundExact.value ? panel.TypeTMKisExact : panel.TypeTMKisLS)->setChecked(true);

    if (job.rowsGiven) {
        for (int i = 0; i < panel.ePoints.size(); ++i) {
            const BatchJob::Row row = i < job.rows.size() ? job.rows[i] : BatchJob::Row();
            panel.ePoints[i]->UseCB->setChecked(row.use);
            panel.ePoints[i]->TRatCB->setChecked(row.tRatio);
            panel.ePoints[i]->VPointCB->setChecked(row.vPoint);
        }
    }

    const QList<QPair<QString, AXafsFileSelect *>> spectra = {{job.reference1, panel.RefFile1},
                                                             {job.reference2, panel.RefFile2},
                                                             {job.target, panel.TargetFile},
                                                             {job.blank, panel.BlankFile}};
    const QStringList places = {"spectra.reference1", "spectra.reference2", "spectra.target", "spectra.blank"};
    for (int i = 0; i < spectra.size(); ++i) {
        const QString &path = spectra[i].first;
        if (path.isEmpty())
            continue;
        // The selector's own choice: it shows the path, loads the file, then tells the panel.
        static_cast<AFileSelect *>(spectra[i].second)->newFile(path);
        if (!spectra[i].second->xafs->valid || spectra[i].second->xafs->path != path) {
            fail(BatchJob::InputFileProblem, job.jobPath + ": " + places[i] + ": could not be loaded: " + path);
            return false;
        }
    }
    if (!job.displayOnly.isEmpty())
        emit panel.DispFSelect->dialog->filesSelected(job.displayOnly);

    int images = 0;
    for (const BatchJob::Row &row : job.rows)
        images += row.image.isEmpty() ? 0 : 1;
    for (int i = 0, image = 0; i < job.rows.size(); ++i) {
        const QString &path = job.rows[i].image;
        if (path.isEmpty())
            continue;
        ++image;
        const bool large = QFileInfo(path).size() >= kLargeFileBytes;
        QElapsedTimer timer;
        timer.start();
        if (large)
            progress(QString("reading 2-D file %1 of %2, %3 (%4 MB)")
                         .arg(image)
                         .arg(images)
                         .arg(path)
                         .arg(QFileInfo(path).size() / (1024 * 1024)));
        AEPoint *row = panel.ePoints[i];
        row->FileSelect->newFile(path);
        if (large)
            progress(QString("read %1 x %2 pixels in %3 s").arg(row->nx).arg(row->ny).arg(timer.elapsed() / 1000.0));
        if (!row->loaded) {
            fail(BatchJob::InputFileProblem,
                 job.jobPath + QString(": rows[%1].image (row %2): not 2-D data (it needs \"AXIS\" comments for axes 0 and 1 "
                         "and data lines): %3")
                     .arg(i)
                     .arg(i + 1)
                     .arg(path));
            return false;
        }
    }

    for (int i = 0; i < job.rows.size(); ++i) {
        if (!job.rows[i].energy.given)
            continue;
        QLineEdit *energy = panel.ePoints[i]->Energy;
        energy->setText(typed(job.rows[i].energy.value));
        emit energy->editingFinished();
    }
    return true;
}

bool BatchRun::pointMethod(FourPs &panel)
{
    // The result field is only ever written by the point methods: empty after the click
    // means the panel refused.
    panel.CalcRes->clear();
    panel.CalcTargetB->click();
    const QStringList messages = newMessages(panel);
    printStep("point method", messages);
    if (panel.CalcRes->text().isEmpty()) {
        fail(BatchJob::NotPossible,
             "the point method is not possible" + (messages.isEmpty() ? QString() : ": " + messages.last()));
        return false;
    }
    out << "result: " << panel.CalcRes->text() << '\n';
    return true;
}

bool BatchRun::lcf(FourPs &panel)
{
    const int records = panel.LCFvs4PS.size();
    panel.LCFB->click();
    const QStringList messages = newMessages(panel);
    printStep("LCF", messages);
    if (panel.LCFvs4PS.size() == records) {
        fail(BatchJob::NotPossible, "the LCF is not possible" + (messages.isEmpty() ? QString() : ": " + messages.last()));
        return false;
    }
    out << "result: " << panel.LCFRes->text() << '\n';
    return true;
}

bool BatchRun::map(FourPs &panel)
{
    // Back to the results of a fresh panel, so that results after the click are this run's.
    panel.mapHeader.clear();
    panel.mapPoints.clear();
    panel.mapNx = 0;
    panel.mapNy = 0;

    long long pixels = 0;
    for (const AEPoint *row : qAsConst(panel.ePoints))
        if (row->loaded && row->UseCB->isChecked())
            pixels = qMax(pixels, qint64(row->nx) * row->ny);
    const bool large = pixels >= kLargeMapPixels;
    QElapsedTimer timer;
    timer.start();
    if (large)
        progress(QString("mapping %1 pixels").arg(pixels));
    panel.CalcMapB->click();
    if (large)
        progress(QString("mapped in %1 s").arg(timer.elapsed() / 1000.0));

    const QStringList messages = newMessages(panel);
    printStep("map", messages);
    if (panel.mapNx <= 0 || panel.mapNy <= 0) {
        fail(BatchJob::NotPossible, "the map is not possible" + (messages.isEmpty() ? QString() : ": " + messages.last()));
        return false;
    }
    const double v1 = panel.Valence1->text().toDouble();
    const double v2 = panel.Valence2->text().toDouble();
    Range valence, thickness;
    for (const MapPoint &p : qAsConst(panel.mapPoints)) {
        valence.add(v1 * p.a + v2 * (1 - p.a));
        thickness.add(p.t);
    }
    out << QString("result: %1 x %2 pixels; %3; %4").arg(panel.mapNx).arg(panel.mapNy)
               .arg(valence.text("valence"), thickness.text("t/ts"));
    if (valence.notFinite > 0)
        out << QString("; %1 pixels without a finite valence").arg(valence.notFinite);
    out << '\n';
    return true;
}

bool BatchRun::write(FourPs &panel)
{
    const QStringList files = job.resultFiles();
    QList<bool> existed;
    for (const QString &f : files)
        existed.append(QFileInfo::exists(f));

    // The job has decided about existing files already (see BatchJob::checkFiles).
    panel.askBeforeOverwrite = false;
    // Typed into the field, as a user names the file: no suffix is added.
    panel.SaveFSelect->FileName->setText(job.writePath);
    const bool large = qint64(panel.mapNx) * panel.mapNy >= kLargeMapPixels;
    QElapsedTimer timer;
    timer.start();
    if (large)
        progress("writing " + job.writePath);
    // write() is the second half of the Write button (calcAndWrite); the map ran just before.
    const bool invoked = QMetaObject::invokeMethod(&panel, "write", Qt::DirectConnection);
    if (large)
        progress(QString("written in %1 s").arg(timer.elapsed() / 1000.0));

    // Write posts a message only when a file cannot be written.
    const QStringList messages = newMessages(panel);
    printStep("write", messages);
    bool complete = invoked && messages.isEmpty();
    for (const QString &f : files)
        complete = complete && QFileInfo::exists(f);
    if (!complete) {
        // No partial results: what this run created goes again.
        for (int i = 0; i < files.size(); ++i)
            if (!existed[i])
                QFile::remove(files[i]);
        fail(BatchJob::NotPossible,
             "the results could not be written" + (messages.isEmpty() ? QString() : ": " + messages.last()));
        return false;
    }
    for (const QString &f : files)
        out << "result: " << f << '\n';
    return true;
}

QStringList BatchRun::newMessages(const FourPs &panel)
{
    const QString all = panel.Message->toPlainText();
    const QString added = all.mid(messagesRead);
    messagesRead = all.size();
    return added.split('\n', Qt::SkipEmptyParts);
}

void BatchRun::printStep(const QString &title, const QStringList &messages)
{
    out << '[' << title << "]\n";
    for (const QString &m : messages)
        out << "message: " << m << '\n';
    out.flush();
}

int BatchRun::fail(BatchJob::ExitCode code, const QString &text)
{
    out.flush();
    err << "zendrel-batch: " << text << '\n';
    err.flush();
    return code;
}

void BatchRun::progress(const QString &text)
{
    if (quiet)
        return;
    err << "zendrel-batch: " << text << '\n';
    err.flush();
}
