#ifndef RESULTPLOTFILES_H
#define RESULTPLOTFILES_H

#include <QString>
#include <QStringList>

#include "batchrun.h"

// The result plots of a zendrel-batch run as files: the plots the window would show after
// the same steps (with a fresh window's zoom), and the map picture with the job's settings,
// saved into the job's plot folder as Displays::saveAllPlots saves them. Needs a
// QApplication (the plots are drawn by the window's plot panels, without a screen).
namespace ResultPlotFiles {

// The default size of a plot in pixels when the job gives none.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// A BatchRun::PlotSaver: the files are drawn and added to set, which the run writes.
bool save(const BatchRun::PlotInput &input, ResultSet &set, QString &error);

} // namespace ResultPlotFiles

#endif
