/*
 * Passes the benchmarks to the console reporter, keeps the last iteration run of each benchmark
 * with its timing suffix stripped, and prints one summary table at the end. ReportContext records
 * the load average. ReportRuns stores the runs and prints either the full console table or one
 * done line per run. Finalize looks the runs up by fixed names and writes one row per measure:
 * time, CPU, rate, peak memory and a goal with its verdict. A measure that never ran shows "not
 * run", and a failed one shows its error message in place of the goal.
 */
#include "summaryreporter.h"

#include <algorithm>

#include <cstdio>
#include <thread>

namespace {

// Real time per iteration in seconds. The adjusted time is in the run's own unit, so dividing by
// that unit's multiplier converts it: 25 in milliseconds / 1000 = 0.025 s.
double seconds(const benchmark::BenchmarkReporter::Run &run)
{
    return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
}

// CPU time of the whole process (all threads) a pass: unlike the wall clock, hardly
// stretched when other work shares the cores.
double cpuSeconds(const benchmark::BenchmarkReporter::Run &run)
{
    return run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
}

// A counter's value, or 0 when the benchmark did not set it, so a missing counter reads as zero in
// every ratio and verdict below.
double counter(const benchmark::BenchmarkReporter::Run &run, const char *name)
{
    const auto it = run.counters.find(name);
    return it == run.counters.end() ? 0 : it->second.value;
}

// Formats one number into a 64-character buffer; snprintf cuts off any longer output.
std::string format(const char *pattern, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, v);
    return text;
}

// Benchmarks timed by the wall clock carry "/process_time/real_time" in their names.
std::string withoutSuffix(std::string name)
{
    // The suffixes are tried in this order, so "/process_time/real_time" loses "/real_time" first
    // and then "/process_time". For example, "BM_Map/method:0/threads:0/process_time/real_time"
    // becomes the key "BM_Map/method:0/threads:0". A name no longer than a suffix is left whole.
    for (const std::string suffix : {"/real_time", "/process_time"})
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            name.resize(name.size() - suffix.size());
    return name;
}

const char *verdict(bool met)
{
    return met ? "met" : "MISSED";
}

} // namespace

// Keeps the first load average the context reports and leaves the field as it was when the list is
// empty. Finalize prints the load line only when the value is not negative.
bool SummaryReporter::ReportContext(const Context &context)
{
    if (!context.cpu_info.load_avg.empty())
        loadAverage = context.cpu_info.load_avg.front();
    return ConsoleReporter::ReportContext(context);
}

// The console options follow details: the defaults when the full table is wanted, none otherwise.
SummaryReporter::SummaryReporter(bool details)
    : benchmark::ConsoleReporter(details ? OO_Defaults : OO_None), details(details)
{
}

void SummaryReporter::ReportRuns(const std::vector<Run> &reports)
{
    // Aggregate runs such as means are skipped. A later iteration run under the same stripped name
    // replaces the stored one.
    for (const Run &run : reports)
        if (run.run_type == Run::RT_Iteration)
            runs[withoutSuffix(run.benchmark_name())] = run;
    if (details) {
        ConsoleReporter::ReportRuns(reports);
        return;
    }
    // Without details, every report, aggregates included, gets a done line on stderr, which keeps
    // stdout for the summary table.
    for (const Run &run : reports)
        std::fprintf(stderr, "  done: %s\n", run.benchmark_name().c_str());
}

// Points into the map, and stays valid while runs is not changed. Returns nullptr for a name never
// reported.
const benchmark::BenchmarkReporter::Run *SummaryReporter::find(const std::string &name) const
{
    const auto it = runs.find(name);
    return it == runs.end() ? nullptr : &it->second;
}

// Prints one table row. A missing run shows dashes and "not run", and a failed one shows its error
// message instead of the goal. Otherwise the row has time and CPU in ms, the rate that rateKind
// selects (bytes as MB/s, items as Mpx/s, any other kind a dash) and the peak_MB counter.
void SummaryReporter::line(const char *item, const char *what, const std::string &name, const char *rateKind,
                           const std::string &goal)
{
    const Run *run = find(name);
    std::string time = "-", cpu = "-", rate = "-", peak = "-", result = goal;
    if (!run) {
        result = "not run";
    } else if (run->error_occurred) {
        result = run->error_message;
    } else {
        time = format("%.1f ms", seconds(*run) * 1e3);
        cpu = format("%.1f ms", cpuSeconds(*run) * 1e3);
        // The rate counters are already per second, so dividing by 1e6 gives decimal MB and Mpx.
        if (std::string(rateKind) == "MB/s")
            rate = format("%.0f MB/s", counter(*run, "bytes_per_second") / 1e6);
        else if (std::string(rateKind) == "Mpx/s")
            rate = format("%.1f Mpx/s", counter(*run, "items_per_second") / 1e6);
        peak = format("%.0f", counter(*run, "peak_MB"));
    }
    std::printf("%-3s %-46s %11s %11s %13s %8s  %s\n", item, what, time.c_str(), cpu.c_str(), rate.c_str(),
                peak.c_str(), result.c_str());
}

void SummaryReporter::Finalize()
{
    // The base class finishes its own output first, so the summary comes after it.
    ConsoleReporter::Finalize();
    std::printf("\nzendrel benchmarks: summary (time = wall clock, cpu = all threads, peak = resident memory of "
                "the process, MB)\n");
    // Warns when the load average is above the core count, for example 9.0 on 8 cores.
    if (loadAverage >= 0)
        std::printf("load average at the start %.1f on %u cores%s\n", loadAverage, std::thread::hardware_concurrency(),
                    loadAverage > std::thread::hardware_concurrency() ? ": other work stretches the wall-clock times"
                                                                      : "");
    // The heading uses the same column widths as line().
    std::printf("%-3s %-46s %11s %11s %13s %8s  %s\n", "#", "measure", "time", "cpu", "rate", "peak", "goal: result");

    // 1. Loading, against reading and splitting the same bytes.
    line("1", "read + split lines of a 1024x1024 file", "BM_Load_ReadAndSplit", "MB/s", "floor of any reader");
    const Run *split = find("BM_Load_ReadAndSplit");
    for (const char *name : {"BM_Load_A2DData", "BM_Load_AEPoint"}) {
        const Run *load = find(name);
        // Read-and-split is the yardstick for both loaders. Each passes at 400 MB/s or more and at
        // no more than 5 times its time: 40 ms against 10 ms is 4.0x, which is met if the rate
        // also holds. Without both runs the goal is printed with no verdict.
        std::string goal = "goal >= 400 MB/s, <= 5x read+split";
        if (load && split && !load->error_occurred && !split->error_occurred) {
            const double mbs = counter(*load, "bytes_per_second") / 1e6;
            const double ratio = seconds(*load) / seconds(*split);
            goal += format(": %.1fx read+split, ", ratio) + verdict(mbs >= 400 && ratio <= 5);
        }
        line("1",
             std::string(name) == "BM_Load_A2DData" ? "load 1024x1024 file (A2DData::readFile)"
                                                    : "load 1024x1024 file (AEPoint::loadData)",
             name, "MB/s", goal);
    }

    // 1. Loading a 2048 x 2048 x 8 image stack: 1 GB/s from an uncompressed float32 HDF5
    // file, and the rows in less than twice the file's size.
    const struct
    {
        const char *name;
        const char *what;
        double leastMBs;
    } stacks[] = {{"BM_Load_Stack/kind:0", "load 2048x2048x8 HDF5 float32 absorbance", 1000},
                  {"BM_Load_Stack/kind:1", "the same, gzip", 0},
                  {"BM_Load_Stack/kind:2", "HDF5 float32 intensities + flat field", 0},
                  {"BM_Load_Stack/kind:3", "multi-page float32 TIFF", 0}};
    for (const auto &st : stacks) {
        const Run *run = find(st.name);
        // A leastMBs of 0 drops the rate from the goal, so only memory is judged for those kinds.
        std::string goal = st.leastMBs > 0 ? format("goal >= %.0f MB/s, ", st.leastMBs) : std::string();
        goal += "memory < 2x file";
        // The gzip kind replaces its whole goal with a fixed note and gets no verdict.
        if (std::string(st.name) == "BM_Load_Stack/kind:1") {
            goal = "inflated on all cores (the library alone uses one; the synthetic images compress far)";
        } else if (run && !run->error_occurred) {
            // The rise above the start over the file's size must stay below 2: 200 MB over 128 MB
            // is 1.56x.
            const double ratio = counter(*run, "rise_MB") / counter(*run, "file_MB");
            goal += format(": %.2fx, ", ratio) +
                    verdict(ratio < 2 && counter(*run, "bytes_per_second") / 1e6 >= st.leastMBs);
        }
        line("1", st.what, st.name, "MB/s", goal);
    }

    // 2. The map by each method.
    const struct
    {
        const char *name;
        const char *what;
    } maps[] = {{"BM_Map/method:0/threads:0", "map 1024x1024, 3 rows (three-point)"},
                {"BM_Map/method:1/threads:0", "map 1024x1024, 4 rows (exact)"},
                {"BM_Map/method:2/threads:0", "map 1024x1024, 6 rows (least squares)"},
                {"BM_Map_AfterFill/method:0/threads:0", "the same after a Qt fill (three-point)"},
                {"BM_Map_AfterFill/method:1/threads:0", "the same after a Qt fill (exact)"},
                {"BM_Map_AfterFill/method:2/threads:0", "the same after a Qt fill (least squares)"},
                {"BM_Panel_CalcMap", "FourPs::calcMap, 6 loaded rows"}};
    for (const auto &m : maps) {
        const Run *run = find(m.name);
        // Each map passes at 20 million pixels a second, which is one 1024 x 1024 map in about 52
        // ms.
        std::string goal = "goal >= 20 Mpx/s";
        if (run && !run->error_occurred)
            goal += std::string(": ") + verdict(counter(*run, "items_per_second") >= 20e6);
        line("2", m.what, m.name, "Mpx/s", goal);
    }

    // 3. and 4. A click, and the repaint after it.
    const Run *click = find("BM_Panel_CalcBoth");
    // Labelled Mpx/s, so the rate column shows the click's items rate. The verdict is the wall
    // time against 0.1 s.
    line("3", "calcBoth (a click), 6 rows, spectra loaded", "BM_Panel_CalcBoth", "Mpx/s",
         std::string("goal <= 100 ms") +
             (click && !click->error_occurred ? std::string(": ") + verdict(seconds(*click) <= 0.1) : ""));
    // The session benchmarks run one iteration, so their names carry "/iterations:1". Their row is
    // printed directly from the session's counters, with the slowest click judged against 100 ms.
    // line() is used only for the not-run or error row.
    const Run *session = find("BM_Panel_UserSession/iterations:1");
    if (session && !session->error_occurred) {
        const double slowest = counter(*session, "slowest_ms");
        std::printf("%-3s %-46s %11s %11s %13s %8s  %s\n", "3", "user: 6 rows loaded, slowest of 10 clicks/drags",
                    format("%.1f ms", slowest).c_str(), "", "", "",
                    (std::string("goal <= 100 ms: ") + verdict(slowest <= 100) +
                     format(" (first %.1f ms", counter(*session, "first_ms")) +
                     format(", mean %.1f ms", counter(*session, "mean_ms")) +
                     format(", %.0f page faults a click)", counter(*session, "faults")))
                        .c_str());
    } else {
        line("3", "user: 6 rows loaded, slowest of 10 clicks/drags", "BM_Panel_UserSession/iterations:1", "", "");
    }
    // The same for the shown window, without the page-fault count.
    const Run *window = find("BM_Window_UserSession/iterations:1");
    if (window && !window->error_occurred) {
        const double slowest = counter(*window, "slowest_ms");
        std::printf("%-3s %-46s %11s %11s %13s %8s  %s\n", "3", "window shown: 6 rows, slowest of 10 clicks/drags",
                    format("%.1f ms", slowest).c_str(), "", "", "",
                    (std::string("goal <= 100 ms: ") + verdict(slowest <= 100) +
                     format(" (first %.1f ms", counter(*window, "first_ms")) +
                     format(", mean %.1f ms)", counter(*window, "mean_ms")))
                        .c_str());
    } else {
        line("3", "window shown: 6 rows, slowest of 10 clicks/drags", "BM_Window_UserSession/iterations:1", "", "");
    }
    const Run *paint = find("BM_Panel_RepaintDisplays");
    // No rate kind, so the rate column stays a dash. The verdict compares the wall time with 50
    // ms.
    line("4", "repaint of the display set after the map", "BM_Panel_RepaintDisplays", "",
         std::string("goal <= 50 ms") +
             (paint && !paint->error_occurred ? std::string(": ") + verdict(seconds(*paint) <= 0.05) : ""));

    // 5. The large set.
    const Run *large = find("BM_Panel_Large2048x8/iterations:1");
    // Load and map are timed within one run and reported through counters, which gives three rows.
    // The load rate is the text's size over the load time: 1000 MB in 2.5 s is 400 MB/s.
    if (large && !large->error_occurred) {
        const double load = counter(*large, "load_s");
        const double ratio = counter(*large, "rise_per_record");
        std::printf(
            "%-3s %-46s %11s %11s %13s %8.0f  %s\n", "5", "2048x2048x8: load through the multiple selector",
            format("%.2f s", load).c_str(), format("%.2f s", counter(*large, "load_cpu_s")).c_str(),
            format("%.0f MB/s", counter(*large, "text_MB") / load).c_str(), counter(*large, "peak_MB"),
            (std::string("goal < 5 s: ") + verdict(load < 5) + format(" (CPU %.2f s)", counter(*large, "load_cpu_s")))
                .c_str());
        // The map rate takes 2048 x 2048 pixels, about 4.19 million, over map_s. The memory
        // verdict needs rise_per_record below 1.3.
        std::printf("%-3s %-46s %11s %11s %13s %8s  %s\n", "5", "2048x2048x8: then calcMap",
                    format("%.2f s", counter(*large, "map_s")).c_str(),
                    format("%.2f s", counter(*large, "map_cpu_s")).c_str(),
                    format("%.1f Mpx/s", 2048.0 * 2048 / counter(*large, "map_s") / 1e6).c_str(), "",
                    (format("CPU %.2f s; memory rise ", counter(*large, "map_cpu_s")) +
                     format("%.0f MB = ", counter(*large, "rise_MB")) +
                     format("%.2fx the records (goal < 1.3x): ", ratio) + verdict(ratio < 1.3))
                        .c_str());
        // The longer of the two frame counters is judged against 50 ms.
        const double frame = std::max(counter(*large, "load_frame_ms"), counter(*large, "map_frame_ms"));
        std::printf("%-3s %-46s %11s %11s %13s %8s  %s\n", "5", "2048x2048x8: longest frame, load and map",
                    format("%.1f ms", frame).c_str(), "", "", "",
                    (std::string("goal <= 50 ms: ") + verdict(frame <= 50) +
                     format(" (load %.1f ms", counter(*large, "load_frame_ms")) +
                     format(", map %.1f ms)", counter(*large, "map_frame_ms")))
                        .c_str());
    } else {
        line("5", "2048x2048x8: load and map", "BM_Panel_Large2048x8/iterations:1", "", "");
    }

    // 6. Writing.
    const Run *write = find("BM_Write_Map");
    // 200e6 bytes a second is the goal's 200 MB/s in decimal megabytes.
    line("6", "Write: 1024x1024 map file + histograms", "BM_Write_Map", "MB/s",
         std::string("goal >= 200 MB/s") +
             (write && !write->error_occurred
                  ? std::string(": ") + verdict(counter(*write, "bytes_per_second") >= 200e6)
                  : ""));

    // 7. and 8. The hand-written fast paths beside the plain library paths: CPU time of the
    // process, which other work on the machine does not stretch as it does the wall clock.
    const struct
    {
        const char *fast;
        const char *plain;
        const char *what;
    } paths[] = {{"BM_Numbers<handWritten>", "BM_Numbers<plain>", "numbers of a 1024x1024 file"},
                 {"BM_MapText/plain:0", "BM_MapText/plain:1", "map-file text of 1024x1024"}};
    int item = 7;
    // Each pair gets a row for its fast run and then one for its plain run. The plain row adds its
    // CPU time over the fast run's: 30 ms over 12 ms is 2.50x. item starts at 7, so the first pair
    // and its library row are item 7 and the second pair's are item 8.
    for (const auto &p : paths) {
        const Run *fast = find(p.fast);
        const Run *plain = find(p.plain);
        for (const Run *run : {fast, plain}) {
            const bool isFast = run == fast;
            const std::string what = std::string(p.what) + (isFast ? ", hand-written" : ", plain library");
            const std::string name = isFast ? p.fast : p.plain;
            std::string note = isFast ? "fast path" : "plain path";
            if (run && !run->error_occurred) {
                // CPU time rather than wall time, converted in the same way as cpuSeconds.
                const double cpu = run->GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run->time_unit);
                note += format(": CPU %.1f ms", cpu * 1e3);
                if (!isFast && fast && !fast->error_occurred)
                    note += format(" = %.2fx the fast path's", run->GetAdjustedCPUTime() / fast->GetAdjustedCPUTime());
            }
            line(std::to_string(item).c_str(), what.c_str(), name, "MB/s", note);
        }
        // The library row depends on the item. The numbers pair gets the fast_float row and the
        // map-text pair the {fmt} row, each compared with that pair's fast run.
        if (item == 7) {
            // Debian's fast_float beside the hand-written conversion, on the same numbers.
            const Run *library = find("BM_Numbers<fastFloat>");
            std::string note = "fast_float";
            if (library && !library->error_occurred && fast && !fast->error_occurred)
                note += format(": CPU %.1f ms", cpuSeconds(*library) * 1e3) +
                        format(" = %.2fx the fast path's", library->GetAdjustedCPUTime() / fast->GetAdjustedCPUTime());
            line("7", "numbers of a 1024x1024 file, fast_float", "BM_Numbers<fastFloat>", "MB/s", note);
        } else {
            // Debian's {fmt} beside the map file's formatter, on the same map.
            const Run *library = find("BM_MapText/plain:2");
            std::string note = "{fmt}";
            if (library && !library->error_occurred && fast && !fast->error_occurred)
                note += format(": CPU %.1f ms", cpuSeconds(*library) * 1e3) +
                        format(" = %.2fx the fast path's", library->GetAdjustedCPUTime() / fast->GetAdjustedCPUTime());
            line("8", "map-file text of 1024x1024, {fmt}", "BM_MapText/plain:2", "MB/s", note);
        }
        ++item;
    }
    // 9. Uncertainties and alignment.
    const struct
    {
        const char *name;
        const char *what;
    } sigmas[] = {{"BM_SigmaMap/method:0/threads:0", "sigma planes 1024x1024 (three-point)"},
                  {"BM_SigmaMap/method:1/threads:0", "sigma planes 1024x1024 (exact)"},
                  {"BM_SigmaMap/method:2/threads:0", "sigma planes 1024x1024 (least squares)"},
                  {"BM_SigmaMap/method:2/threads:1", "the same on one thread"}};
    for (const auto &m : sigmas) {
        const Run *run = find(m.name);
        // Sigma planes pass at 10 million pixels a second, half the rate the maps must reach.
        std::string goal = "goal >= 10 Mpx/s";
        if (run && !run->error_occurred)
            goal += std::string(": ") + verdict(counter(*run, "items_per_second") >= 10e6);
        line("9", m.what, m.name, "Mpx/s", goal);
    }
    for (const char *name : {"BM_AlignEdges/criterion:0", "BM_AlignEdges/criterion:1", "BM_LcfShiftFit"}) {
        const Run *run = find(name);
        // The alignment label comes from the name's last character, 0 or 1. The verdict tests the
        // wall time below 0.1 s.
        const std::string what = std::string(name) == "BM_LcfShiftFit" ? "LCF with fitted shift, 2,001 points"
                                 : std::string(name).back() == '0'     ? "align edges (normalized), 2,001 points"
                                                                       : "align edges (derivatives), 2,001 points";
        line("9", what.c_str(), name, "",
             std::string("goal well under 1 s") +
                 (run && !run->error_occurred ? std::string(": ") + verdict(seconds(*run) < 0.1) : ""));
    }
    {
        // 10. The map picture: building the colour image, and one paint of it.
        const struct
        {
            const char *name;
            const char *what;
            double goal;
        } pictures[] = {{"BM_MapPictureBuild/side:1024/range_only:0", "map picture 1024x1024: mask changed", 0.03},
                        {"BM_MapPictureBuild/side:4096/range_only:0", "map picture 4096x4096: mask changed", 0.2},
                        {"BM_MapPictureBuild/side:1024/range_only:1", "map picture 1024x1024: range changed", 0.03},
                        {"BM_MapPictureBuild/side:4096/range_only:1", "map picture 4096x4096: range changed", 0.2},
                        {"BM_MapPicturePaint/side:1024", "map picture 1024x1024: one paint", 0},
                        {"BM_MapPicturePaint/side:4096", "map picture 4096x4096: one paint", 0}};
        for (const auto &m : pictures) {
            const Run *run = find(m.name);
            // A goal of 0 leaves the goal text empty and the rate column a dash. Otherwise the
            // goal in seconds is shown in ms (0.03 as 30 ms) and judged against the wall time.
            std::string goal = m.goal > 0 ? format("goal <= %.0f ms", m.goal * 1000) : std::string();
            if (run && !run->error_occurred && m.goal > 0)
                goal += std::string(": ") + verdict(seconds(*run) <= m.goal);
            line("10", m.what, m.name, m.goal > 0 ? "Mpx/s" : "", goal);
        }
    }
    {
        // 11. Registration of a drifting stack: the shifts found and every frame resampled.
        const char *name = "BM_Register_Stack/iterations:3";
        const Run *run = find(name);
        // The name carries "/iterations:3" from the fixed iteration count. Only the time enters
        // the verdict; the memory rise against the 128 MB stack and the shifts' RMS are printed
        // beside it.
        std::string goal = "goal <= 3 s on 2 cores, memory <= 2x the stack";
        if (run && !run->error_occurred)
            goal += format(" (rise %.0f MB of 128", counter(*run, "rise_MB")) +
                    format("; shifts RMS %.3f px): ", counter(*run, "rms_px")) + verdict(seconds(*run) <= 3);
        line("11", "register 2048x2048x8 float32 (find + apply)", name, "", goal);
    }
    // 12. The per-pixel LCF map over a full stack, beside the stack's read rate.
    const struct
    {
        const char *name;
        const char *what;
        double goal;
    } lcfMaps[] = {{"BM_LcfMap/size:1024/fit:1", "LCF map 1024x1024x100 HDF5 float32", 1.5},
                   {"BM_LcfMap/size:1024/fit:0", "  its bands read alone", 0},
                   {"BM_LcfMap/size:2048/fit:1", "LCF map 2048x2048x100 HDF5 float32", 5},
                   {"BM_LcfMap/size:2048/fit:0", "  its bands read alone", 0}};
    for (const auto &m : lcfMaps) {
        const Run *run = find(m.name);
        // The fit:0 runs only read the bands and have no time goal. Every successful run also
        // shows its memory rise against 600 MB, which is printed but not judged.
        std::string goal = m.goal > 0 ? format("goal <= %.1f s", m.goal) : std::string();
        if (run && !run->error_occurred) {
            if (m.goal > 0)
                goal += std::string(": ") + verdict(seconds(*run) <= m.goal);
            goal += format("; memory beyond the maps %.0f MB (goal <= 600)", counter(*run, "rise_MB"));
        }
        line("12", m.what, m.name, "MB/s", goal);
    }
    // 13. A live measurement: a set's map after its last frame.
    const struct
    {
        const char *name;
        const char *what;
        double goal;
    } liveSets[] = {{"BM_LiveSet/size:1024/write:0", "live set 1024x1024x6: frames read, map", 0},
                    {"BM_LiveSet/size:2048/write:0", "live set 2048x2048x6: frames read, map", 1},
                    {"BM_LiveSet/size:2048/write:1", "  the same, map files written", 0}};
    for (const auto &m : liveSets) {
        const Run *run = find(m.name);
        // Only the 2048 set without writing has a time goal, 1 s.
        std::string goal = m.goal > 0 ? format("goal <= %.0f s", m.goal) : std::string();
        if (run && !run->error_occurred && m.goal > 0)
            goal += std::string(": ") + verdict(seconds(*run) <= m.goal);
        line("13", m.what, m.name, "", goal);
    }
    const Run *liveWindow = find("BM_LiveWindow/size:2048/iterations:1");
    // Printed from the window's longest-frame counter, judged against 50 ms.
    if (liveWindow && !liveWindow->error_occurred) {
        const double longest = counter(*liveWindow, "longest_frame_ms");
        std::printf("%-3s %-46s %11s %11s %13s %8s  %s\n", "13", "live view: 2 sets of 2048x2048 at 1 frame/s",
                    format("%.1f ms", longest).c_str(), "", "", "",
                    (std::string("longest frame of the window; goal <= 50 ms: ") + verdict(longest <= 50)).c_str());
    } else {
        line("13", "live view: 2 sets of 2048x2048 at 1 frame/s", "BM_LiveWindow/size:2048/iterations:1", "", "");
    }
    // Flushes stdout so that the whole table is out before the program goes on to exit.
    std::fflush(stdout);
}
