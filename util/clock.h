#pragma once

#include <cstdint>

// A millisecond clock read as an unsigned 32-bit count: it wraps after about
// 49 days, and differences taken in unsigned arithmetic stay right across
// the wrap.
uint32_t millisecondClock();

// Milliseconds from `start` to `end` on that clock.
inline uint32_t elapsedMilliseconds(uint32_t start, uint32_t end) { return end - start; }

void sleepMilliseconds(int ms);
