// The hand-written fast paths beside the plain library paths they fall back to, on the
// same data, so that what each buys can be read off: the conversion of an image file's
// numbers (TextLine's word-at-a-time decimals against std::from_chars), and the text of a
// map file (MapFile's six digits in whole-number arithmetic against std::to_chars and
// {fmt}, with the tie rule). Each plain path is checked to give the very bits or bytes of
// the fast one on this data before it is timed.
#include <benchmark/benchmark.h>
// Debian's fast_float (libfast-float-dev) is measured beside the hand-written conversion
// when it is installed; the program itself does not use it (see BM_Numbers<fastFloat>).
#if __has_include(<fast_float/fast_float.h>)
#include <fast_float/fast_float.h>
#define ZENDREL_BENCH_FAST_FLOAT 1
#endif
// Debian's {fmt} (libfmt-dev) likewise beside the map file's six-digit formatter, when it
// is installed: header-only, the format compiled in. The program does not use it: on the
// 2-core machine (load average 7-9) it took 4.6 times the hand-written formatter's CPU
// time on this map, std::to_chars 2.6 times (BM_MapText, plain:2 and plain:1).
#if __has_include(<fmt/compile.h>)
#define FMT_HEADER_ONLY
#include <fmt/compile.h>
#include <fmt/format.h>
#define ZENDREL_BENCH_FMT 1
#endif

#include <QBuffer>
#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "benchdata.h"
#include "mapfile.h"
#include "parallelparts.h"
#include "sixdigits.h"
#include "textline.h"
#include "valencemap.h"

namespace {

// The text of the first 1024 x 1024 image, with the zero bytes after it that the
// word-at-a-time conversion may read.
const std::vector<char> &imageText()
{
    static std::vector<char> text;
    if (text.empty()) {
        QFile file(BenchData::instance().imageFiles().at(0));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            text.assign(bytes.constData(), bytes.constData() + bytes.size());
            text.resize(text.size() + 32, '\0');
        }
    }
    return text;
}

// Calls take(begin, end) for every blank-separated token of the data lines (those not
// starting with '#') of text.
template <typename Take> void forEachToken(const std::vector<char> &text, const Take &take)
{
    const char *p = text.data();
    const char *const end = p + text.size() - 32;
    while (p < end) {
        if (*p == '#') {
            p = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            p = p ? p + 1 : end;
            continue;
        }
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        const char *start = p;
        while (p < end && *p != ' ' && *p != '\t' && *p != '\n')
            ++p;
        if (p > start)
            take(start, p);
        if (p < end && *p == '\n')
            ++p;
    }
}

// The fast path as the 2-D reader takes it: a short decimal from two words, else the
// exact decimal, else the full conversion.
double handWritten(const char *begin, const char *end)
{
    double v = 0;
    const char *stop = begin;
    if ((TextLine::shortDecimal(begin, v, stop) && stop == end) ||
        (TextLine::quickPrefix(begin, end, end + 32, v, stop) && stop == end))
        return v;
    return TextLine::number(begin, end);
}

double plain(const char *begin, const char *end)
{
    double v = 0;
    const std::from_chars_result r = std::from_chars(begin, end, v, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == end ? v : TextLine::number(begin, end);
}

#ifdef ZENDREL_BENCH_FAST_FLOAT
// Debian's fast_float (Eisel-Lemire, correctly rounded) in place of std::from_chars. On
// the 2-core machine it took 1.2 to 2.5 times the hand-written path's CPU time on these
// numbers (std::from_chars 1.4 to 3.0 times), so the reader keeps its own.
double fastFloat(const char *begin, const char *end)
{
    double v = 0;
    const fast_float::from_chars_result r = fast_float::from_chars(begin, end, v);
    return r.ec == std::errc() && r.ptr == end ? v : TextLine::number(begin, end);
}
#endif

template <double (*Convert)(const char *, const char *)> void BM_Numbers(benchmark::State &state)
{
    const std::vector<char> &text = imageText();
    bool same = !text.empty();
    forEachToken(text, [&](const char *b, const char *e) {
        const double x = handWritten(b, e), y = Convert(b, e);
        same = same && std::memcmp(&x, &y, sizeof x) == 0;
    });
    if (!same) {
        state.SkipWithError("the two conversions differ on this file");
        return;
    }
    for (auto _ : state) {
        double sum = 0;
        forEachToken(text, [&](const char *b, const char *e) { sum += Convert(b, e); });
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * qint64(text.size() - 32));
}

// A device that takes every byte and keeps none: only the formatting is timed.
class Sink : public QIODevice
{
public:
    Sink() { open(QIODevice::WriteOnly); }
    qint64 written = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 length) override
    {
        written += length;
        return length;
    }
};

// The 'g' format of six digits of a finite non-zero v by a library's correctly rounded
// conversion; returns the end.
char *toChars(char *out, char *end, double v)
{
    return std::to_chars(out, end, v, std::chars_format::general, 6).ptr;
}

#ifdef ZENDREL_BENCH_FMT
char *withFmt(char *out, char *end, double v)
{
    return fmt::format_to_n(out, size_t(end - out), FMT_COMPILE("{:.6g}"), v).out;
}
#endif

// A plain path of a field: the 'g' format of six digits by Format, with Qt's rounding of
// an exact tie away from zero, "nan" and "0" for every NaN and zero, padded to ten
// characters. The tie test is the map file's own.
template <char *(*Format)(char *, char *, double)> char *plainField(char *out, double v)
{
    char text[32];
    int n = 0;
    if (std::isnan(v)) {
        std::memcpy(text, "nan", 3);
        n = 3;
    } else if (v == 0) {
        text[0] = '0';
        n = 1;
    } else {
        if (std::isfinite(v) && SixDigits::isSixDigitTie(v))
            v = std::nextafter(v, v > 0 ? HUGE_VAL : -HUGE_VAL);
        n = int(Format(text, text + sizeof text, v) - text);
    }
    for (int pad = n; pad < 10; ++pad)
        *out++ = ' ';
    std::memcpy(out, text, size_t(n));
    return out + n;
}

template <char *(*Format)(char *, char *, double)> char *plainLine(char *out, const MapPoint &p, double v1, double v2)
{
    *out++ = ' ';
    out = plainField<Format>(out, p.x);
    *out++ = ' ';
    out = plainField<Format>(out, p.y);
    std::memcpy(out, "    ", 4);
    out = plainField<Format>(out + 4, p.a);
    *out++ = ' ';
    out = plainField<Format>(out, v1 * p.a + v2 * (1 - p.a));
    *out++ = ' ';
    out = plainField<Format>(out, p.t);
    *out++ = '\n';
    return out;
}

// The pixel lines of the map file by the plain path, in the parts and on the threads the
// map file uses, written to device in file order.
template <char *(*Format)(char *, char *, double)>
void plainMapText(QIODevice &device, const QVector<MapPoint> &points, qint64 nx, double v1, double v2)
{
    constexpr qint64 kLinesPerPart = 16384;
    const qint64 total = points.size();
    const int threads = int(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 4));
    std::vector<std::unique_ptr<char[]>> room;
    std::vector<char *> ends(size_t(threads), nullptr);
    for (int i = 0; i < threads; ++i)
        room.emplace_back(new char[size_t(kLinesPerPart * 81)]);
    for (qint64 first = 0; first < total; first += kLinesPerPart * threads) {
        ParallelParts::run(threads, [&](int i) {
            const qint64 from = std::min(total, first + i * kLinesPerPart);
            const qint64 to = std::min(total, from + kLinesPerPart);
            char *out = room[size_t(i)].get();
            for (qint64 k = from; k < to; ++k) {
                out = plainLine<Format>(out, points[int(k)], v1, v2);
                if ((k + 1) % nx == 0)
                    *out++ = '\n';
            }
            ends[size_t(i)] = out;
        });
        for (int i = 0; i < threads; ++i)
            device.write(room[size_t(i)].get(), ends[size_t(i)] - room[size_t(i)].get());
    }
}

// The least-squares map of the standard set, as "Write" would take it.
const QVector<MapPoint> &mapPoints()
{
    static QVector<MapPoint> points;
    if (points.isEmpty()) {
        BenchData &data = BenchData::instance();
        const QVector<A2DData> &images = data.images();
        const SyntheticData &s = data.sample();
        auto rowOf = [&](int row) {
            const double e = s.energies.at(row);
            return ValenceMapRow{e, SyntheticData::reference(1, e), SyntheticData::reference(2, e), &images.at(row)};
        };
        ValenceMap::run(ValenceMapMethod::LeastSquares, {rowOf(0), rowOf(1), rowOf(3), rowOf(4), rowOf(5)},
                        rowOf(s.vRow), SyntheticData::kThickness1 / SyntheticData::kThickness2, 2, 3, points, nullptr,
                        nullptr);
    }
    return points;
}

// arg: 0 the map file's own formatter, 1 the plain path by std::to_chars, 2 by {fmt}.
void BM_MapText(benchmark::State &state)
{
    void (*library)(QIODevice &, const QVector<MapPoint> &, qint64, double, double) = plainMapText<toChars>;
#ifdef ZENDREL_BENCH_FMT
    if (state.range(0) == 2)
        library = plainMapText<withFmt>;
#endif
    const QVector<MapPoint> &points = mapPoints();
    const int nx = BenchData::instance().sample().nx;
    const int ny = BenchData::instance().sample().ny;
    {
        QByteArray own = MapFile::format({}, nx, ny, points, 2, 3);
        QByteArray plainText;
        QBuffer buffer(&plainText);
        buffer.open(QIODevice::WriteOnly);
        buffer.write("\n");
        library(buffer, points, nx, 2, 3);
        if (own != plainText) {
            state.SkipWithError("the plain path writes other bytes");
            return;
        }
    }
    qint64 bytes = 0;
    for (auto _ : state) {
        Sink sink;
        if (state.range(0) == 0)
            MapFile::writeTo(sink, {}, nx, ny, points, 2, 3);
        else
            library(sink, points, nx, 2, 3);
        bytes = sink.written;
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

} // namespace

BENCHMARK_TEMPLATE(BM_Numbers, handWritten)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_TEMPLATE(BM_Numbers, plain)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
#ifdef ZENDREL_BENCH_FAST_FLOAT
BENCHMARK_TEMPLATE(BM_Numbers, fastFloat)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
#endif
BENCHMARK(BM_MapText)
    ->ArgName("plain")
    ->Arg(0)
    ->Arg(1)
#ifdef ZENDREL_BENCH_FMT
    ->Arg(2)
#endif
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
