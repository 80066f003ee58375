#ifndef SUMMARYREPORTER_H
#define SUMMARYREPORTER_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// A short summary of the benchmarks: each measured item with its time, rate and peak
// memory beside the goal it is held to; with details, Google Benchmark's own table first.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    explicit SummaryReporter(bool details);
    bool ReportContext(const Context &context) override;
    void ReportRuns(const std::vector<Run> &reports) override;
    void Finalize() override;

private:
    const Run *find(const std::string &name) const;
    void line(const char *item, const char *what, const std::string &name, const char *rateKind,
              const std::string &goal);

    std::map<std::string, Run> runs;
    bool details = false;
    double loadAverage = -1; // over the last minute, when the system tells
};

#endif
