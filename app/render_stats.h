#pragma once

#include <cstddef>
#include <string>

#include "render/render_driver.h"

// glimmer --stats: one line of plain figures for a log, on standard error
// after each complete render (the two timing lines on standard output stay as
// they are):
//
//   glimmer stats: read_ms=12.4 prepare_ms=3.1 render_ms=402.7 write_ms=9.8
//   rays=1843200 rays_per_second=4577099 peak_memory_bytes=73400320
//
// (one line). Times in milliseconds to a tenth; rays per second over the
// render time; the process's peak resident memory so far.
std::string renderStatsLine(const RenderOutcome& outcome, size_t peakMemoryBytes);
