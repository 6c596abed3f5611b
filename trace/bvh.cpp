#include "trace/bvh.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "trace/bounds.h"
#include "trace/intersect.h"

// Why the hierarchy finds exactly what the linear search finds.
//
// Every test accepts a candidate exactly when the object's own hit distance
// h (which does not depend on the search state) is below bestT; a
// cylinder's retry root is never nearer than its first candidate. So the
// linear search returns the smallest h, and of equal ones the lowest index.
// Visiting objects in any order and also accepting h == bestT from a lower
// index gives the same winner, with the same h, point and weights, since
// each is computed from the same ray and object by the same code.
//
// It remains to never skip a box that holds the winner: each kind's box is
// padded by more than any distance between its accepted hit points and the
// object (bounds.cpp derives each), cones are bounded for all rays but those
// nearly parallel to their side, which test them directly (the "window"
// below), and objects whose hits cannot be bounded are tested by every ray,
// as are all objects for rays too extreme to reason about.

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
// Ray direction components (other than 0) must lie within these.
constexpr double smallestDirection = 1e-200;
constexpr double largestDirection = 1e200;
constexpr int leafSize = 2;
// The area heuristic bins a node's centres into this many slots, twice as
// many for nodes of many objects: finer splits there pay in every search,
// and a few nodes carry the cost of the longer sweep.
constexpr int fewBins = 16;
constexpr int maxBins = 32;
constexpr size_t manyBinsFrom = 16;
constexpr int maxSahDepth = 48;
// Nodes of at least this many objects are measured and binned on every
// worker (at most this many).
constexpr size_t parallelNodeItems = 32768;
constexpr int maxBuildParts = 16;
// Each wide node on the way down leaves at most three siblings pending. The
// binary tree is at most maxSahDepth levels of area splits and then halving
// splits of at most maxObjects objects (17 more), so the wide tree has fewer
// than 33 levels and fewer than 3·33 + 4 nodes pending.
constexpr int wideStackSize = 3 * maxSahDepth + 64;
// The direction sizes the cone bound's arithmetic covers (see bounds.cpp).
constexpr double smallestConeDirection = 1e-50;
constexpr double largestConeDirection = 1e50;
// The window's ends are widened by this share for the rounding of ρ.
constexpr double windowRounding = 1e-12;

thread_local Bvh::Counters threadCounters;

struct Bounded : ObjectBounds {
    int32_t index = 0;
};

double halfArea(const Box& b) {
    const double dx = b.hi[0] - b.lo[0], dy = b.hi[1] - b.lo[1], dz = b.hi[2] - b.lo[2];
    return dx * dy + dy * dz + dz * dx;
}

double centroid(const Bounded& b, int axis) { return 0.5 * (b.box.lo[axis] + b.box.hi[axis]); }

// A double bound as a float on its outer side, so the float box contains the
// double one.
float roundedDown(double v) {
    if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::max();
    float f = static_cast<float>(v);
    if (static_cast<double>(f) > v) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
    return f;
}

float roundedUp(double v) { return -roundedDown(-v); }

// The binary tree while it is built: node id 2·p + s is pairs[p].child[s].
struct BinaryTree {
    std::vector<Bvh::NodePair> pairs;
    std::vector<int32_t> indices;
    Bvh::Node& node(int32_t id) { return pairs[static_cast<size_t>(id) >> 1].child[id & 1]; }
    const Bvh::Node& node(int32_t id) const { return pairs[static_cast<size_t>(id) >> 1].child[id & 1]; }
};

// Items [begin, end) to be made the subtree at `node`.
struct BuildTask {
    size_t begin, end;
    int depth;
    int32_t node;
};

// Runs work(first, last, part) on `parts` slices of [begin, end), one per
// thread, the calling thread taking the first.
template <typename Work>
void inParts(size_t begin, size_t end, int parts, const Work& work) {
    const size_t n = end - begin;
    std::vector<std::thread> helpers;
    for (int k = 1; k < parts; ++k) {
        helpers.emplace_back([&, k] { work(begin + n * k / parts, begin + n * (k + 1) / parts, k); });
    }
    work(begin, begin + n / parts, 0);
    for (std::thread& t : helpers) t.join();
}

// Makes the tasks' subtrees in `tree`, splitting each task's items by the
// binned surface area heuristic (a halving split where that finds none);
// with `deferred`, a task of fewer than `deferBelow` items is handed there
// instead, its node left to be filled in later.
void growTree(std::vector<Bounded>& items, BinaryTree& tree, std::vector<BuildTask> tasks,
              std::vector<BuildTask>* deferred, size_t deferBelow, int workers) {
    while (!tasks.empty()) {
        const BuildTask task = tasks.back();
        tasks.pop_back();
        if (deferred != nullptr && task.end - task.begin < deferBelow) {
            deferred->push_back(task);
            continue;
        }
        // The largest nodes are measured and binned on every worker, slice by
        // slice. The boxes are finite, so joining the slices' minima and
        // maxima gives what one pass gives.
        const int parts = task.end - task.begin >= parallelNodeItems ? std::clamp(workers, 1, maxBuildParts) : 1;
        Box box = emptyBox();
        Box centres = emptyBox();
        {
            Box partBox[maxBuildParts], partCentres[maxBuildParts];
            inParts(task.begin, task.end, parts, [&](size_t first, size_t last, int part) {
                Box b = emptyBox(), c = emptyBox();
                for (size_t i = first; i < last; ++i) {
                    grow(b, items[i].box);
                    const double centre[3] = {centroid(items[i], 0), centroid(items[i], 1), centroid(items[i], 2)};
                    includePoint(c, centre);
                }
                partBox[part] = b;
                partCentres[part] = c;
            });
            for (int k = 0; k < parts; ++k) {
                grow(box, partBox[k]);
                grow(centres, partCentres[k]);
            }
        }
        for (int a = 0; a < 3; ++a) {
            tree.node(task.node).bounds[a] = roundedDown(box.lo[a]);
            tree.node(task.node).bounds[3 + a] = roundedUp(box.hi[a]);
        }
        const size_t n = task.end - task.begin;
        auto makeLeaf = [&] {
            tree.node(task.node).index = static_cast<int32_t>(tree.indices.size());
            tree.node(task.node).count = static_cast<int32_t>(n);
            std::sort(items.begin() + static_cast<long>(task.begin), items.begin() + static_cast<long>(task.end),
                      [](const Bounded& a, const Bounded& b) { return a.index < b.index; });
            for (size_t i = task.begin; i < task.end; ++i) tree.indices.push_back(items[i].index);
        };
        if (n <= static_cast<size_t>(leafSize)) {
            makeLeaf();
            continue;
        }
        int axis = 0;
        for (int a = 1; a < 3; ++a) {
            if (centres.hi[a] - centres.lo[a] > centres.hi[axis] - centres.lo[axis]) axis = a;
        }
        const double extent = centres.hi[axis] - centres.lo[axis];
        size_t middle = task.begin + n / 2;
        auto first = items.begin() + static_cast<long>(task.begin);
        auto last = items.begin() + static_cast<long>(task.end);
        bool split = false;
        // Centres are binned by a multiplication; a scale that overflows
        // (an extent near the smallest doubles) leaves the node to the median.
        const int binCount = n >= manyBinsFrom ? maxBins : fewBins;
        const double binScale = binCount / extent;
        if (extent > 0.0 && std::isfinite(extent) && std::isfinite(binScale) && task.depth < maxSahDepth) {
            // Binned surface area heuristic: the split that minimises
            // (area × count) summed over both sides.
            size_t counts[maxBins] = {};
            Box bins[maxBins];
            for (int k = 0; k < binCount; ++k) bins[k] = emptyBox();
            auto binOf = [&](const Bounded& b) {
                const int k = static_cast<int>((centroid(b, axis) - centres.lo[axis]) * binScale);
                return std::clamp(k, 0, binCount - 1);
            };
            {
                size_t partCounts[maxBuildParts][maxBins];
                Box partBins[maxBuildParts][maxBins];
                inParts(task.begin, task.end, parts, [&](size_t from, size_t to, int part) {
                    for (int k = 0; k < binCount; ++k) {
                        partCounts[part][k] = 0;
                        partBins[part][k] = emptyBox();
                    }
                    for (size_t i = from; i < to; ++i) {
                        const int k = binOf(items[i]);
                        ++partCounts[part][k];
                        grow(partBins[part][k], items[i].box);
                    }
                });
                for (int part = 0; part < parts; ++part) {
                    for (int k = 0; k < binCount; ++k) {
                        counts[k] += partCounts[part][k];
                        grow(bins[k], partBins[part][k]);
                    }
                }
            }
            double rightArea[maxBins];
            size_t rightCount[maxBins];
            Box acc = emptyBox();
            size_t count = 0;
            for (int k = binCount - 1; k > 0; --k) {
                grow(acc, bins[k]);
                count += counts[k];
                rightArea[k] = halfArea(acc);
                rightCount[k] = count;
            }
            acc = emptyBox();
            count = 0;
            double bestCost = infinity;
            int bestSplit = -1;
            for (int k = 1; k < binCount; ++k) {
                grow(acc, bins[k - 1]);
                count += counts[k - 1];
                if (count == 0 || rightCount[k] == 0) continue;
                const double cost = halfArea(acc) * count + rightArea[k] * rightCount[k];
                if (cost < bestCost) {
                    bestCost = cost;
                    bestSplit = k;
                }
            }
            if (bestSplit > 0) {
                auto mid = std::partition(first, last, [&](const Bounded& b) { return binOf(b) < bestSplit; });
                middle = static_cast<size_t>(mid - items.begin());
                split = middle > task.begin && middle < task.end;
            }
        }
        if (!split) {
            middle = task.begin + n / 2;
            std::nth_element(first, items.begin() + static_cast<long>(middle), last,
                             [&](const Bounded& a, const Bounded& b) { return centroid(a, axis) < centroid(b, axis); });
        }
        const int32_t children = static_cast<int32_t>(tree.pairs.size());
        tree.pairs.push_back(Bvh::NodePair{});
        tree.node(task.node).index = children;
        tree.node(task.node).count = 0;
        tasks.push_back(BuildTask{middle, task.end, task.depth + 1, 2 * children + 1});
        tasks.push_back(BuildTask{task.begin, middle, task.depth + 1, 2 * children});
    }
}

// Slot k of four boxes: a node's box, or a box no ray enters (its low
// bounds above its high ones).
void setBox(FourBoxes& boxes, int k, const float bounds[6]) {
    for (int a = 0; a < 3; ++a) {
        boxes.bound[0][a][k] = bounds[a];
        boxes.bound[1][a][k] = bounds[3 + a];
    }
}

void setEmpty(FourBoxes& boxes, int k) {
    for (int a = 0; a < 3; ++a) {
        boxes.bound[0][a][k] = std::numeric_limits<float>::infinity();
        boxes.bound[1][a][k] = -std::numeric_limits<float>::infinity();
    }
}

double surfaceOf(const Bvh::Node& node) {
    const float* b = node.bounds;
    return halfArea(Box{{b[0], b[1], b[2]}, {b[3], b[4], b[5]}});
}

// A binary node's wide node: its two children, then, while a slot is free,
// the inner child of the largest surface (the one rays enter most often)
// replaced by its own two children. The root may be a leaf itself: then it
// is the only child.
int32_t collapse(const BinaryTree& tree, int32_t binaryNode, std::vector<Bvh::WideNode>& wide) {
    const int32_t wideIndex = static_cast<int32_t>(wide.size());
    wide.emplace_back();
    int32_t children[4];
    int n = 0;
    const Bvh::Node& parent = tree.node(binaryNode);
    if (parent.count > 0) {
        children[n++] = binaryNode;
    } else {
        children[n++] = 2 * parent.index;
        children[n++] = 2 * parent.index + 1;
        while (n < 4) {
            int opened = -1;
            for (int k = 0; k < n; ++k) {
                if (tree.node(children[k]).count == 0 &&
                    (opened < 0 || surfaceOf(tree.node(children[k])) > surfaceOf(tree.node(children[opened])))) {
                    opened = k;
                }
            }
            if (opened < 0) break;
            const int32_t first = 2 * tree.node(children[opened]).index;
            children[opened] = first;
            children[n++] = first + 1;
        }
    }
    for (int k = 0; k < 4; ++k) {
        Bvh::WideNode& w = wide[static_cast<size_t>(wideIndex)];
        if (k >= n) {
            setEmpty(w.boxes, k);
            w.index[k] = 0;
            w.count[k] = -1;
            continue;
        }
        const Bvh::Node& child = tree.node(children[k]);
        setBox(w.boxes, k, child.bounds);
        w.count[k] = child.count;
        w.index[k] = child.count > 0 ? child.index : 0;
    }
    // The inner children after the node's own slots are set: collapsing
    // adds nodes to `wide`, which moves it.
    for (int k = 0; k < n; ++k) {
        if (tree.node(children[k]).count == 0) {
            const int32_t inner = collapse(tree, children[k], wide);
            wide[static_cast<size_t>(wideIndex)].index[k] = inner;
        }
    }
    return wideIndex;
}

}  // namespace

void Bvh::build(const SceneObject* objects, int count, const Vector& eye, int workers) {
    objects_ = objects;
    count_ = count;
    wide_.clear();
    indices_.clear();
    unbounded_.clear();
    coneSlopes_.clear();
    coneIndices_.clear();

    std::vector<Bounded> items;
    items.reserve(static_cast<size_t>(count));
    double scale = std::max(std::fabs(eye.x), std::max(std::fabs(eye.y), std::fabs(eye.z)));
    if (!std::isfinite(scale)) scale = 0.0;
    for (int i = 0; i < count; ++i) {
        Bounded b;
        b.index = i;
        switch (boundsOf(objects[i], b)) {
        case BoundKind::cone:
            coneIndices_.push_back(i);
            [[fallthrough]];
        case BoundKind::bounded:
            for (int a = 0; a < 3; ++a)
                scale = std::max(scale, std::max(std::fabs(b.box.lo[a]), std::fabs(b.box.hi[a])));
            items.push_back(b);
            break;
        case BoundKind::unbounded:
            unbounded_.push_back(i);
            break;
        case BoundKind::never:
            break;
        }
    }
    scale = std::max(scale, smallestBounded);
    sceneScale_ = scale;
    // The bounded cones in order of their k2, for the per-ray window.
    std::sort(coneIndices_.begin(), coneIndices_.end(), [objects](int32_t a, int32_t b) {
        const double ka = coneSlope(objects[a]), kb = coneSlope(objects[b]);
        return ka < kb || (ka == kb && a < b);
    });
    for (const int32_t i : coneIndices_) coneSlopes_.push_back(coneSlope(objects[i]));
    for (Bounded& b : items) {
        const double pad = paddingFor(b, scale);
        for (int a = 0; a < 3; ++a) {
            b.box.lo[a] -= pad;
            b.box.hi[a] += pad;
        }
    }
    if (items.empty()) return;

    // The upper levels on this thread, until the tasks are small enough to
    // share out; then whole subtrees on every worker, each into a tree of its
    // own, joined in task order, so the tree is the same for any number of
    // workers. Tasks cover disjoint ranges of `items`.
    BinaryTree tree;
    tree.pairs.reserve(items.size());
    tree.indices.reserve(items.size());
    tree.pairs.push_back(NodePair{});  // the root, and an unused sibling
    std::vector<BuildTask> deferred;
    const size_t shareBelow = std::max<size_t>(items.size() / (8 * static_cast<size_t>(std::max(workers, 1))), 1024);
    growTree(items, tree, {BuildTask{0, items.size(), 0, 0}}, workers > 1 ? &deferred : nullptr, shareBelow, workers);
    std::vector<BinaryTree> subtrees(deferred.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t k; (k = next++) < deferred.size();) {
            subtrees[k].pairs.push_back(NodePair{});  // the subtree's root at id 0
            BuildTask task = deferred[k];
            task.node = 0;
            growTree(items, subtrees[k], {task}, nullptr, 0, 1);
        }
    };
    std::vector<std::thread> helpers;
    for (int w = 1; w < workers && static_cast<size_t>(w) < deferred.size(); ++w) helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers) t.join();
    for (size_t k = 0; k < deferred.size(); ++k) {
        // Subtree pair p ≥ 1 becomes pair p − 1 + base, and its leaves'
        // objects follow those already placed.
        const BinaryTree& sub = subtrees[k];
        const int32_t pairShift = static_cast<int32_t>(tree.pairs.size()) - 1;
        const int32_t indexShift = static_cast<int32_t>(tree.indices.size());
        auto moved = [&](Node node) {
            node.index += node.count > 0 ? indexShift : pairShift;
            return node;
        };
        tree.node(deferred[k].node) = moved(sub.node(0));
        for (size_t p = 1; p < sub.pairs.size(); ++p) {
            NodePair pair = sub.pairs[p];
            for (Node& child : pair.child) child = moved(child);
            tree.pairs.push_back(pair);
        }
        tree.indices.insert(tree.indices.end(), sub.indices.begin(), sub.indices.end());
    }
    indices_ = std::move(tree.indices);
    // The whole tree's box, tested as the only one of four.
    for (int k = 1; k < 4; ++k) setEmpty(rootBox_, k);
    setBox(rootBox_, 0, tree.node(0).bounds);
    wide_.reserve(tree.pairs.size());
    collapse(tree, 0, wide_);
}

// The cones this ray must test itself: those whose k2 lies in its window of
// near-parallel slopes, or all of them when its direction is too small or
// too large for the bound. Returns the range [first, last) of coneIndices_.
std::pair<size_t, size_t> Bvh::coneWindowOf(const Ray& ray) const {
    const double d[3] = {std::fabs(ray.direction.x), std::fabs(ray.direction.y), std::fabs(ray.direction.z)};
    const double largest = std::max(d[0], std::max(d[1], d[2]));
    if (!(largest >= smallestConeDirection && largest <= largestConeDirection)) return {0, coneSlopes_.size()};
    // A horizontal ray (Dy = 0) has a = A = n for every cone; a vertical one
    // (A = 0) has a = −n.
    if (d[1] == 0.0) return {0, 0};
    const double ratio = (d[0] * d[0] + d[2] * d[2]) / (d[1] * d[1]);
    const double low = ratio * (1.0 - coneWindow) / (1.0 + coneWindow) * (1.0 - windowRounding);
    const double high = ratio * (1.0 + coneWindow) / (1.0 - coneWindow) * (1.0 + windowRounding);
    const auto first = std::lower_bound(coneSlopes_.begin(), coneSlopes_.end(), low);
    const auto last = std::upper_bound(first, coneSlopes_.end(), high);
    return {static_cast<size_t>(first - coneSlopes_.begin()), static_cast<size_t>(last - coneSlopes_.begin())};
}

Bvh::Counters Bvh::counters() { return threadCounters; }
void Bvh::resetCounters() { threadCounters = Counters{}; }

bool Bvh::acceptsRay(const Ray& ray) const {
    const double o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const double d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    bool moves = false;
    for (int a = 0; a < 3; ++a) {
        if (!(std::fabs(o[a]) <= 2 * sceneScale_)) return false;
        const double m = std::fabs(d[a]);
        if (m == 0.0) continue;
        if (!(m >= smallestDirection && m <= largestDirection)) return false;
        moves = true;
    }
    return moves;
}

// The search runs with its box test inlined: once per path, the AVX2 one
// compiled for AVX2 as a whole (the rest of its arithmetic is the same IEEE
// operations in any encoding; nothing contracts into fused multiply-adds).
bool Bvh::findNearest(const Ray& ray, int skipIndex, Nearest& nearest) const {
#ifdef GLINTBOX_X86
    switch (boxTestPath()) {
    case BoxTestPath::avx2:
        return searchAvx2(ray, skipIndex, nearest);
    case BoxTestPath::sse2:
        return search<sse2BoxTest>(ray, skipIndex, nearest);
    case BoxTestPath::portable:
    case BoxTestPath::wasmSimd:
        break;
    }
#elif defined(GLINTBOX_WASM_SIMD)
    if (boxTestPath() == BoxTestPath::wasmSimd) return search<wasmSimdBoxTest>(ray, skipIndex, nearest);
#endif
    return search<portableBoxTest>(ray, skipIndex, nearest);
}

#ifdef GLINTBOX_X86
__attribute__((target("avx2"), flatten)) bool Bvh::searchAvx2(const Ray& ray, int skipIndex, Nearest& nearest) const {
    return search<avx2BoxTest>(ray, skipIndex, nearest);
}
#endif

template <FourBoxTest testBoxes>
bool Bvh::search(const Ray& ray, int skipIndex, Nearest& nearest) const {
    if (!acceptsRay(ray)) {
        ++threadCounters.linearRays;
        return findNearestLinear(ray, skipIndex, objects_, count_, nearest);
    }

    bool found = false;
    double bestT = 0.0;
    int bestIndex = 0;
    Hit hit;
    auto consider = [&](int i) {
        // A lower index wins a tie, as it does when objects are tested in
        // table order.
        const double limit = found && i < bestIndex ? std::nextafter(bestT, infinity) : bestT;
        if (intersectObject(ray, objects_[i], i == skipIndex, SearchState{found, limit, &nearest.edgeMiss}, hit)) {
            found = true;
            bestT = hit.t;
            bestIndex = i;
            nearest.hit = hit;
        }
    };
    for (const int32_t i : unbounded_) consider(i);
    threadCounters.directTests += unbounded_.size();
    if (!coneIndices_.empty()) {
        const auto [first, last] = coneWindowOf(ray);
        if (last > first) {
            ++threadCounters.coneWindowRays;
            threadCounters.directTests += last - first;
            for (size_t k = first; k < last; ++k) consider(coneIndices_[k]);
        }
    }

    if (!wide_.empty()) {
        const double origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
        const double inverse[3] = {1.0 / ray.direction.x, 1.0 / ray.direction.y, 1.0 / ray.direction.z};
        const SlabRay slab = slabRayOf(origin, inverse);
        // Pending wide nodes and leaves with the distance at which the ray
        // enters them; one is dropped when a hit nearer than its entry has
        // been found.
        struct Pending {
            int32_t index;
            int32_t count;  // 0 for a wide node
            double entry;
        };
        Pending stack[wideStackSize];
        int top = 0;
        double tRoot[4];
        if (testBoxes(slab, rootBox_, tRoot) & 1) stack[top++] = Pending{0, 0, tRoot[0]};
        while (top > 0) {
            Pending current = stack[--top];
            // Down the tree, each time into the nearest child entered; the
            // others wait on the stack.
            for (;;) {
                if (found && current.entry > bestT) break;
                if (current.count > 0) {
                    for (int32_t k = 0; k < current.count; ++k) consider(indices_[current.index + k]);
                    break;
                }
                const WideNode& w = wide_[static_cast<size_t>(current.index)];
                double t[4];
                const int entered = testBoxes(slab, w.boxes, t);
                // The children entered, nearest first (a few insertions).
                int order[4];
                int n = 0;
                for (int bits = entered; bits != 0; bits &= bits - 1) {
                    const int k = std::countr_zero(static_cast<unsigned>(bits));
                    if (found && t[k] > bestT) continue;
                    int at = n++;
                    while (at > 0 && t[order[at - 1]] > t[k]) {
                        order[at] = order[at - 1];
                        --at;
                    }
                    order[at] = k;
                }
                if (n == 0) break;
                while (n > 1) {
                    const int k = order[--n];
                    stack[top++] = Pending{w.index[k], w.count[k], t[k]};
                }
                current = Pending{w.index[order[0]], w.count[order[0]], t[order[0]]};
            }
        }
    }
    if (found) nearest.index = bestIndex;
    return found;
}

namespace {

// The same bytes in both vectors.
template <typename T>
bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

}  // namespace

bool Bvh::sameTreeAs(const Bvh& other) const {
    return count_ == other.count_ && std::memcmp(&rootBox_, &other.rootBox_, sizeof rootBox_) == 0 &&
           sameBytes(wide_, other.wide_) && sameBytes(indices_, other.indices_) &&
           sameBytes(unbounded_, other.unbounded_) && sameBytes(coneIndices_, other.coneIndices_) &&
           sameBytes(coneSlopes_, other.coneSlopes_) && sceneScale_ == other.sceneScale_;
}
