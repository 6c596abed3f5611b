#include "trace/nearest.h"

#include "scene/scene_tables.h"
#include "trace/bvh.h"

bool findNearestLinear(const Ray& ray, int skipIndex, Nearest& nearest) {
    SearchState state;
    Hit hit;
    for (int i = 0; i < objectCount; ++i) {
        if (intersectObject(ray, objects[i], i == skipIndex, state, hit)) {
            state.found = true;
            state.bestT = hit.t;
            nearest.index = i;
            nearest.hit = hit;
        }
    }
    return state.found;
}

uint64_t rayQueryCount = 0;

bool findNearest(const Ray& ray, int skipIndex, Nearest& nearest) {
    ++rayQueryCount;
    if (sceneBvhReady) return sceneBvh.findNearest(ray, skipIndex, nearest);
    return findNearestLinear(ray, skipIndex, nearest);
}
