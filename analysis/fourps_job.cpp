// The analysis panel and the job file: the panel as a job, and a job into a fresh panel.
#include <QLocale>
#include <QPointer>

#include "aepoint.h"
#include "afileselect.h"
#include "axafsdata.h"
#include "axafsfileselect.h"
#include "fourps.h"
#include "jobinputs.h"
#include "mappanel.h"
#include "registrationdialog.h"

namespace {

using JobInputs::typed;

// A field the job gives shows the inputs' value, typed as the job's number.
void showGiven(QLineEdit *field, const BatchJob::Number &given, double value)
{
    if (given.given)
        field->setText(typed(value));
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
    job.registration = registrationChoice;
    return job;
}

void FourPs::fillFromJob(const BatchJob &job)
{
    // Filling is not a user's edit: no box or field recalculates on the way.
    const bool wasBuilt = built;
    built = false;

    // The job's settings as zendrel-batch takes them, through the same adapter, shown in
    // the fields the job gives.
    AnalysisInputs in = inputs();
    JobInputs::applySettings(job, in);
    showGiven(EdgeE, job.edgeEnergy, in.edgeEnergy);
    showGiven(PreEEndDE, job.preEdgeEnd, in.preEdgeEnd);
    showGiven(PostEStartDE, job.postEdgeStart, in.postEdgeStart);
    setEdge();
    showGiven(Valence1, job.valence1, in.valence1);
    showGiven(Valence2, job.valence2, in.valence2);
    showGiven(HgAFrom, job.valenceHistogram.from, in.valenceHistogram.from);
    showGiven(HgATo, job.valenceHistogram.to, in.valenceHistogram.to);
    if (job.valenceHistogram.boxes.given)
        HgABoxes->setText(in.valenceHistogram.boxes);
    showGiven(HgTFrom, job.thicknessHistogram.from, in.thicknessHistogram.from);
    showGiven(HgTTo, job.thicknessHistogram.to, in.thicknessHistogram.to);
    if (job.thicknessHistogram.boxes.given)
        HgTBoxes->setText(in.thicknessHistogram.boxes);
    layoutHistograms();
    for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k)
        showGiven(shiftEdits[k], job.shifts[k], in.shifts[k]);
    showGiven(imageShiftEdit, job.imageShift, in.imageShift);
    showGiven(gainEdit, job.gain, in.gain);
    if (job.counting.given)
        countingCB->setChecked(in.counting);
    if (job.lcfFitShift.given)
        lcfFitShiftCB->setChecked(in.lcfFitShift);
    if (job.alignDerivatives.given)
        alignCriterion->setCurrentIndex(in.alignDerivatives ? 1 : 0);
    showGiven(alignFromEdit, job.alignFrom, in.alignFrom);
    showGiven(alignToEdit, job.alignTo, in.alignTo);

    if (job.vicReferences.given)
        UseVicCB->setChecked(in.vicReferences);
    if (job.vicTarget.given)
        UseVicForTargetCB->setChecked(in.vicTarget);
    if (job.vicLine1.given)
        (in.vicLine1 ? TheVicIs1 : TheVicIs2)->setChecked(true);
    if (job.tRatioTypeGiven) {
        QRadioButton *const types[] = {TRSbyS, TRMean, TRLSquare, TRLSquareNB, TRVic2};
        types[int(in.tRatioType)]->setChecked(true);
    }
    if (job.backgroundExact.given)
        (in.backgroundExact ? TypeTMKisExact : TypeTMKisLS)->setChecked(true);
    if (job.rowsGiven) {
        for (int i = 0; i < ePoints.size() && i < AnalysisInputs::kRowCount; ++i) {
            ePoints[i]->UseCB->setChecked(in.rows[i].use);
            ePoints[i]->TRatCB->setChecked(in.rows[i].tRatio);
            ePoints[i]->VPointCB->setChecked(in.rows[i].vPoint);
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
    registrationChoice = job.registration;
    if (registrationView)
        registrationView->setChoice(registrationChoice);
    built = wasBuilt;
}
