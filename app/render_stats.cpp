/*
 * Formats the --stats line from a finished render's outcome, deriving rays per second from the
 * render time alone.
 */
#include "app/render_stats.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

std::string renderStatsLine(const RenderOutcome& outcome, size_t peakMemoryBytes) {
    const RenderTimes& t = outcome.times;
    const uint64_t rays = outcome.counts.rays;
    const double seconds = t.renderMs / 1000;
    // Example: 1000000 rays with render_ms 250 is 0.25 s, so 4000000 per second; a zero render
    // time gives 0 instead of dividing.
    const uint64_t perSecond =
        seconds > 0 ? static_cast<uint64_t>(std::llround(static_cast<double>(rays) / seconds)) : 0;
    char line[320];
    std::snprintf(line, sizeof line,
                  "glimmer stats: read_ms=%.1f prepare_ms=%.1f render_ms=%.1f write_ms=%.1f rays=%" PRIu64
                  " rays_per_second=%" PRIu64 " peak_memory_bytes=%zu\n",
                  t.readMs, t.prepareMs, t.renderMs, t.writeMs, rays, perSecond, peakMemoryBytes);
    return line;
}
