/*
 * Copies a batch job's values into the analysis inputs. Each setting that is given replaces the
 * input's value and each that is not leaves it, while histogram boxes become text as a user would
 * type them. applyEnergies runs separately, after the files are read, so job energies replace
 * those the files gave.
 */
#include "jobinputs.h"

#include <QLocale>

namespace {

void set(double &field, const BatchJob::Number &n)
{
    // Only a value the job gives overwrites the field.
    if (n.given)
        field = n.value;
}

void set(bool &field, const BatchJob::Switch &s)
{
    if (s.given)
        field = s.value;
}

void set(HistogramSettings &h, const BatchJob::Histogram &job)
{
    set(h.from, job.from);
    set(h.to, job.to);
    // Boxes stay text, so the number becomes the shortest text that reads back as exactly it.
    if (job.boxes.given)
        h.boxes = JobInputs::typed(job.boxes.value);
}

} // namespace

namespace JobInputs {

QString typed(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

void applySettings(const BatchJob &job, AnalysisInputs &in)
{
    set(in.edgeEnergy, job.edgeEnergy);
    set(in.preEdgeEnd, job.preEdgeEnd);
    set(in.postEdgeStart, job.postEdgeStart);
    set(in.valence1, job.valence1);
    set(in.valence2, job.valence2);
    set(in.valenceHistogram, job.valenceHistogram);
    set(in.thicknessHistogram, job.thicknessHistogram);
    set(in.vicReferences, job.vicReferences);
    set(in.vicTarget, job.vicTarget);
    set(in.vicLine1, job.vicLine1);
    if (job.tRatioTypeGiven)
        in.tRatioType = TRatioType(int(job.tRatioType));
    set(in.backgroundExact, job.backgroundExact);
    // One shift for each spectrum, each applied on its own.
    for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k)
        set(in.shifts[k], job.shifts[k]);
    set(in.imageShift, job.imageShift);
    set(in.counting, job.counting);
    set(in.gain, job.gain);
    set(in.lcfFitShift, job.lcfFitShift);
    set(in.alignDerivatives, job.alignDerivatives);
    set(in.alignFrom, job.alignFrom);
    set(in.alignTo, job.alignTo);
    // When rows are given at all, every row is set: rows past the end of job.rows take a default
    // Row from value(i).
    if (job.rowsGiven) {
        for (int i = 0; i < AnalysisInputs::kRowCount; ++i) {
            const BatchJob::Row row = job.rows.value(i);
            in.rows[i].use = row.use;
            in.rows[i].tRatio = row.tRatio;
            in.rows[i].vPoint = row.vPoint;
        }
    }
}

void applyEnergies(const BatchJob &job, AnalysisInputs &in)
{
    // Rows beyond either the job's list or kRowCount are ignored.
    for (int i = 0; i < job.rows.size() && i < AnalysisInputs::kRowCount; ++i) {
        if (!job.rows[i].energy.given)
            continue;
        in.rows[i].hasEnergy = true;
        in.rows[i].energy = job.rows[i].energy.value;
    }
}

} // namespace JobInputs
