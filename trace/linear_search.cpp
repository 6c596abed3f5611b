/*
 * Walks the whole table once, passing each test the best distance found so far.
 */
#include "trace/linear_search.h"

bool findNearestLinear(const Ray& ray, int skipIndex, const SceneObject* objects, int count, Nearest& nearest) {
    SearchState state;
    // Triangles note rejected edge points straight into the caller's result.
    state.edgeMiss = &nearest.edgeMiss;
    Hit hit;
    for (int i = 0; i < count; ++i) {
        if (intersectObject(ray, objects[i], i == skipIndex, state, hit)) {
            state.found = true;
            state.bestT = hit.t;
            nearest.index = i;
            nearest.hit = hit;
        }
    }
    return state.found;
}
