#include "trace/trace.h"

#include <atomic>
#include <limits>

#include "scene/scene_tables.h"
#include "trace/intersect.h"
#include "trace/nearest.h"
#include "trace/prepare.h"
#include "trace/shade.h"
#include "trace/trace_counts.h"
#include "util/work_stop.h"

bool boundedShadows = false;

namespace {

std::atomic<bool> stopRequested{false};

// The colour at the nearest hit: its surface data, then shading.
Color shadeNearest(const Ray& ray, int depth, const Nearest& nearest) {
    const SceneObject& winner = objects[nearest.index];
    Vector normal;
    Color textureColor;
    surfaceAt(winner, nearest.hit, normal, textureColor);
    if (isSmooth(winner)) {
        Vector outgoing;
        smoothShading(winner, ray, nearest.hit, normal, outgoing);
        return shadeLeaving(winner, ray, nearest.hit.point, outgoing, normal, depth, textureColor, nearest.index);
    }
    return shade(winner, ray, nearest.hit.point, normal, depth, textureColor, nearest.index);
}

}  // namespace

TraceResult trace(Ray ray, int depth, int skipIndex) {
    TraceResult result;
    result.color = Color(0.0, 0.0, 0.0, 1.0);
    if (depth > maxDepth || stopRequested.load(std::memory_order_relaxed)) return result;

    Nearest nearest;
    const bool found = findNearest(ray, skipIndex, nearest);
    if (depth == 1 && nearest.edgeMiss < (found ? nearest.hit.t : std::numeric_limits<double>::infinity())) {
        ++countsOfThisThread().seamRays;
    }
    if (!found) return result;

    result.color = shadeNearest(ray, depth, nearest);
    result.hit = true;
    result.distance = nearest.hit.t;
    return result;
}

// The rays read their own flag (the hot path); the texture decoders read the
// one below, set and cleared with it.
void requestTraceStop() {
    stopRequested.store(true, std::memory_order_relaxed);
    requestWorkStop();
}
void clearTraceStop() {
    stopRequested.store(false, std::memory_order_relaxed);
    clearWorkStop();
}
bool traceStopRequested() { return stopRequested.load(std::memory_order_relaxed); }

double shadowTransmission(const Ray& ray, double lightDistance, int depth, int skipIndex) {
    if (depth > maxDepth || stopRequested.load(std::memory_order_relaxed)) return 1.0;
    // The shadow rays of the points the eye sees: how many of them only
    // objects beyond their light dim is worth a warning.
    constexpr int primaryShadowDepth = 2;
    TraceCounts& counts = countsOfThisThread();
    if (depth == primaryShadowDepth) ++counts.primaryShadowRays;
    Nearest nearest;
    if (!findNearest(ray, skipIndex, nearest)) return 1.0;
    const bool beyondLight = !(nearest.hit.t < lightDistance);
    if (beyondLight && boundedShadows) return 1.0;
    const double transmission = blocksLightFully(objects[nearest.index].material)
                                    ? 0.0
                                    : 1.0 - clamped(shadeNearest(ray, depth, nearest)).alpha;
    if (beyondLight && depth == primaryShadowDepth && transmission < 1.0) ++counts.shadowedFromBeyond;
    return transmission;
}
