#include "trace/bounds.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "trace/intersect.h"

// The hierarchy must never skip a box that holds the nearest hit (bvh.cpp
// says why that is all it needs). So each bounded object's box is padded by
// more than any distance between its accepted hit points and the object: a
// triangle accepts points up to ~2.5e-7 of its size outside its edges (the
// area tolerance of intersectTriangle); an ellipsoid's or cylinder's computed root can leave
// the surface by about 4·eps·dist²/r (the discriminant's rounding error,
// bounded because these quadrics are positive definite); and the point's own
// rounding is below 1e-15 of the scene's scale. With 1e-9 of the scene's
// scale on top, the exact ray passes through the padded box at h with room
// to spare for the rounding of the slab test. Cones are bounded for most
// rays and tested directly by the others (see "Cones" below). Objects whose
// shape or size defeats these bounds (slivers; huge, tiny or non-finite
// values) are tested by every ray, as are all objects for rays too extreme
// to reason about.
//
// Cones. The test solves a·t² + b·t + c = 0 with
//   a = A − B,  A = Dx² + Dz²,  B = k2·Dy²,   k2 = (r/h)² as the test computes it,
// and with d = O − C (C the apex), m = dx² + dz² + k2·dy², n = A + B.
// Along the ray the exact quadratic q(t) is (horizontal distance from the
// axis)² − k2·(height above the apex)², so an accepted point, whose computed
// height lies within the cone's, is at most sqrt(r² + |q(t̃)|) from the axis
// at the computed root t̃. It remains to bound the residual |q(t̃)|, with u
// the unit roundoff:
//  - the computed a, b, c differ from the exact ones by at most 6u·n, 6u·2√(mn)
//    and 6u·m (|b| ≤ 2√(mn) by Cauchy–Schwarz), so q and the computed quadric
//    q̃ differ at t̃ by at most 6u·(√n·|t̃| + √m)²;
//  - with the discriminant's rounding (at most 24u·mn) and that of the root
//    formula (2.01u), 4·|a|·|q̃(t̃)| ≤ 96u·mn, and |t̃| ≤ 2.43·√(mn)/|a|.
// When |a| ≥ w'·n this gives |q(t̃)| ≤ 95u·m/w'², so the point lies within
// √(95u)·√m/w' ≤ 1.03e-7·√(1 + k2)·L/w' of the side, L being the distance from
// the ray's origin to the apex. Near-parallel rays (a ≈ 0) have no such
// bound. Whether |a| ≥ w·n depends only on k2 and the ray's ratio
// ρ = A/Dy², which does not change with the direction's length: it fails
// exactly for k2 within [ρ·(1 − w)/(1 + w), ρ·(1 + w)/(1 − w)]. So the cones
// are sorted by k2, each ray tests the cones in that window itself (a binary
// search finds them), and every other cone's box is padded by the bound for
// w' = w/2 (half the window absorbs the rounding of ρ and of the window's
// ends), with L at most coneReach times the scene's scale. Rays whose
// direction is too small or too large for the bound's arithmetic test every
// cone.

namespace {

// Paddings of extreme scenes are capped here, far beyond any bounded value.
constexpr double largestPad = 1e200;
// A triangle is a sliver when its area is below this share of its longest
// edge squared; its area weights are then too inexact to bound.
constexpr double sliverRatio = 1e-6;
// A cone's padding per unit of √(1 + k2) and of the scene's scale: at least
// 1.03e-7·coneReach/(coneWindow/2) (see above).
constexpr double conePad = 1e-4 * coneReach;
// The slopes the bound's arithmetic covers.
constexpr double smallestConeSlope = 1e-20;
constexpr double largestConeSlope = 1e20;

bool finiteWithin(double v, double limit) { return std::isfinite(v) && std::fabs(v) <= limit; }
bool sizeWithin(double v) {
    return std::isfinite(v) && std::fabs(v) >= smallestBounded && std::fabs(v) <= largestBounded;
}

}  // namespace

BoundKind boundsOf(const SceneObject& o, ObjectBounds& b) {
    switch (o.type) {
    case typeSmoothTriangle:
    case typeSmoothTexturedTriangle:
        // Hit as their flat twins are, when they are drawn at all.
        if (!drawSmoothTriangles) return BoundKind::never;
        [[fallthrough]];
    case typeTriangle:
    case typeTexturedTriangle: {
        for (const Vector& v : o.vertices) {
            if (!finiteWithin(v.x, largestBounded) || !finiteWithin(v.y, largestBounded) ||
                !finiteWithin(v.z, largestBounded)) {
                return BoundKind::unbounded;
            }
        }
        const Vector& n = o.faceNormal;
        if (n.x == 0.0 && n.y == 0.0 && n.z == 0.0) return BoundKind::never;
        const Vector e0 = o.vertices[1] - o.vertices[0];
        const Vector e1 = o.vertices[2] - o.vertices[1];
        const Vector e2 = o.vertices[0] - o.vertices[2];
        const double longest = std::max(e0.length(), std::max(e1.length(), e2.length()));
        const double area = e0.cross(e1).length() / 2;
        if (!(area >= sliverRatio * longest * longest)) return BoundKind::unbounded;
        b.box = emptyBox();
        for (const Vector& v : o.vertices) {
            const double corner[3] = {v.x, v.y, v.z};
            includePoint(b.box, corner);
        }
        b.pad = 1e-6 * longest;
        return BoundKind::bounded;
    }
    case typeEllipsoid:
    case typeTexturedSphere: {
        const double c[3] = {o.center.x, o.center.y, o.center.z};
        const double r[3] = {std::fabs(o.radii.x), std::fabs(o.radii.y), std::fabs(o.radii.z)};
        for (int a = 0; a < 3; ++a) {
            if (!finiteWithin(c[a], largestBounded) || !sizeWithin(r[a])) return BoundKind::unbounded;
        }
        const double rMax = std::max(r[0], std::max(r[1], r[2]));
        const double rMin = std::min(r[0], std::min(r[1], r[2]));
        for (int a = 0; a < 3; ++a) {
            b.box.lo[a] = c[a] - r[a];
            b.box.hi[a] = c[a] + r[a];
        }
        b.pad = 1e-6 * rMax;
        b.quadricSpread = rMax / rMin / rMin;
        return BoundKind::bounded;
    }
    case typeCylinder: {
        const double r = std::fabs(o.radius);
        if (!finiteWithin(o.center.x, largestBounded) || !finiteWithin(o.center.y, largestBounded) ||
            !finiteWithin(o.center.z, largestBounded) || !sizeWithin(r) || !finiteWithin(o.height, largestBounded)) {
            return BoundKind::unbounded;
        }
        // The same sum the test compares with: a negative height is never hit.
        const double top = o.center.y + o.height;
        if (!(o.center.y <= top)) return BoundKind::never;
        b.box = Box{{o.center.x - r, o.center.y, o.center.z - r}, {o.center.x + r, top, o.center.z + r}};
        b.pad = 1e-6 * r;
        b.quadricSpread = 1.0 / r;
        return BoundKind::bounded;
    }
    case typeCone: {
        const double r = std::fabs(o.radius);
        const double h = o.height;
        const double k2 = coneSlope(o);
        if (!finiteWithin(o.center.x, largestBounded) || !finiteWithin(o.center.y, largestBounded) ||
            !finiteWithin(o.center.z, largestBounded) || !sizeWithin(r) || !sizeWithin(h) ||
            !(k2 >= smallestConeSlope && k2 <= largestConeSlope)) {
            return BoundKind::unbounded;
        }
        // The apex form: the base circle lies at the apex's height plus h.
        const double lo = std::min(o.center.y, o.center.y + h);
        const double hi = std::max(o.center.y, o.center.y + h);
        b.box = Box{{o.center.x - r, lo, o.center.z - r}, {o.center.x + r, hi, o.center.z + r}};
        b.pad = 1e-6 * r;
        b.scalePad = conePad * std::sqrt(1.0 + k2);
        return BoundKind::cone;
    }
    }
    return BoundKind::never;
}

double paddingFor(const ObjectBounds& b, double scale) {
    const double pad = b.pad + 1e-9 * scale + 1e-14 * scale * scale * b.quadricSpread + b.scalePad * scale;
    return std::min(pad, largestPad);
}
