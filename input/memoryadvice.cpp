/*
 * Rounds the block inward to 2 MiB boundaries and advises the kernel to back that range with huge
 * pages; elsewhere, or without MADV_HUGEPAGE, it does nothing.
 */
#include "memoryadvice.h"

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

#include <cstdint>

void MemoryAdvice::preferHugePages(const void *begin, qint64 bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    if (!begin || bytes < qint64(kHugePage))
        return;
    // Only whole huge pages inside the block: the advice covers page-aligned ranges.
    const auto first = (reinterpret_cast<std::uintptr_t>(begin) + kHugePage - 1) & ~(kHugePage - 1);
    // Example: begin at 0x100000 with 5 MiB gives first 0x200000 and last 0x600000, so 4 MiB are
    // advised.
    const auto last = (reinterpret_cast<std::uintptr_t>(begin) + std::uintptr_t(bytes)) & ~(kHugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
    Q_UNUSED(begin);
    Q_UNUSED(bytes);
#endif
}
