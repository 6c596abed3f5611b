/*
 * One atomic flag that the request and clear calls set and workstopRequested reads; its relaxed
 * accesses order no other memory around them.
 */
#include "util/work_stop.h"

#include <atomic>

namespace {

std::atomic<bool> stopRequested{false};

}  // namespace

void requestWorkStop() { stopRequested.store(true, std::memory_order_relaxed); }
void clearWorkStop() { stopRequested.store(false, std::memory_order_relaxed); }
bool workStopRequested() { return stopRequested.load(std::memory_order_relaxed); }
