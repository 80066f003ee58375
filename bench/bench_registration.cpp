// Registering a 2048 x 2048 x 8 stack of float32 absorbances (the textured sample drifted
// by up to 20 pixels per frame): the shifts found against the reference row and every
// frame resampled onto its grid, as zendrel-batch does for "registration": {}. rise_MB is
// the memory above the start (the stack itself is 128 MB); rms_px the error of the shifts.
#include <benchmark/benchmark.h>

#include <cmath>

#include "a2ddata.h"
#include "analysisinputs.h"
#include "benchdata.h"
#include "peakmemory.h"
#include "registration.h"

namespace {

struct DriftedStack
{
    SyntheticData sample;
    AnalysisInputs inputs;
};

// Made once, on first use.
const DriftedStack &driftedStack()
{
    static const DriftedStack stack = [] {
        DriftedStack s;
        s.sample = BenchData::largeSample();
        s.sample.columns = SyntheticData::Columns::Absorbance;
        s.sample.drift(20, 1);
        for (int row = 0; row < s.sample.energies.size(); ++row) {
            A2DData records;
            s.sample.fillImage(row, records);
            auto frame = std::make_shared<A2DData>();
            frame->nx = records.nx;
            frame->ny = records.ny;
            frame->plane32.reserve(records.pixels.size());
            for (const A2DPixel &p : qAsConst(records.pixels))
                frame->plane32.append(float(p.i1));
            RowInput &in = s.inputs.rows[row];
            in.use = in.hasEnergy = true;
            in.energy = s.sample.energies[row];
            in.image = std::move(frame);
        }
        return s;
    }();
    return stack;
}

void BM_Register_Stack(benchmark::State &state)
{
    const DriftedStack &stack = driftedStack();
    double rms = 0;
    PeakMemory memory;
    for (auto _ : state) {
        AnalysisInputs in = stack.inputs;
        RegistrationChoice choice;
        choice.given = true;
        const RegistrationResult r = Registration::run(in, choice);
        if (!r.ok()) {
            state.SkipWithError("the registration was refused");
            return;
        }
        double squares = 0;
        const int ref = r.referenceRow - 1;
        for (const RegistrationChoice::RowShift &s : r.shifts) {
            const int i = s.row - 1;
            const double ex = s.shift.dx - (stack.sample.driftX[i] - stack.sample.driftX[ref]);
            const double ey = s.shift.dy - (stack.sample.driftY[i] - stack.sample.driftY[ref]);
            squares += ex * ex + ey * ey;
        }
        rms = std::sqrt(squares / (2 * (r.shifts.size() - 1)));
        benchmark::DoNotOptimize(in.rows[0].image);
    }
    state.counters["rms_px"] = rms;
    state.counters["peak_MB"] = memory.peakMB();
    state.counters["rise_MB"] = memory.riseMB();
}

} // namespace

BENCHMARK(BM_Register_Stack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
