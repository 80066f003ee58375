#ifndef JOBINPUTS_H
#define JOBINPUTS_H

#include <QString>

#include "analysisinputs.h"
#include "batchjob.h"

// A job into the model's inputs, one adapter for the window and zendrel-batch: what the job
// gives replaces what the inputs hold, what it leaves out stays as it is (a fresh window's
// value). The files the job names are read by the caller (zendrel-batch at once, the window
// on a worker thread); the job's energies come after them, since they win over the energy
// a 2-D file or a stack frame gives its row.
//
//   AnalysisInputs in;                     // a fresh window's inputs
//   JobInputs::applySettings(job, in);
//   ... read the spectra and images the job names ...
//   JobInputs::applyEnergies(job, in);
namespace JobInputs {

// The edge and fit limits, the valences, both histograms, the conditions (Victoreen lines,
// T ratio type, background), the shifts, counting noise and gain, the LCF's fitted shift,
// the criterion and region of "Align edges", and the boxes of the listed rows (a job that
// lists rows leaves the boxes of the others unchecked).
void applySettings(const BatchJob &job, AnalysisInputs &in);
// The energies of the rows that the job gives one.
void applyEnergies(const BatchJob &job, AnalysisInputs &in);
// A job's number as a user would type it: the shortest text that reads back as exactly
// that number, so that a field holding it gives the model the job's own value.
QString typed(double v);

} // namespace JobInputs

#endif
