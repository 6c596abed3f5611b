/*
 * Keeps the tracer's counts in a thread_local record, so each ray bumps only its own thread's
 * fields. flushTraceCounts adds that record to four shared atomic totals and zeroes it.
 * traceCounts sums the caller's unflushed record with those totals.
 */
#include "trace/trace_counts.h"

#include <atomic>

namespace {

thread_local TraceCounts threadCounts;
std::atomic<uint64_t> flushedRays{0};
std::atomic<uint64_t> flushedPrimaryShadowRays{0};
std::atomic<uint64_t> flushedShadowedFromBeyond{0};
std::atomic<uint64_t> flushedSeamRays{0};

}  // namespace

TraceCounts traceCounts() {
    TraceCounts c = threadCounts;
    c.rays += flushedRays;
    c.primaryShadowRays += flushedPrimaryShadowRays;
    c.shadowedFromBeyond += flushedShadowedFromBeyond;
    c.seamRays += flushedSeamRays;
    return c;
}

const TraceCounts& threadTraceCounts() { return threadCounts; }

TraceCounts& countsOfThisThread() { return threadCounts; }

void flushTraceCounts() {
    flushedRays += threadCounts.rays;
    flushedPrimaryShadowRays += threadCounts.primaryShadowRays;
    flushedShadowedFromBeyond += threadCounts.shadowedFromBeyond;
    flushedSeamRays += threadCounts.seamRays;
    // Zeroing after adding stops a second flush from counting the same rays twice.
    threadCounts = TraceCounts{};
}

void resetTraceCounts() {
    threadCounts = TraceCounts{};
    flushedRays = 0;
    flushedPrimaryShadowRays = 0;
    flushedShadowedFromBeyond = 0;
    flushedSeamRays = 0;
}
