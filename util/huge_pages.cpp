/*
 * Rounds a range inward to whole 4096-byte pages and, where MADV_HUGEPAGE exists, advises huge
 * pages for them.
 */
#include "util/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

void preferHugePages(void* start, size_t bytes) {
    constexpr uintptr_t pageSize = 4096;
    // Start 5000 with 10000 bytes gives first 8192 and last 12288: one whole page.
    const auto first = (reinterpret_cast<uintptr_t>(start) + pageSize - 1) & ~(pageSize - 1);
    const auto last = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(pageSize - 1);
#ifdef MADV_HUGEPAGE
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    static_cast<void>(first);
    static_cast<void>(last);
#endif
}
