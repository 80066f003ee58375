/*
 * Supplies what the fuzz targets share: each input is written into one reused in-memory file that
 * the readers open by its /proc/self/fd path, oversized inputs are built at run time and fed to
 * LLVMFuzzerTestOneInput, Qt's messages are dropped, and a broken invariant aborts the run.
 * Because asFile rewrites that one file, each input must be fully read before the next call.
 * generated builds every input up front, so runGenerated holds them all in memory together.
 */
#include "fuzzinput.h"

#include <QtGlobal>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Large enough to be far beyond any line or file a beamline writes, small enough that a
// replay under the sanitizers stays within seconds.
constexpr int kHugeLineBytes = 10 * 1024 * 1024;
constexpr int kManyColumns = 1000000;
constexpr int kImageSide = 1000; // a full million-pixel image
// Longer than the longest line either reader holds (a 2-D line of 16 MiB; a spectrum
// keeps only the columns it reads, each up to 64 Ki characters).
constexpr int kBeyondTheLineCap = (16 + 1) * 1024 * 1024;

// Appends whole copies of piece until out reaches at least bytes, so it can overshoot by up to
// piece.size() - 1. The reserve covers that overshoot. For example, "0.5 " with 4,000,000 bytes
// gives exactly 1,000,000 copies.
QByteArray repeatedTo(const QByteArray &piece, int bytes)
{
    QByteArray out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes)
        out += piece;
    return out;
}

void quietHandler(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

namespace FuzzInput {

QString asFile(const uint8_t *data, size_t size)
{
    // Created once, on the first call, and reused for every later input. If creation fails, fd
    // stays negative and every call fails.
    static const int fd = memfd_create("zendrel-fuzz-input", 0);
    if (fd < 0)
        fail("memfd_create failed");
    // Truncating first keeps a shorter input from inheriting the tail of the previous one.
    if (ftruncate(fd, 0) != 0)
        fail("ftruncate failed");
    size_t done = 0;
    while (done < size) {
        // The explicit offset makes the write independent of the file position. The loop resumes
        // after partial writes and retries EINTR. A zero-byte write is treated as failure so the
        // loop cannot spin forever.
        const ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("pwrite failed");
        done += size_t(n);
    }
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

QList<QPair<QString, QByteArray>> generated()
{
    const QByteArray xafsHeader = "  scan\n  D= 3.1355316 A\n  Block Angle Time I0 I\n  Offset 0 0 0 0 0\n";
    const QByteArray axes = "# AXIS 0 x mm 0 1 4\n# AXIS 1 y mm 0 1 3\n";
    const QByteArray hugeRow = repeatedTo("1 16.47843 1 100000 50000 ", kHugeLineBytes);
    const QByteArray hugeNumber = repeatedTo("9", kHugeLineBytes);
    const QByteArray hugeWord = repeatedTo("x", kHugeLineBytes);
    const QByteArray columns = repeatedTo("0.5 ", kManyColumns * 4);

    QByteArray fullImage = "# AXIS 0 x mm 0 1 1000\n# AXIS 1 y mm 0 1 1000\n# ENERGY = 8390\n";
    // The longest record is "999 999 0.5\n", 12 bytes, so 16 per pixel avoids regrowing across the
    // million appends.
    fullImage.reserve(kImageSide * kImageSide * 16);
    for (int iy = 0; iy < kImageSide; ++iy)
        for (int ix = 0; ix < kImageSide; ++ix)
            fullImage += QByteArray::number(ix) + ' ' + QByteArray::number(iy) + " 0.5\n";

    return {
        {"xafs: a 10 MB data row", xafsHeader + hugeRow + "\n1 16.5 1 100000 50000\n"},
        {"xafs: a 10 MB number as the angle", xafsHeader + "1 " + hugeNumber + " 1 100000 50000\n"},
        {"xafs: a 10 MB word after D=", "D= " + hugeWord + "\n Offset\n1 16.5 1 2 1\n"},
        {"xafs: a million columns", xafsHeader + columns + "\n"},
        {"2d: a 10 MB line of a million-odd numbers", axes + hugeRow + "\n"},
        {"2d: a 10 MB number", axes + hugeNumber + " 1 1\n"},
        {"2d: a 10 MB comment", axes + "# " + hugeWord + "\n1 1 1\n"},
        {"2d: a million columns", axes + columns + "\n"},
        {"2d: a header claiming 100000 x 100000", "# AXIS 0 x mm 0 1 100000\n# AXIS 1 y mm 0 1 100000\n1 1 0.5\n"},
        {"2d: a header claiming 2^31 - 1 squared",
         "# AXIS 0 x mm 0 1 2147483647\n# AXIS 1 y mm 0 1 2147483647\n1 1 0.5\n2 1 0.5\n"},
        {"2d: a million records", fullImage},
        {"any: 10 MB without a line end", hugeWord},
        {"any: 17 MB of NUL bytes, beyond the longest line read", QByteArray(kBeyondTheLineCap, '\0')},
        {"xafs: a 17 MB data row, beyond the longest line read",
         xafsHeader + repeatedTo("1 16.47843 1 100000 50000 ", kBeyondTheLineCap) + "\n"},
    };
}

int runGenerated()
{
    const auto inputs = generated();
    for (const auto &input : inputs) {
        const QByteArray &bytes = input.second;
        // The return value is ignored: a finding shows up as a crash, a sanitizer report or an
        // abort.
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    }
    return inputs.size();
}

void silenceQt()
{
    qInstallMessageHandler(quietHandler);
}

void fail(const char *what)
{
    // Flushed before abort so the message survives the crash.
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

} // namespace FuzzInput
