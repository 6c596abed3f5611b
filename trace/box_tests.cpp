#include "trace/box_tests.h"

#include <atomic>
#include <limits>

#include "trace/intersect.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define GLINTBOX_X86 1
#endif

// Per box the one-box test's arithmetic (bvh.cpp): per axis the near and far
// slab distances (bound − origin)·inverse, then
//   lo = −∞, lo = x0 > lo ? x0 : lo, then y0, then z0;
//   hi = +∞, hi = x1 < hi ? x1 : hi, then y1, then z1;
// entered when lo ≤ hi and hi > hitEpsilon. A not-a-number slab (a zero
// direction component starting exactly on a plane) fails its comparison and
// narrows nothing. The vector paths keep all of it: the float bounds widen to
// doubles exactly, max(a, b) and min(a, b) of SSE2 and AVX are a > b ? a : b
// and a < b ? a : b to the letter (the second operand when either is not a
// number), and the ordered comparisons are false for not-a-number as the
// scalar ones are.

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

int portableTest(const SlabRay& r, const FourBoxes& b, double t[4]) {
    int mask = 0;
    for (int k = 0; k < 4; ++k) {
        double lo = -infinity;
        double hi = infinity;
        double nearT[3], farT[3];
        for (int a = 0; a < 3; ++a) {
            const float nearBound = r.negative[a] ? b.hi[a][k] : b.lo[a][k];
            const float farBound = r.negative[a] ? b.lo[a][k] : b.hi[a][k];
            nearT[a] = (static_cast<double>(nearBound) - r.origin[a]) * r.inverse[a];
            farT[a] = (static_cast<double>(farBound) - r.origin[a]) * r.inverse[a];
        }
        for (int a = 0; a < 3; ++a) lo = nearT[a] > lo ? nearT[a] : lo;
        for (int a = 0; a < 3; ++a) hi = farT[a] < hi ? farT[a] : hi;
        t[k] = lo;
        if (lo <= hi && hi > hitEpsilon) mask |= 1 << k;
    }
    return mask;
}

#ifdef GLINTBOX_X86

// Two boxes per operation: lanes 0–1, then 2–3.
int sse2Test(const SlabRay& r, const FourBoxes& b, double t[4]) {
    int mask = 0;
    for (int half = 0; half < 2; ++half) {
        __m128d lo = _mm_set1_pd(-infinity);
        __m128d hi = _mm_set1_pd(infinity);
        __m128d nearT[3], farT[3];
        for (int a = 0; a < 3; ++a) {
            const float* nearBound = r.negative[a] ? b.hi[a] : b.lo[a];
            const float* farBound = r.negative[a] ? b.lo[a] : b.hi[a];
            const __m128d origin = _mm_set1_pd(r.origin[a]);
            const __m128d inverse = _mm_set1_pd(r.inverse[a]);
            const __m128d nearD =
                _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(nearBound + 2 * half))));
            const __m128d farD =
                _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(farBound + 2 * half))));
            nearT[a] = _mm_mul_pd(_mm_sub_pd(nearD, origin), inverse);
            farT[a] = _mm_mul_pd(_mm_sub_pd(farD, origin), inverse);
        }
        for (int a = 0; a < 3; ++a) lo = _mm_max_pd(nearT[a], lo);
        for (int a = 0; a < 3; ++a) hi = _mm_min_pd(farT[a], hi);
        _mm_storeu_pd(t + 2 * half, lo);
        const __m128d entered = _mm_and_pd(_mm_cmple_pd(lo, hi), _mm_cmpgt_pd(hi, _mm_set1_pd(hitEpsilon)));
        mask |= _mm_movemask_pd(entered) << (2 * half);
    }
    return mask;
}

// Four boxes per operation.
__attribute__((target("avx2"))) int avx2Test(const SlabRay& r, const FourBoxes& b, double t[4]) {
    __m256d lo = _mm256_set1_pd(-infinity);
    __m256d hi = _mm256_set1_pd(infinity);
    __m256d nearT[3], farT[3];
    for (int a = 0; a < 3; ++a) {
        const float* nearBound = r.negative[a] ? b.hi[a] : b.lo[a];
        const float* farBound = r.negative[a] ? b.lo[a] : b.hi[a];
        const __m256d origin = _mm256_set1_pd(r.origin[a]);
        const __m256d inverse = _mm256_set1_pd(r.inverse[a]);
        const __m256d nearD = _mm256_cvtps_pd(_mm_loadu_ps(nearBound));
        const __m256d farD = _mm256_cvtps_pd(_mm_loadu_ps(farBound));
        nearT[a] = _mm256_mul_pd(_mm256_sub_pd(nearD, origin), inverse);
        farT[a] = _mm256_mul_pd(_mm256_sub_pd(farD, origin), inverse);
    }
    for (int a = 0; a < 3; ++a) lo = _mm256_max_pd(nearT[a], lo);
    for (int a = 0; a < 3; ++a) hi = _mm256_min_pd(farT[a], hi);
    _mm256_storeu_pd(t, lo);
    const __m256d entered =
        _mm256_and_pd(_mm256_cmp_pd(lo, hi, _CMP_LE_OQ), _mm256_cmp_pd(hi, _mm256_set1_pd(hitEpsilon), _CMP_GT_OQ));
    return _mm256_movemask_pd(entered);
}

#endif

FourBoxTest testFor(BoxTestPath path) {
    switch (path) {
    case BoxTestPath::portable:
        return portableTest;
    case BoxTestPath::sse2:
#ifdef GLINTBOX_X86
        return sse2Test;
#else
        return portableTest;
#endif
    case BoxTestPath::avx2:
#ifdef GLINTBOX_X86
        return avx2Test;
#else
        return portableTest;
#endif
    }
    return portableTest;
}

BoxTestPath widestAvailable() {
    if (boxTestPathAvailable(BoxTestPath::avx2)) return BoxTestPath::avx2;
    if (boxTestPathAvailable(BoxTestPath::sse2)) return BoxTestPath::sse2;
    return BoxTestPath::portable;
}

std::atomic<BoxTestPath> chosen{widestAvailable()};

}  // namespace

bool boxTestPathAvailable(BoxTestPath path) {
    switch (path) {
    case BoxTestPath::portable:
        return true;
    case BoxTestPath::sse2:
#ifdef GLINTBOX_X86
        return true;  // every x86-64 processor has it
#else
        return false;
#endif
    case BoxTestPath::avx2:
#ifdef GLINTBOX_X86
        __builtin_cpu_init();  // may run before the library's own initialisation
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }
    return false;
}

BoxTestPath boxTestPath() { return chosen.load(std::memory_order_relaxed); }

void chooseBoxTestPath(BoxTestPath path) {
    chosen.store(boxTestPathAvailable(path) ? path : BoxTestPath::portable, std::memory_order_relaxed);
}

FourBoxTest fourBoxTest() { return testFor(chosen.load(std::memory_order_relaxed)); }
