#include "trace/nearest.h"

#include <atomic>

#include "scene/scene_tables.h"
#include "trace/prepare.h"

namespace {

// Each thread counts its own rays, so counting costs no shared write per ray.
thread_local uint64_t threadRays = 0;
std::atomic<uint64_t> flushedRays{0};

}  // namespace

uint64_t raysTraced() { return flushedRays + threadRays; }
uint64_t threadRaysTraced() { return threadRays; }

void flushRayCount() {
    flushedRays += threadRays;
    threadRays = 0;
}

bool findNearest(const Ray& ray, int skipIndex, Nearest& nearest) {
    ++threadRays;
    if (const Bvh* hierarchy = preparedHierarchy()) return hierarchy->findNearest(ray, skipIndex, nearest);
    return findNearestLinear(ray, skipIndex, objects, objectCount, nearest);
}
