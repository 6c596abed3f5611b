// make_bench_scene <triangles> <scene file>: writes a benchmark scene.
#include <cstdio>
#include <cstdlib>

#include "bench_scene.h"

int main(int argc, char** argv) {
    const long triangles = argc == 3 ? std::atol(argv[1]) : 0;
    std::FILE* f = triangles >= 1000 ? std::fopen(argv[2], "w") : nullptr;
    if (f == nullptr) {
        std::fprintf(stderr, "usage: make_bench_scene <triangles, at least 1000> <scene file>\n");
        return 2;
    }
    writeBenchScene(triangles, f);
    return std::fclose(f) == 0 ? 0 : 1;
}
