#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "trace/intersect.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define GLINTBOX_X86 1
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define GLINTBOX_WASM_SIMD 1
#endif

// The slab test of four boxes at once, for the hierarchy's four-wide nodes.
// Every path computes, lane by lane, exactly the double-precision arithmetic
// written out below (the same operations in the same order, no fused
// multiply-add), so each path enters exactly the same boxes at exactly the
// same distances: the search, and every picture, stays the same whichever
// runs.

// Four boxes side by side per axis, as floats rounded outwards: bound[0]
// holds the low bounds, bound[1] the high ones.
struct FourBoxes {
    float bound[2][3][4];
};

// What the test needs of a ray: its origin, the reciprocals of its
// direction, and per axis which side of a box it meets first (1, the high
// bound, when the reciprocal is negative). The sign is read from the
// reciprocal, so a direction of −0 works too.
struct SlabRay {
    double origin[3];
    double inverse[3];
    int nearSide[3];
};

inline SlabRay slabRayOf(const double origin[3], const double inverse[3]) {
    SlabRay r;
    for (int a = 0; a < 3; ++a) {
        r.origin[a] = origin[a];
        r.inverse[a] = inverse[a];
        r.nearSide[a] = std::signbit(inverse[a]) ? 1 : 0;
    }
    return r;
}

// Writes the distance at which the ray enters each box to t[k] and returns
// the boxes it passes through (beyond the hit distance's lower bound) as
// bits 0..3.
using FourBoxTest = int (*)(const SlabRay& ray, const FourBoxes& boxes, double t[4]);

// Per box, per axis the near and far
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

inline int portableBoxTest(const SlabRay& r, const FourBoxes& b, double t[4]) {
    int mask = 0;
    for (int k = 0; k < 4; ++k) {
        double lo = -std::numeric_limits<double>::infinity();
        double hi = std::numeric_limits<double>::infinity();
        double nearT[3], farT[3];
        for (int a = 0; a < 3; ++a) {
            const float nearBound = b.bound[r.nearSide[a]][a][k];
            const float farBound = b.bound[1 - r.nearSide[a]][a][k];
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

// Two boxes per operation: lanes 0–1, then 2–3. The axes are written out
// (x, y, z in turn, as above).
inline int sse2BoxTest(const SlabRay& r, const FourBoxes& b, double t[4]) {
    int mask = 0;
    for (int half = 0; half < 2; ++half) {
        auto slab = [&](int a, int side) {
            const __m128d bound = _mm_cvtps_pd(
                _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b.bound[side][a] + 2 * half))));
            return _mm_mul_pd(_mm_sub_pd(bound, _mm_set1_pd(r.origin[a])), _mm_set1_pd(r.inverse[a]));
        };
        const __m128d nearX = slab(0, r.nearSide[0]), farX = slab(0, 1 - r.nearSide[0]);
        const __m128d nearY = slab(1, r.nearSide[1]), farY = slab(1, 1 - r.nearSide[1]);
        const __m128d nearZ = slab(2, r.nearSide[2]), farZ = slab(2, 1 - r.nearSide[2]);
        const __m128d lo = _mm_max_pd(
            nearZ, _mm_max_pd(nearY, _mm_max_pd(nearX, _mm_set1_pd(-std::numeric_limits<double>::infinity()))));
        const __m128d hi =
            _mm_min_pd(farZ, _mm_min_pd(farY, _mm_min_pd(farX, _mm_set1_pd(std::numeric_limits<double>::infinity()))));
        _mm_storeu_pd(t + 2 * half, lo);
        const __m128d entered = _mm_and_pd(_mm_cmple_pd(lo, hi), _mm_cmpgt_pd(hi, _mm_set1_pd(hitEpsilon)));
        mask |= _mm_movemask_pd(entered) << (2 * half);
    }
    return mask;
}

// Four boxes per operation.
__attribute__((target("avx2"))) inline int avx2BoxTest(const SlabRay& r, const FourBoxes& b, double t[4]) {
    auto slab = [&](int a, int side) __attribute__((target("avx2"))) {
        const __m256d bound = _mm256_cvtps_pd(_mm_loadu_ps(b.bound[side][a]));
        return _mm256_mul_pd(_mm256_sub_pd(bound, _mm256_set1_pd(r.origin[a])), _mm256_set1_pd(r.inverse[a]));
    };
    const __m256d nearX = slab(0, r.nearSide[0]), farX = slab(0, 1 - r.nearSide[0]);
    const __m256d nearY = slab(1, r.nearSide[1]), farY = slab(1, 1 - r.nearSide[1]);
    const __m256d nearZ = slab(2, r.nearSide[2]), farZ = slab(2, 1 - r.nearSide[2]);
    const __m256d lo = _mm256_max_pd(
        nearZ, _mm256_max_pd(nearY, _mm256_max_pd(nearX, _mm256_set1_pd(-std::numeric_limits<double>::infinity()))));
    const __m256d hi = _mm256_min_pd(
        farZ, _mm256_min_pd(farY, _mm256_min_pd(farX, _mm256_set1_pd(std::numeric_limits<double>::infinity()))));
    _mm256_storeu_pd(t, lo);
    const __m256d entered =
        _mm256_and_pd(_mm256_cmp_pd(lo, hi, _CMP_LE_OQ), _mm256_cmp_pd(hi, _mm256_set1_pd(hitEpsilon), _CMP_GT_OQ));
    return _mm256_movemask_pd(entered);
}

#endif

#ifdef GLINTBOX_WASM_SIMD

// WebAssembly's 128-bit vectors, two boxes per operation as in SSE2. Its
// pmax(a, b) is a < b ? b : a and pmin(a, b) is b < a ? b : a to the letter,
// so pmax(lo, x) is x > lo ? x : lo and pmin(hi, x) is x < hi ? x : hi
// (the running value kept when x is not a number), and its ordered
// comparisons are false for not-a-number. (Its max and min are not: they
// return not-a-number.)
inline int wasmSimdBoxTest(const SlabRay& r, const FourBoxes& b, double t[4]) {
    int mask = 0;
    for (int half = 0; half < 2; ++half) {
        auto slab = [&](int a, int side) {
            const v128_t bound = wasm_f64x2_promote_low_f32x4(wasm_v128_load64_zero(b.bound[side][a] + 2 * half));
            return wasm_f64x2_mul(wasm_f64x2_sub(bound, wasm_f64x2_splat(r.origin[a])), wasm_f64x2_splat(r.inverse[a]));
        };
        const v128_t nearX = slab(0, r.nearSide[0]), farX = slab(0, 1 - r.nearSide[0]);
        const v128_t nearY = slab(1, r.nearSide[1]), farY = slab(1, 1 - r.nearSide[1]);
        const v128_t nearZ = slab(2, r.nearSide[2]), farZ = slab(2, 1 - r.nearSide[2]);
        const v128_t lo = wasm_f64x2_pmax(
            wasm_f64x2_pmax(wasm_f64x2_pmax(wasm_f64x2_splat(-std::numeric_limits<double>::infinity()), nearX), nearY),
            nearZ);
        const v128_t hi = wasm_f64x2_pmin(
            wasm_f64x2_pmin(wasm_f64x2_pmin(wasm_f64x2_splat(std::numeric_limits<double>::infinity()), farX), farY),
            farZ);
        wasm_v128_store(t + 2 * half, lo);
        const v128_t entered = wasm_v128_and(wasm_f64x2_le(lo, hi), wasm_f64x2_gt(hi, wasm_f64x2_splat(hitEpsilon)));
        mask |= static_cast<int>(wasm_i64x2_bitmask(entered)) << (2 * half);
    }
    return mask;
}

#endif

enum class BoxTestPath { portable, sse2, avx2, wasmSimd };

// Whether this processor (and this build) can run a path.
bool boxTestPathAvailable(BoxTestPath path);
// The path in use: the widest available unless chosen (tests force each).
BoxTestPath boxTestPath();
void chooseBoxTestPath(BoxTestPath path);
