/*
 * Reads the steady clock, which never jumps back, truncated to 32 bits of milliseconds, and sleeps
 * the calling thread.
 */
#include "util/clock.h"

#include <chrono>
#include <thread>

uint32_t millisecondClock() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void sleepMilliseconds(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
