#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "math/vector.h"
#include "scene/scene_tables.h"
#include "trace/bounds.h"
#include "trace/box_tests.h"
#include "trace/linear_search.h"
#include "trace/ray.h"

// A bounding volume hierarchy over a table of objects, so a ray tests only
// the objects whose boxes it passes through. It finds exactly what testing
// every object in table order finds (see bvh.cpp for why), and falls back on
// that search for rays and objects too extreme to bound safely.
class Bvh {
public:
    // Builds the hierarchy over objects[0 .. count), which must stay as they
    // are while it is used; `eye` is where primary rays start. The lower
    // levels are built on `workers` threads; the tree is the same for any
    // number.
    void build(const SceneObject* objects, int count, const Vector& eye, int workers = 1);
    bool findNearest(const Ray& ray, int skipIndex, Nearest& nearest) const;

    // For benchmarks and tests.
    bool sameTreeAs(const Bvh& other) const;
    int unboundedCount() const { return static_cast<int>(unbounded_.size()); }
    int coneCount() const { return static_cast<int>(coneIndices_.size()); }

    // What the calling thread's searches did outside the hierarchy: rays
    // handed to the linear search, rays that tested cones of their window
    // directly, and objects tested directly (the unbounded ones and window
    // cones).
    struct Counters {
        uint64_t linearRays = 0;
        uint64_t coneWindowRays = 0;
        uint64_t directTests = 0;
    };
    static Counters counters();
    static void resetCounters();

    // The tree's layout, plain records (public for the builder in bvh.cpp).
    //
    // A node of the binary tree the builder makes, 32 bytes: the box in
    // floats rounded outwards (bounds[0..2] the low corner, bounds[3..5] the
    // high one). An interior node's children are a pair of nodes; a leaf
    // holds `count` objects from indices_[index].
    struct Node {
        float bounds[6];
        int32_t index;
        int32_t count;
    };
    // Siblings share one cache line.
    struct alignas(64) NodePair {
        Node child[2];
    };
    // What the search walks: the binary tree collapsed into nodes of up to
    // four children (a node's children, the largest opened), whose boxes one
    // vector operation tests together. A child is a wide node (count 0), a
    // leaf of `count` objects from indices_[index], or no child (count −1,
    // a box no ray enters).
    struct alignas(64) WideNode {
        FourBoxes boxes;
        int32_t index[4];
        int32_t count[4];
    };

private:
    template <FourBoxTest testBoxes>
    bool search(const Ray& ray, int skipIndex, Nearest& nearest) const;
    bool searchAvx2(const Ray& ray, int skipIndex, Nearest& nearest) const;
    bool acceptsRay(const Ray& ray) const;
    std::pair<size_t, size_t> coneWindowOf(const Ray& ray) const;

    const SceneObject* objects_ = nullptr;
    int count_ = 0;
    FourBoxes rootBox_{};               // the whole tree's box in slot 0, no box in the others
    std::vector<WideNode> wide_;        // the tree searched; the root is wide_[0]
    std::vector<int32_t> indices_;      // object indices, grouped by leaf
    std::vector<int32_t> unbounded_;    // objects every ray tests, in table order
    std::vector<int32_t> coneIndices_;  // bounded cones by increasing k2
    std::vector<double> coneSlopes_;    // their k2, for the binary search
    double sceneScale_ = 0.0;           // largest coordinate magnitude a bounded ray may have
};
