// The hierarchy built on several workers is the very tree built on one.
// Runs under ThreadSanitizer too.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "bench/bench_scene.h"
#include "scene/scene_tables.h"
#include "test_support.h"
#include "trace/bvh.h"

namespace {

TEST(ParallelBuild, EveryWorkerCountBuildsTheSameTree) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* f = open_memstream(&text, &size);
    writeBenchScene(100000, f);
    std::fclose(f);
    loadScene(std::string(text, size));
    std::free(text);
    Bvh one;
    one.build(objects, objectCount, eye, 1);
    for (const int workers : {2, 3, 8}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        Bvh many;
        many.build(objects, objectCount, eye, workers);
        EXPECT_TRUE(many.sameTreeAs(one));
    }
    resetAll();
}

}  // namespace
