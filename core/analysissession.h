#ifndef ANALYSISSESSION_H
#define ANALYSISSESSION_H

#include <QObject>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

#include "analysis.h"
#include "lcfmapanalysis.h"
#include "lcfvs4pspoint.h"

// The analysis as the window holds it, free of widgets: the last result of each step (the point method with its T
// ratios, the fit with its comparisons to the point method) and the map, held once. The window's panel writes its
// fields' inputs and the results of the work it ran into it and shows what it announces;
// a test drives it directly.
//
// Each step posts its messages (posted), as the panel shows them: a refusal that the steps
// of one click share (a reference missing) is said once, by the first step.
class AnalysisSession : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // What one click computes: the map, and the point method and the fit when asked for.
    struct Click
    {
        MapResult map;
        bool withPoint = false;
        PointResult point;
        bool withFit = false;
        LcfResult fit;
    };
    // The steps of a click on inputs, computed now (the window computes them on its runner).
    static Click compute(const AnalysisInputs &inputs, bool withPoint, bool withFit);

    // Takes a click's results, computed from inputs, as the last ones.
    void takeClick(const AnalysisInputs &inputs, Click click);
    // "Calc." of the target, the fit alone and the T ratio alone, computed here on inputs.
    void pointMethod(const AnalysisInputs &inputs);
    void lcf(const AnalysisInputs &inputs);
    // The T ratios the M2/M3 plot draws, taken from the rows with their message line.
    void tRatio(const AnalysisInputs &inputs);

    // The last map (refused or empty when there is none), as Write writes it.
    const MapResult &map() const { return current; }
    // The map as the result plots show it: none when the last map was refused.
    int mapNx() const { return current.ok() ? current.nx : 0; }
    int mapNy() const { return current.ok() ? current.ny : 0; }
    const QVector<MapPoint> &mapPoints() const { return current.points; }
    const PointResult &point() const { return lastPoint; }
    const LcfResult &fit() const { return lastFit; }
    // a and the valence of the last point method that gave one.
    const double &pointA() const { return a; }
    double pointValence() const { return valence; }
    const TRatio &tRatios() const { return ratios; }
    // The fits compared with the point method, one a fit that gave a result.
    const QVector<LCFvs4PSPoint> &comparisons() const { return compared; }
    void clearComparisons();
    // The per-pixel LCF map of a stack (none until one was made: null), computed elsewhere
    // (LcfMapAnalysis::run) and taken as the last one; its maps alone, for the picture.
    void takeLcfMap(LcfMapAnalysis::Outcome outcome);
    // No LCF map any more (the stack it came from was replaced); announced when there was one.
    void clearLcfMap();
    std::shared_ptr<const LcfMapAnalysis::Outcome> lcfMap() const { return lcfMade; }
    std::shared_ptr<const LcfMapResult> lcfMaps() const;
    // The last point map's valence less the LCF map's per pixel; empty unless both exist
    // with the same size.
    std::vector<double> valenceDifference() const;
    // As if the fits had given these (the plot of the comparisons shown alone).
    void setComparisons(const QVector<LCFvs4PSPoint> &c);

signals:
    void posted(const QStringList &lines);
    void mapChanged();
    void pointChanged();
    void fitChanged();
    void comparisonsChanged();
    void tRatiosChanged();
    void lcfMapChanged();

private:
    // Posts lines, but none of the refusals the steps of the click share.
    void post(const QStringList &lines);
    // inputs: those the result came from, for the T ratios of a refusal. Not kept: they
    // hold the rows' images, which a newer read replaces.
    void takePoint(const PointResult &r, const AnalysisInputs &inputs);
    void takeFit(const LcfResult &r);

    MapResult current;
    PointResult lastPoint;
    LcfResult lastFit;
    double a = 0;
    double valence = 0;
    TRatio ratios;
    QVector<LCFvs4PSPoint> compared;
    QStringList sharedRefusals;
    std::shared_ptr<const LcfMapAnalysis::Outcome> lcfMade;
};

#endif
