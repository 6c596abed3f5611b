#pragma once

#include <cstddef>
#include <string>

// The memory this process may still take, in bytes: the least of what the
// system has available (MemAvailable in /proc/meminfo), what the limit of
// its control group leaves (cgroup v2 memory.max, or v1's hierarchical
// limit) and what its address-space limit leaves. SIZE_MAX when none of
// them can be read.
size_t memoryAvailable();

// A size in bytes for people: "350 MB", "11.3 GB" (powers of 1000).
std::string bytesInWords(size_t bytes);

// The most memory this process has held in RAM so far (its peak resident
// set), in bytes; 0 when the system does not say.
size_t peakResidentBytes();
