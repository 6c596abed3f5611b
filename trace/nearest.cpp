/*
 * Counts each ray on the calling thread, then searches the prepared hierarchy when it is current,
 * else the whole table linearly.
 */
#include "trace/nearest.h"

#include "scene/scene_tables.h"
#include "trace/prepare.h"
#include "trace/trace_counts.h"

bool findNearest(const Ray& ray, int skipIndex, Nearest& nearest) {
    ++countsOfThisThread().rays;
    if (const Bvh* hierarchy = preparedHierarchy()) return hierarchy->findNearest(ray, skipIndex, nearest);
    return findNearestLinear(ray, skipIndex, objects, objectCount, nearest);
}
