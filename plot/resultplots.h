#ifndef RESULTPLOTS_H
#define RESULTPLOTS_H

#include <QColor>
#include <QVector>

#include <memory>

#include "analysisinputs.h"
#include "displays.h"
#include "lcfmapanalysis.h"
#include "lcfvs4pspoint.h"
#include "mappoint.h"
#include "xafspoint.h"

class AXafsData;
class Histgram;

// What the result plots show: plain values and pointers to data that outlives the drawing.
// Both the window (at every repaint, from its panel's inputs) and zendrel-batch (once, from a
// run's) start it with of(inputs) and add what only they know; both draw it with
// ResultPlots::draw, so a saved plot is the one on the screen.
struct ResultPlotData
{
    // The part the model's inputs give: the four spectra (an empty one where a spectrum has
    // no data), the edge and fit limits, the shifts, the edge region of "Align edges" (its
    // showing, alignRegion, is the caller's), the rows with the reference absorbances less
    // the blank, the valences and the histograms' From..To. The data holds inputs while it
    // points into them.
    static ResultPlotData of(std::shared_ptr<const AnalysisInputs> inputs);
    std::shared_ptr<const AnalysisInputs> inputs;

    struct Row
    {
        double energy = 0; // 0 for a row without energy
        bool used = false;
        bool tRatio = false;
        bool vPoint = false;
        double m2 = 0; // reference 1 less the blank (M2/M3)
        double m3 = 0; // reference 2 less the blank
    };

    // "Muts": reference 1, reference 2, target and blank (each may hold no points), then the
    // display-only spectra; the index is the curve's colour in colours.
    QVector<const AXafsData *> spectra;
    // The plots of reference 1, reference 2 and the target too (in the window their
    // selectors draw them).
    bool spectrumPlots = false;
    QVector<QColor> colours;
    int selectedDisplay = -1; // the display-only spectrum drawn wide, -1 for none
    bool byTwoVics = false;   // normalized between the two Victoreen lines
    double edge = 0;
    double preEdgeEnd = 0; // relative to the edge, eV
    double postEdgeStart = 0;
    // The energy shifts of reference 1, reference 2, the target and the blank (eV): a shifted
    // spectrum is drawn on its true energies, recorded energy + shift, normalized by lines
    // fitted to the limits on its own scale, as the analysis reads it. Not finite: 0.
    double shifts[4] = {0, 0, 0, 0};
    // The edge region of "Align edges" (relative to the edge, eV), drawn behind the spectra.
    bool alignRegion = false;
    double alignFrom = 0, alignTo = 0;
    QVector<Row> rows;
    const QVector<XafsPoint> *lcfCurve = nullptr; // the LCF's fitted curve, normalized

    // "LCF vs 4PS" and the t/a plot.
    double valence1 = 0;
    double valence2 = 0;
    QVector<LCFvs4PSPoint> comparisons; // the latest last

    // The histograms with their From..To, the map region's counts and the valence range
    // chosen on the valence histogram.
    const Histgram *histA = nullptr;
    const Histgram *histT = nullptr;
    double histAFrom = 0, histATo = 0, histTFrom = 0, histTTo = 0;
    const Histgram *regionA = nullptr;
    const Histgram *regionT = nullptr;
    // The quantities the histograms count when not the point map's valence and t/ts (the
    // axis titles; empty for those): their axes then fit the bins, not From..To.
    QString histAQuantity, histTQuantity;
    bool rangeChosen = false;
    double chosenFrom = 0, chosenTo = 0;

    // The t/a plot: the map's pixels, the plot mask (1: left out) and the region (1: in).
    const QVector<MapPoint> *mapPoints = nullptr;
    const QVector<quint8> *mask = nullptr;
    const QVector<quint8> *region = nullptr;

    // M2/M3: the T ratio lines.
    double tRatioSbyS = 0, tRatioMean = 0, tRatioLSA = 0, tRatioLSB = 0;
};

// The result plots: a spectrum with its Victoreen lines, all spectra normalized, LCF
// against the point method, the map's histograms, thickness against valence and the
// reference absorbances, drawn afresh into a plot panel from the data handed over.
namespace ResultPlots {

void draw(Displays::DispId id, DispABase *dab, QStylePainter *p, const ResultPlotData &data);
// One spectrum as read: mut, both Victoreen lines, the edge and the fit limits.
void drawSpectrum(DispABase *dab, QStylePainter *p, const AXafsData &spectrum);
// A region's mean absorbance against energy with the LCF map's fit of it and the scaled
// references c1 r1 and c2 r2.
void drawRegionSpectrum(DispABase *dab, QStylePainter *p, const LcfMapAnalysis::RegionSpectrum &spectrum);

} // namespace ResultPlots

#endif
