#include "trace/prepare.h"

#include <vector>

#include "scene/scene_tables.h"

namespace {

struct PreparedScene {
    bool ready = false;
    uint64_t generation = 0;  // the tables' generation it was derived from
    Bvh hierarchy;
    std::vector<bool> opaqueBlocker;  // by material

    bool current() const { return ready && generation == tablesGeneration(); }
};

PreparedScene prepared;

// A shaded colour's alpha starts at 0 and is blended with terms of alpha
// (1 − transparency) and with the alphas of traced colours. With transparency
// exactly 0 the first blend makes it 1, and 1 − (1 − 1)·(1 − x) stays 1 for
// every finite x. x comes from a mirror ray (the only traced colour blended
// when transparency is 0); it is finite, indeed within 0..1, when every
// material's transparency lies within 0..1, by induction over the blends.
// Not-a-number or out-of-range transparencies elsewhere could make it
// infinite or not a number, so then only blockers without a mirror ray
// qualify.
void noteOpaqueBlockers() {
    const size_t count = materials.size();
    bool alphasBounded = true;
    for (size_t i = 0; i < count; ++i) {
        alphasBounded = alphasBounded && materials[i].transparency >= 0.0 && materials[i].transparency <= 1.0;
    }
    prepared.opaqueBlocker.assign(count, false);
    for (size_t i = 0; i < count; ++i) {
        const Material& m = materials[i];
        prepared.opaqueBlocker[i] = m.transparency == 0.0 && m.surfaceColor.alpha == 1.0 &&
                                    m.specularColor.alpha == 1.0 && (!(m.specular > 0.0) || alphasBounded);
    }
}

}  // namespace

void prepareScene(int workers) {
    prepared.hierarchy.build(objects, objectCount, eye, workers);
    noteOpaqueBlockers();
    prepared.generation = tablesGeneration();
    prepared.ready = true;
}

void forgetPreparedScene() {
    prepared.ready = false;
    prepared.opaqueBlocker.clear();
}

const Bvh* preparedHierarchy() { return prepared.current() ? &prepared.hierarchy : nullptr; }

bool blocksLightFully(int material) {
    return prepared.current() && material >= 0 && static_cast<size_t>(material) < prepared.opaqueBlocker.size() &&
           prepared.opaqueBlocker[static_cast<size_t>(material)];
}
