#include "resultplotfiles.h"

#include "axafsdata.h"
#include "ccolors.h"
#include "displays.h"
#include "histgram.h"
#include "mapimagefiles.h"
#include "mappanel.h"
#include "mapregion.h"
#include "resultplots.h"

bool ResultPlotFiles::save(const BatchRun::PlotInput &input, ResultSet &set, QString &error)
{
    const BatchJob &job = *input.job;
    const AnalysisInputs &in = input.analysis->inputs();
    const MapResult *map = input.map;

    // What a window shows after the same steps: a fresh window's palette and normalization.
    // The inputs outlive the drawing: the data only points into them.
    ResultPlotData d = ResultPlotData::of(std::shared_ptr<const AnalysisInputs>(std::shared_ptr<void>(), &in));
    d.spectrumPlots = true;
    d.colours = CColors().colors;
    d.byTwoVics = true;
    // The window shows the region once "Align edges" has run.
    d.alignRegion = job.alignGiven && in.alignFrom < in.alignTo;
    if (input.lcf)
        d.lcfCurve = &input.lcf->fit.curve;
    // One comparison: the window's plot keeps every one of its session.
    if (input.point && input.lcf)
        d.comparisons.append({input.point->a, input.point->valence, input.lcf->a, input.lcf->valence});
    Histgram histA, histT;
    histA.layout(in.valenceHistogram.from, in.valenceHistogram.to, in.valenceHistogram.boxes);
    histT.layout(in.thicknessHistogram.from, in.thicknessHistogram.to, in.thicknessHistogram.boxes);
    MapPictureData picture;
    QVector<quint8> mask;
    const MapRange histogramRange{std::min(in.valenceHistogram.from, in.valenceHistogram.to),
                                  std::max(in.valenceHistogram.from, in.valenceHistogram.to)};
    if (map) {
        histA = map->histA;
        histT = map->histT;
        picture = MapImageFiles::pictureData(*map);
        d.mapPoints = &map->points;
        // The mask applies to the histograms and the t/a plot when the job says so.
        if (job.picture.maskPlots) {
            mask = job.picture.maskRule(picture, histogramRange).plane(picture);
            countUnmasked(picture, mask, &histA, &histT);
        }
        d.mask = &mask;
    }
    d.histA = &histA;
    d.histT = &histT;

    Displays displays;
    QObject::connect(&displays, &Displays::draw,
                     [&d](Displays::DispId id, DispABase *dab, QStylePainter *p) { ResultPlots::draw(id, dab, p, d); });
    MapPanel *mapPanel = displays.mapPanel();
    mapPanel->setValenceHistogramRange(in.valenceHistogram.from, in.valenceHistogram.to);
    mapPanel->setChoice(job.picture);
    if (map)
        mapPanel->setMap(picture);

    PlotChoice choice = job.plots;
    if (choice.width <= 0) {
        choice.width = kWidth;
        choice.height = kHeight;
    }
    return displays.addPlots(set, job.plotFolder, choice, error);
}
