// Kernel benchmarks: nearest-hit searches per second (primary and shadow
// rays together) through the hierarchy and through the linear search, the
// cost of building the hierarchy, and reading a large scene file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_scene.h"
#include "render/render_loop.h"
#include "render/render_state.h"
#include "scene/scene_reader.h"
#include "scene/scene_tables.h"
#include "trace/bvh.h"
#include "trace/nearest.h"
#include "trace/prepare.h"

namespace {

std::string sceneFile(const std::string& name) {
    if (name == "showcase") return std::string(GLINTBOX_SOURCE_DIR) + "/examples/scenes/showcase.scn";
    const std::string path = "/tmp/glintbox-bench-" + name + ".scn";
    if (std::FILE* existing = std::fopen(path.c_str(), "r")) {
        std::fclose(existing);
        return path;
    }
    std::FILE* f = std::fopen(path.c_str(), "w");
    writeNamedScene(name.c_str(), f);
    std::fclose(f);
    return path;
}

std::string loaded;
std::vector<Ray> rays;

// Loads a scene once and makes its rays: a 64 × 64 grid of primary rays and,
// from each primary hit, a shadow ray to every light.
void load(const std::string& name) {
    if (loaded == name) return;
    // No reporter is installed: the reader's lines are dropped.
    resetSceneTables();
    readScene(sceneFile(name).c_str());
    prepareScene();
    rays.clear();
    // Primary rays as the render loop shoots them for a grid × grid image.
    const int grid = 64;
    imageWidth = imageHeight = grid;
    for (int y = 0; y < grid; ++y) {
        for (int x = 0; x < grid; ++x) {
            const Ray primary = primaryRay(x, y);
            rays.push_back(primary);
            Nearest hit;
            if (!preparedHierarchy()->findNearest(primary, -1, hit)) continue;
            for (int l = 0; l < lightCount; ++l) {
                Vector toLight = lightPositions[l] - hit.hit.point;
                toLight.normalize();
                rays.push_back(Ray{toLight, hit.hit.point});
            }
        }
    }
    loaded = name;
}

void nearestHits(benchmark::State& state, const std::string& scene, bool linear) {
    load(scene);
    // The linear search on large scenes takes a sample of the rays.
    const size_t count =
        linear ? std::min(rays.size(), static_cast<size_t>(objectCount > 20000 ? 64 : 1024)) : rays.size();
    Bvh::resetCounters();
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i) {
            Nearest n;
            benchmark::DoNotOptimize(linear ? findNearestLinear(rays[i], -1, objects, objectCount, n)
                                            : preparedHierarchy()->findNearest(rays[i], -1, n));
        }
    }
    const double searches = static_cast<double>(state.iterations() * count);
    state.SetItemsProcessed(static_cast<int64_t>(searches));
    state.counters["objects"] = objectCount;
    if (!linear) {
        // Work done outside the hierarchy, per ray: rays given to the linear
        // search, rays that tested cones of their near-parallel window, and
        // objects tested directly.
        const Bvh::Counters c = Bvh::counters();
        state.counters["linear_rays"] = static_cast<double>(c.linearRays) / searches;
        state.counters["window_rays"] = static_cast<double>(c.coneWindowRays) / searches;
        state.counters["direct_tests"] = static_cast<double>(c.directTests) / searches;
    }
}

void buildHierarchy(benchmark::State& state, const std::string& scene) {
    load(scene);
    Bvh hierarchy;
    for (auto _ : state) hierarchy.build(objects, objectCount, eye);
    state.counters["objects"] = objectCount;
}

void readLargeScene(benchmark::State& state) {
    const std::string path = sceneFile("100000");
    for (auto _ : state) {
        resetSceneTables();
        readScene(path.c_str());
    }
    loaded.clear();
}

}  // namespace

int main(int argc, char** argv) {
    for (const std::string scene : {"showcase", "1000", "10000", "100000", "forest-3000", "spheres-3000", "mirrors"}) {
        benchmark::RegisterBenchmark(("NearestHit/" + scene + "/hierarchy").c_str(), nearestHits, scene, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("NearestHit/" + scene + "/linear").c_str(), nearestHits, scene, true)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BuildHierarchy/" + scene).c_str(), buildHierarchy, scene)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("ReadScene/100000", readLargeScene)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
