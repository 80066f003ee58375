// The map picture: building the colour image of a 1024 x 1024 and a 4096 x 4096 valence map
// (mask plane and one LUT colour per pixel, as a change of range or mask does), and drawing
// the built image into the widget at its fitted size. Goals: 30 ms and 200 ms to build.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "mapview.h"
#include "peakmemory.h"
#include "syntheticdata.h"

namespace {

// The synthetic example's known answer at every pixel, without running the map: the picture
// is measured, not the point method.
MapPictureData exampleMap(int n)
{
    SyntheticData s;
    s.nx = n;
    s.ny = n;
    MapPictureData data;
    data.nx = n;
    data.ny = n;
    data.points.resize(n * n);
    for (int iy = 0; iy < n; ++iy) {
        for (int ix = 0; ix < n; ++ix) {
            MapPoint &p = data.points[iy * n + ix];
            p.x = ix * SyntheticData::kPixelPitch;
            p.y = iy * SyntheticData::kPixelPitch;
            p.a = s.fraction(ix, iy);
            p.t = s.thickness(ix, iy);
        }
    }
    data.comments =
        QStringList{QStringLiteral("# AXIS 0 : X [mm] n= %1").arg(n), QStringLiteral("# AXIS 1 : Y [mm] n= %1").arg(n)};
    return data;
}

// args: the map's side and what changes: 0 the mask (values, mask plane and colours built
// anew, as a change of quantity or mask does), 1 the range (colours only, as a change of
// range or colour map does).
void BM_MapPictureBuild(benchmark::State &state)
{
    const int n = int(state.range(0));
    const bool rangeOnly = state.range(1) != 0;
    MapView view;
    view.setMap(exampleMap(n));
    view.setRange({2, 3});
    MapMaskRule rule;
    bool other = false;
    PeakMemory peak;
    for (auto _ : state) {
        other = !other;
        if (rangeOnly) {
            view.setRange(other ? MapRange{1.5, 3.5} : MapRange{2, 3});
        } else {
            rule.minThickness = other ? 0.55 : 0.5;
            view.setMaskRule(rule);
        }
        benchmark::DoNotOptimize(view.image().constBits());
    }
    // The disc's centre in the colour of valence 2.25, so a broken picture never passes.
    const MapColorScale scale(ColorMap::Viridis, rangeOnly && other ? MapRange{1.5, 3.5} : MapRange{2, 3});
    if (view.image().pixel(n * 23 / 64, n / 2) != scale.color(2.25))
        state.SkipWithError("the picture does not show the known valence");
    state.SetItemsProcessed(state.iterations() * qint64(n) * n);
    state.counters["peak_MB"] = peak.peakMB();
}

// args: the map's side. One paint of the built picture into a 900 x 700 widget.
void BM_MapPicturePaint(benchmark::State &state)
{
    const int n = int(state.range(0));
    MapView view;
    view.resize(900, 700);
    view.setMap(exampleMap(n));
    QImage target(view.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        view.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}

} // namespace

BENCHMARK(BM_MapPictureBuild)
    ->ArgNames({"side", "range_only"})
    ->Args({1024, 0})
    ->Args({4096, 0})
    ->Args({1024, 1})
    ->Args({4096, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MapPicturePaint)->ArgName("side")->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
