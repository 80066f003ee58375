#include "memoryadvice.h"

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "parallelparts.h"
#include "threadpolicy.h"

namespace {

constexpr std::uintptr_t kPage = 4096;
// Below this a block is populated by the calling thread alone.
constexpr qint64 kLeastBytesToShare = qint64(16) << 20;

// The most one call asks for: the system holds its lock on the process's memory map for
// the whole call, and every thread that asks for memory meanwhile (the window's too)
// waits for it. A few MB keep that wait to milliseconds on a slow virtual machine.
constexpr std::uintptr_t kChunk = std::uintptr_t(2) << 20;

void populateRange(std::uintptr_t first, std::uintptr_t last)
{
#if defined(Q_OS_LINUX) && defined(MADV_POPULATE_WRITE)
    bool done = true;
    for (std::uintptr_t p = first; p < last && done; p += kChunk) {
        const std::uintptr_t end = std::min(last, p + kChunk);
        done = madvise(reinterpret_cast<void *>(p), end - p, MADV_POPULATE_WRITE) == 0;
        if (!done)
            first = p;
    }
    if (done)
        return;
#endif
    // Without the system's help: write every page with the value it holds.
    for (std::uintptr_t p = first; p < last; p += kPage) {
        volatile char *const c = reinterpret_cast<volatile char *>(p);
        *c = *c;
    }
}

} // namespace

void MemoryAdvice::preferHugePages(const void *begin, qint64 bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    if (!begin || bytes < qint64(kHugePage))
        return;
    // Only whole huge pages inside the block: the advice covers page-aligned ranges.
    const auto first = (reinterpret_cast<std::uintptr_t>(begin) + kHugePage - 1) & ~(kHugePage - 1);
    const auto last = (reinterpret_cast<std::uintptr_t>(begin) + std::uintptr_t(bytes)) & ~(kHugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
    Q_UNUSED(begin);
    Q_UNUSED(bytes);
#endif
}

void MemoryAdvice::populate(void *begin, qint64 bytes)
{
    if (!begin || bytes <= 0)
        return;
    // Whole pages: the block's first and last pages are the caller's too.
    const auto first = reinterpret_cast<std::uintptr_t>(begin) & ~(kPage - 1);
    const auto last = (reinterpret_cast<std::uintptr_t>(begin) + std::uintptr_t(bytes) + kPage - 1) & ~(kPage - 1);
    const unsigned parts = unsigned(ThreadPolicy::threads(bytes, kLeastBytesToShare));
    const std::uintptr_t pages = (last - first) / kPage;
    ParallelParts::run(int(parts), [&](int i) {
        populateRange(first + pages * unsigned(i) / parts * kPage, first + pages * unsigned(i + 1) / parts * kPage);
    });
}
