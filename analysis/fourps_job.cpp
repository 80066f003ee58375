// The analysis panel and the job file: the panel as a job, and a job into a fresh panel.
#include <QLocale>
#include <QPointer>

#include "aepoint.h"
#include "afileselect.h"
#include "axafsdata.h"
#include "axafsfileselect.h"
#include "fourps.h"
#include "mappanel.h"

namespace {

// A job's number as a user would type it: the shortest text that reads back as exactly
// that number, as zendrel-batch hands it to the model.
QString typed(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

void setNumber(QLineEdit *field, const BatchJob::Number &n)
{
    if (n.given)
        field->setText(typed(n.value));
}

} // namespace

BatchJob FourPs::job() const
{
    BatchJob job = BatchJob::fromInputs(inputs());
    for (const AXafsData *xafs : dispXafs)
        job.displayOnly.append(xafs->path);
    job.writePath = SaveFSelect->FileName->text().trimmed();
    // The stack stands for the rows' images while the rows it filled still show it; their
    // names ("stack.h5 [2]") are no files.
    bool fromStack = heldStack.given && !stackSources.isEmpty();
    for (int i = 0; fromStack && i < stackSources.size() && i < ePoints.size(); ++i)
        fromStack = ePoints[i]->FileSelect->FileName->text() == stackSources[i];
    if (fromStack) {
        job.stack = heldStack;
        for (BatchJob::Row &row : job.rows)
            row.image.clear();
    }
    job.picture = displays->mapPanel()->choice();
    job.plots = displays->plotChoice;
    return job;
}

void FourPs::fillFromJob(const BatchJob &job)
{
    // Filling is not a user's edit: no box or field recalculates on the way.
    const bool wasBuilt = built;
    built = false;

    setNumber(EdgeE, job.edgeEnergy);
    setNumber(PreEEndDE, job.preEdgeEnd);
    setNumber(PostEStartDE, job.postEdgeStart);
    setEdge();
    setNumber(Valence1, job.valence1);
    setNumber(Valence2, job.valence2);
    setNumber(HgAFrom, job.valenceHistogram.from);
    setNumber(HgATo, job.valenceHistogram.to);
    setNumber(HgABoxes, job.valenceHistogram.boxes);
    setNumber(HgTFrom, job.thicknessHistogram.from);
    setNumber(HgTTo, job.thicknessHistogram.to);
    setNumber(HgTBoxes, job.thicknessHistogram.boxes);
    layoutHistograms();
    for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k)
        setNumber(shiftEdits[k], job.shifts[k]);
    setNumber(imageShiftEdit, job.imageShift);
    setNumber(gainEdit, job.gain);
    if (job.counting.given)
        countingCB->setChecked(job.counting.value);
    if (job.lcfFitShift.given)
        lcfFitShiftCB->setChecked(job.lcfFitShift.value);
    setNumber(alignFromEdit, job.alignFrom);
    setNumber(alignToEdit, job.alignTo);

    if (job.vicReferences.given)
        UseVicCB->setChecked(job.vicReferences.value);
    if (job.vicTarget.given)
        UseVicForTargetCB->setChecked(job.vicTarget.value);
    if (job.vicLine1.given)
        (job.vicLine1.value ? TheVicIs1 : TheVicIs2)->setChecked(true);
    if (job.tRatioTypeGiven) {
        QRadioButton *const types[] = {TRSbyS, TRMean, TRLSquare, TRLSquareNB, TRVic2};
        types[int(job.tRatioType)]->setChecked(true);
    }
    if (job.backgroundExact.given)
        (job.backgroundExact.value ? TypeTMKisExact : TypeTMKisLS)->setChecked(true);
    if (job.rowsGiven) {
        for (int i = 0; i < ePoints.size(); ++i) {
            const BatchJob::Row row = job.rows.value(i);
            ePoints[i]->UseCB->setChecked(row.use);
            ePoints[i]->TRatCB->setChecked(row.tRatio);
            ePoints[i]->VPointCB->setChecked(row.vPoint);
        }
    }

    const QString spectra[] = {job.reference1, job.reference2, job.target, job.blank};
    for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k)
        if (!spectra[k].isEmpty())
            static_cast<AFileSelect *>(xafsSelects[k])->newFile(spectra[k]);
    if (!job.displayOnly.isEmpty())
        receiveNewDispFiles(job.displayOnly);

    for (int i = 0; i < job.rows.size() && i < ePoints.size(); ++i) {
        AEPoint *row = ePoints[i];
        const BatchJob::Row &r = job.rows[i];
        if (!r.energy.given) {
            if (!r.image.isEmpty())
                row->FileSelect->newFile(r.image);
            continue;
        }
        const QString energy = typed(r.energy.value);
        // The job's energy wins over the file's "ENERGY" line, also when the file is read
        // after this returns.
        if (!r.image.isEmpty()) {
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = connect(row, &AEPoint::loadFinished, this, [row, energy, once] {
                QObject::disconnect(*once);
                row->Energy->setText(energy);
                row->inNewEnergy();
            });
            row->FileSelect->newFile(r.image);
        }
        row->Energy->setText(energy);
        row->inNewEnergy();
    }
    // The stack's frames fill their rows on a worker thread; the job's energies win over the
    // frames' as they do over a 2-D file's "ENERGY" line.
    if (job.stack.given) {
        ImageStack stack;
        QVector<int> frames;
        BatchJob::Failure failure;
        if (!job.openStack(stack, frames, failure)) {
            showMessage(failure.text());
        } else if (loadStack(stack, frames, job.stack)) {
            auto once = std::make_shared<QMetaObject::Connection>();
            const QVector<BatchJob::Row> rows = job.rows;
            *once = connect(this, &FourPs::stackLoaded, this, [this, rows, once](bool ok) {
                QObject::disconnect(*once);
                for (int i = 0; ok && i < rows.size() && i < ePoints.size(); ++i) {
                    if (rows[i].energy.given) {
                        ePoints[i]->Energy->setText(typed(rows[i].energy.value));
                        ePoints[i]->inNewEnergy();
                    }
                }
            });
        }
    }
    if (!job.writePath.isEmpty())
        SaveFSelect->FileName->setText(job.writePath);
    displays->mapPanel()->setChoice(job.picture);
    displays->plotChoice = job.plots;
    built = wasBuilt;
}
