// make_bench_scene <scene> <scene file>: writes a benchmark scene. <scene> is
// a number of triangles (at least 1000), forest-N, spheres-N or mirrors.
#include <cstdio>

#include "bench/bench_scene.h"

int main(int argc, char** argv) {
    std::FILE* f = argc == 3 ? std::fopen(argv[2], "w") : nullptr;
    if (f == nullptr || !writeNamedScene(argv[1], f)) {
        std::fprintf(stderr,
                     "usage: make_bench_scene <triangles (at least 1000) | forest-N | spheres-N | mirrors> "
                     "<scene file>\n");
        return 2;
    }
    return std::fclose(f) == 0 ? 0 : 1;
}
