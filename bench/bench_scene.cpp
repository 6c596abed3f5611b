/*
 * Writes benchmark scenes as scene-file text: camera, lights, then material lines, each followed
 * by the shapes written after it. Meshes sample a parametric surface on an (i, j) grid and emit
 * each grid cell through quad as two triangles; spheres, cylinders and cones are single
 * statements. writeNamedScene parses a benchmark name and dispatches to one of the four writers,
 * and the forest's randomness comes from a fixed seed, so every run writes the same text.
 */
#include "bench/bench_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

struct P {
    double x, y, z;
};

void triangle(std::FILE* f, P a, P b, P c) {
    std::fprintf(f, "triangle { <%.6g, %.6g, %.6g>, <%.6g, %.6g, %.6g>, <%.6g, %.6g, %.6g> }\n", a.x, a.y, a.z, b.x,
                 b.y, b.z, c.x, c.y, c.z);
}

// A quad a-b-c-d (counter-clockwise seen from its front) as two triangles.
void quad(std::FILE* f, P a, P b, P c, P d) {
    // Both halves share the diagonal a-c and keep the a-b-c-d winding, so the two triangles face
    // the same way.
    triangle(f, a, b, c);
    triangle(f, a, c, d);
}

// u runs around the major circle in the x-z plane and v around the tube, whose cross-section rises
// in y; index around (or across) gives 2π, the same point as index 0, so the surface closes. It
// emits 2 × around × across triangles.
void torus(std::FILE* f, P centre, double major, double minor, int around, int across) {
    auto at = [&](int i, int j) {
        const double u = 2 * pi * i / around, v = 2 * pi * j / across;
        const double r = major + minor * std::cos(v);
        return P{centre.x + r * std::cos(u), centre.y + minor * std::sin(v), centre.z + r * std::sin(u)};
    };
    for (int i = 0; i < around; ++i) {
        for (int j = 0; j < across; ++j) quad(f, at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
    }
}

// A half sphere whose radius ripples with latitude and longitude.
void dome(std::FILE* f, P centre, double radius, int around, int up) {
    // v runs from the rim (0) to the top (π/2), so only the upper half is made, its rim at
    // centre.y; the ripple scales the radius by at most 6 % either way.
    auto at = [&](int i, int j) {
        const double u = 2 * pi * i / around, v = 0.5 * pi * j / up;
        const double r = radius * (1 + 0.06 * std::sin(7 * u) * std::sin(5 * v));
        return P{centre.x + r * std::cos(v) * std::cos(u), centre.y + r * std::sin(v),
                 centre.z + r * std::cos(v) * std::sin(u)};
    };
    for (int i = 0; i < around; ++i) {
        for (int j = 0; j < up; ++j) quad(f, at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
    }
}

}  // namespace

void writeBenchScene(long target, std::FILE* f) {
    std::fprintf(f, "# Benchmark scene of about %ld triangles, made by make_bench_scene.\n", target);
    std::fprintf(f, "eye { 0 4 -11 }\nimage { <-3 4.9 -7> <3 4.9 -7> <3 -1.1 -7> <-3 -1.1 -7> }\n");
    std::fprintf(f, "light_position { -8 12 -10 }\nlight_position { 9 9 -6 }\n");

    // Floor: 20 × 20 squares, two materials.
    const int squares = 20;
    // Each parity writes its material once, then only the squares whose (i + j) % 2 equals it,
    // giving the chequer with two material lines; squares of 1.2 cover x from −12 to 12 and z from
    // −11 to 13.
    for (int parity = 0; parity < 2; ++parity) {
        std::fprintf(f, parity == 0 ? "material { <0.85 0.85 0.8> <1 1 1> <0.15 0.75 0 1> 0 <1 1> }\n"
                                    : "material { <0.2 0.22 0.28> <1 1 1> <0.15 0.75 0.2 30> 0 <1 1> }\n");
        for (int i = 0; i < squares; ++i) {
            for (int j = 0; j < squares; ++j) {
                if ((i + j) % 2 != parity) continue;
                const double x = -12 + 1.2 * i, z = -11 + 1.2 * j;
                quad(f, P{x, 0, z}, P{x, 0, z + 1.2}, P{x + 1.2, 0, z + 1.2}, P{x + 1.2, 0, z});
            }
        }
    }
    // The floor takes 2 × 20 × 20 = 800 triangles and the ten spheres written below count as 10,
    // leaving the rest for the meshes.
    const long meshTriangles = target - 2L * squares * squares - 10;
    // Four tori and a dome share the mesh triangles equally.
    const long perShape = std::max(meshTriangles / 5, 8L);
    // around ≈ √perShape and across ≈ perShape / (2 · around) make 2 · around · across close to
    // perShape. Example, target 100000: 99190 mesh triangles, perShape 19838, around 140, across
    // 70, so each torus and the dome get 19600 triangles, 98800 in all with the floor.
    const int torusAround = std::max(4, static_cast<int>(std::sqrt(perShape)));
    const int torusAcross = std::max(3, static_cast<int>(perShape / 2 / torusAround));
    const char* colours[] = {"<0.9 0.3 0.25>", "<0.3 0.75 0.35>", "<0.95 0.75 0.25>", "<0.35 0.45 0.9>"};
    for (int t = 0; t < 4; ++t) {
        std::fprintf(f, "material { %s <1 1 1> <0.15 0.7 0.4 40> 0 <1 1> }\n", colours[t]);
        // Centres step 4 in x from −6 to 6 and alternate z between 3 and 5.5; a tube of radius
        // 0.45 about y 1 keeps each torus above the floor.
        torus(f, P{-6.0 + 4.0 * t, 1.0, 3.0 + (t % 2) * 2.5}, 1.3, 0.45, torusAround, torusAcross);
    }
    std::fprintf(f, "material { <0.8 0.8 0.85> <1 1 1> <0.15 0.7 0.3 20> 0 <1 1> }\n");
    const int domeAround = std::max(4, static_cast<int>(std::sqrt(perShape)));
    const int domeUp = std::max(2, static_cast<int>(perShape / 2 / domeAround));
    dome(f, P{0, 0, 9}, 3.2, domeAround, domeUp);

    std::fprintf(f,
                 "material { <0.1 0.1 0.12> <1 1 1> <0.05 0.1 0.85 200> 0 <1 1> }\nsphere { <-2, 1.2, -1.5>, 1.2 }\n");
    std::fprintf(
        f, "material { <0.9 0.95 1> <1 1 1> <0.02 0.05 0.25 120> 0.85 <1.5 1> }\nsphere { <1.6, 0.9, -2.5>, 0.9 }\n");
    std::fprintf(f, "material { <0.9 0.9 0.9> <1 1 1> <0.15 0.7 0.5 60> 0 <1 1> }\n");
    // Radius 0.35 centred at height 0.35, so each small sphere rests on the floor; z cycles
    // through −4, −3.2 and −2.4.
    for (int s = 0; s < 8; ++s) {
        std::fprintf(f, "sphere { <%.6g, 0.35, %.6g>, 0.35 }\n", -7.0 + 2.0 * s, -4.0 + (s % 3) * 0.8);
    }
}

namespace {

// A small deterministic generator, so every run writes the same scene.
double jitter(unsigned& state) {
    // A linear congruential step, wrapping modulo 2^32 for a 32-bit unsigned; the top 24 bits over
    // 2^24 give [0, 1), shifted to [−0.5, 0.5).
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / 16777216.0 - 0.5;
}

}  // namespace

void writeForestScene(int trees, bool sphereCrowns, std::FILE* f) {
    std::fprintf(f, "# A forest of %d trees with %s crowns, made by make_bench_scene.\n", trees,
                 sphereCrowns ? "sphere" : "cone");
    // Trees fill a side × side grid row by row; 3000 trees give side 55, columns centred on x = 0
    // and rows 2 apart in z.
    const int side = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(trees)))));
    const double spacing = 2.0;
    const double extent = side * spacing;
    std::fprintf(f, "eye { 0 6 -12 }\nimage { <-4 8 -6> <4 8 -6> <4 0 -6> <-4 0 -6> }\n");
    std::fprintf(f, "light_position { -20 40 -30 }\nlight_position { 30 25 -10 }\n");
    std::fprintf(f, "material { <0.5 0.45 0.3> <1 1 1> <0.2 0.7 0 1> 0 <1 1> }\n");
    triangle(f, P{-extent, 0, -8}, P{-extent, 0, extent * 2}, P{extent, 0, extent * 2});
    triangle(f, P{-extent, 0, -8}, P{extent, 0, extent * 2}, P{extent, 0, -8});
    std::fprintf(f, "material { <0.4 0.25 0.1> <1 1 1> <0.2 0.7 0 1> 0 <1 1> }\n");
    unsigned state = 12345;
    // Trunks are written first under one material and crowns later under another, so the bases are
    // kept for the second pass.
    std::vector<P> bases;
    for (int i = 0; i < trees; ++i) {
        // Jitter moves each tree by at most 0.6 in x and z. The generator is drawn twice per trunk
        // here and twice per crown below, in that order, so changing either loop moves every later
        // tree.
        const double x = (i % side - side / 2) * spacing + jitter(state) * spacing * 0.6;
        const double z = (i / side) * spacing + jitter(state) * spacing * 0.6;
        bases.push_back(P{x, 0, z});
        std::fprintf(f, "cylinder { <%.6g, 0, %.6g>, 0.12, 0.8 }\n", x, z);
    }
    std::fprintf(f, "material { <0.15 0.5 0.2> <1 1 1> <0.2 0.7 0.2 10> 0 <1 1> }\n");
    for (const P& b : bases) {
        const double height = 2.0 + jitter(state);
        const double radius = 0.7 + 0.3 * jitter(state);
        if (sphereCrowns) {
            // A y half-axis of height / 2 about 0.8 + height / 2 spans y 0.8 to 0.8 + height;
            // height lies in [1.5, 2.5) and radius in [0.55, 0.85).
            std::fprintf(f, "squished_sphere { <%.6g, %.6g, %.6g>, <%.6g, %.6g, %.6g> }\n", b.x, 0.8 + height / 2, b.z,
                         radius, height / 2, radius);
        } else {
            std::fprintf(f, "cone { <%.6g, 0.8, %.6g>, %.6g, %.6g }\n", b.x, b.z, radius, height);
        }
    }
}

void writeMirrorHall(std::FILE* f) {
    std::fprintf(f, "# A hall of mirrors, made by make_bench_scene.\n");
    std::fprintf(f, "eye { 0 2 -9 }\nimage { <-2 3.5 -6> <2 3.5 -6> <2 0.5 -6> <-2 0.5 -6> }\n");
    std::fprintf(f, "light_position { -2 7 -4 }\nlight_position { 2 6 3 }\n");
    // Mirrors: dark, highly specular; the two walls face each other.
    std::fprintf(f, "material { <0.05 0.05 0.05> <1 1 1> <0.05 0.1 0.9 200> 0 <1 1> }\n");
    // The left wall is listed from z −10 to 20 and the right one from 20 to −10, so by quad's
    // winding both face into the hall.
    quad(f, P{-3, 0, -10}, P{-3, 5, -10}, P{-3, 5, 20}, P{-3, 0, 20});
    quad(f, P{3, 0, 20}, P{3, 5, 20}, P{3, 5, -10}, P{3, 0, -10});
    std::fprintf(f, "material { <0.7 0.7 0.7> <1 1 1> <0.2 0.7 0.1 5> 0 <1 1> }\n");
    quad(f, P{-3, 0, -10}, P{-3, 0, 20}, P{3, 0, 20}, P{3, 0, -10});
    const char* colours[] = {"0.9 0.2 0.2", "0.2 0.9 0.2", "0.2 0.3 0.9", "0.9 0.8 0.2"};
    for (int i = 0; i < 8; ++i) {
        std::fprintf(f, "material { <%s> <1 1 1> <0.2 0.6 0.3 30> 0 <1 1> }\n", colours[i % 4]);
        std::fprintf(f, "sphere { <%.3g, 0.6, %.3g>, 0.6 }\n", (i % 2 == 0 ? -1.2 : 1.2), 1.5 * i);
    }
    std::fprintf(f, "material { <1 1 1> <1 1 1> <0.05 0.05 0.8 100> 0.8 <1.5 1> }\n");
    std::fprintf(f, "sphere { <0, 1.2, 2>, 1 }\n");
}

void writeHeightField(int n, std::FILE* f) {
    std::fprintf(f, "# A height field of %d triangles, made by make_bench_scene.\n", 2 * n * n);
    std::fprintf(f, "eye { 0 6 -9 }\nimage { <-1.6 4.6 -7.2> <1.6 4.6 -7.2> <1.6 2.8 -6.2> <-1.6 2.8 -6.2> }\n");
    std::fprintf(f, "light_position { 4 8 -6 }\nlight_position { -5 6 -2 }\n");
    std::fprintf(f, "material { <0.7 0.6 0.4> <1 1 1> <0.15 0.7 0.3 20> 0 <1 1> }\n");
    // Grid point (i, j) lies on a 10 × 10 square centred at the origin; for n = 2, x and z take
    // −5, 0 and 5.
    auto at = [n](int i, int j) {
        const double x = -5 + 10.0 * i / n, z = -5 + 10.0 * j / n;
        return P{x, 0.4 * std::sin(x * 1.7) * std::cos(z * 1.3), z};
    };
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) quad(f, at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
    }
}

bool writeNamedScene(const char* name, std::FILE* f) {
    const std::string text = name;
    if (text == "mirrors") {
        writeMirrorHall(f);
        return true;
    }
    // atoi reads only the leading digits after the prefix, so field-abc gives 0 and is refused.
    if (text.rfind("field-", 0) == 0) {
        const int n = std::atoi(text.c_str() + 6);
        if (n < 1 || n > 100000) return false;
        writeHeightField(n, f);
        return true;
    }
    for (const auto& [prefix, spheres] : {std::pair<std::string, bool>{"forest-", false}, {"spheres-", true}}) {
        if (text.rfind(prefix, 0) == 0) {
            const int trees = std::atoi(text.c_str() + prefix.size());
            if (trees < 1) return false;
            writeForestScene(trees, spheres, f);
            return true;
        }
    }
    char* end = nullptr;
    const long triangles = std::strtol(name, &end, 10);
    // The whole name must be a number of at least 1000: 999 or 1000x is refused.
    if (end == name || *end != '\0' || triangles < 1000) return false;
    writeBenchScene(triangles, f);
    return true;
}
