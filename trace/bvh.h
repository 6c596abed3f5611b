#pragma once

#include <cstdint>
#include <vector>

#include "trace/nearest.h"
#include "trace/ray.h"

// A bounding volume hierarchy over the object table, so a ray tests only the
// objects whose boxes it passes through. It finds exactly what testing every
// object in table order finds (see bvh.cpp for why), and falls back on that
// search for rays and objects too extreme to bound safely.
class Bvh {
public:
    // Builds the hierarchy over objects[0 .. objectCount).
    void build();
    bool findNearest(const Ray& ray, int skipIndex, Nearest& nearest) const;

    // For benchmarks and tests.
    int boundedCount() const { return static_cast<int>(indices_.size()); }
    int unboundedCount() const { return static_cast<int>(unbounded_.size()); }
    int nodeCount() const { return static_cast<int>(nodes_.size()); }

    struct Box {
        double lo[3];
        double hi[3];
    };

private:
    // An interior node's children are nodes_[index] and nodes_[index + 1];
    // a leaf holds `count` objects from indices_[index].
    struct Node {
        Box box;
        int32_t index;
        int32_t count;
    };

    bool acceptsRay(const Ray& ray) const;

    std::vector<Node> nodes_;
    std::vector<int32_t> indices_;    // object indices, grouped by leaf
    std::vector<int32_t> unbounded_;  // objects every ray tests, in table order
    double sceneScale_ = 0.0;         // largest coordinate magnitude a bounded ray may have
};

// The hierarchy `trace` uses, built by prepareScene().
extern Bvh sceneBvh;
extern bool sceneBvhReady;
