#pragma once

#include <cstddef>

// Asks the system to back a large range of memory with huge pages where it
// can: filling it then faults in a few large pages instead of thousands of
// small ones. Only advice: where there are none to give, nothing changes.
void preferHugePages(void* start, size_t bytes);
