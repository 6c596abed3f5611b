#include "trace/intersect.h"

#include <cmath>

#include "scene/texture_table.h"

namespace {

// Both roots of a·t² + b·t + c = 0. The candidate is the nearer root t2 when
// it lies beyond hitEpsilon, else t1: a ray that starts inside meets the far
// wall. Not-a-number or negative discriminants miss.
struct Roots {
    double t;       // the candidate
    double second;  // t2 = (−b − s) / 2a
};

bool solveQuadratic(double a, double b, double c, Roots& roots) {
    const double disc = b * b - 4.0 * a * c;
    if (!(disc >= 0.0)) return false;
    const double s = std::sqrt(disc);
    const double t1 = (s - b) / (2.0 * a);
    const double t2 = (-b - s) / (2.0 * a);
    roots.second = t2;
    roots.t = (t2 < t1 && t2 > hitEpsilon) ? t2 : t1;
    return true;
}

bool nearerThanBest(double t, const SearchState& s) { return !s.found || t < s.bestT; }

// Quadrics have no corner weights.
void acceptQuadric(Hit& hit, double t, const Vector& p) {
    hit.t = t;
    hit.point = p;
    hit.w0 = hit.w1 = hit.w2 = 0.0;
}

Vector pointAt(const Ray& ray, double t) { return ray.origin + ray.direction * t; }

// Cylinders and cones are cut to the heights lo..hi (ends included). The
// candidate's point is tried first and then the second root's; nothing is
// tried once the candidate is no nearer than the best hit.
bool acceptBounded(const Ray& ray, const Roots& roots, double lo, double hi, const SearchState& s, Hit& hit) {
    const double t = roots.t;
    if (s.found && t >= s.bestT) return false;
    if (t <= hitEpsilon) return false;
    const Vector p = pointAt(ray, t);
    if (lo <= p.y && p.y <= hi) {
        acceptQuadric(hit, t, p);
        return true;
    }
    const double t2 = roots.second;
    if (nearerThanBest(t2, s) && t2 > hitEpsilon) {
        const Vector p2 = pointAt(ray, t2);
        if (lo <= p2.y && p2.y <= hi) {
            acceptQuadric(hit, t2, p2);
            return true;
        }
    }
    return false;
}

}  // namespace

// ((x − Cx)/rx)² + ((y − Cy)/ry)² + ((z − Cz)/rz)² = 1 along O + D·t, with
// i = 1/r per axis and q = (O − C)·i:
//   a = Dx²·ix² + Dy²·iy² + Dz²·iz²
//   b = 2·(qx·ix·Dx + qy·iy·Dy + qz·iz·Dz)
//   c = qx² + qy² + qz² − 1
bool intersectEllipsoid(const Ray& ray, const SceneObject& o, const SearchState& s, Hit& hit) {
    const Vector& O = ray.origin;
    const Vector& D = ray.direction;
    const double ix = 1.0 / o.radii.x;
    const double iy = 1.0 / o.radii.y;
    const double iz = 1.0 / o.radii.z;
    const double a = (D.x * D.x) * (ix * ix) + (D.y * D.y) * (iy * iy) + (D.z * D.z) * (iz * iz);
    const double qx = (O.x - o.center.x) * ix;
    const double qy = (O.y - o.center.y) * iy;
    const double qz = (O.z - o.center.z) * iz;
    const double b = 2.0 * (qx * ix * D.x + qy * iy * D.y + qz * iz * D.z);
    const double c = qx * qx + qy * qy + qz * qz - 1.0;
    Roots roots;
    if (!solveQuadratic(a, b, c, roots)) return false;
    if (!(roots.t > hitEpsilon && nearerThanBest(roots.t, s))) return false;
    acceptQuadric(hit, roots.t, pointAt(ray, roots.t));
    return true;
}

// An open tube around the vertical line through (Cx, Cz):
// (x − Cx)² + (z − Cz)² = r², from y = Cy up to Cy + h. With d = O − C:
//   a = Dx² + Dz²,  b = 2·(dx·Dx + dz·Dz),  c = dx² + dz² − r²
bool intersectCylinder(const Ray& ray, const SceneObject& o, const SearchState& s, Hit& hit) {
    const Vector& O = ray.origin;
    const Vector& D = ray.direction;
    const double r = o.radius;
    const double a = D.x * D.x + D.z * D.z;
    const double dx = O.x - o.center.x;
    const double dz = O.z - o.center.z;
    const double b = 2.0 * (dx * D.x + dz * D.z);
    const double c = dx * dx + dz * dz - r * r;
    Roots roots;
    if (!solveQuadratic(a, b, c, roots)) return false;
    return acceptBounded(ray, roots, o.center.y, o.center.y + o.height, s, hit);
}

// The double cone with its apex at C and a vertical axis,
// (x − Cx)² + (z − Cz)² = k²·(y − Cy)² with k = r/h, cut to the heights
// between Cy and Cy + h. With d = O − C and k2 = k·k:
//   a = Dx² − k2·Dy² + Dz²,  b = 2·(dx·Dx − k2·dy·Dy + dz·Dz),
//   c = dx² − k2·dy² + dz²
bool intersectCone(const Ray& ray, const SceneObject& o, const SearchState& s, Hit& hit) {
    const Vector& O = ray.origin;
    const Vector& D = ray.direction;
    const double h = o.height;
    const double k2 = coneSlope(o);
    const double a = D.x * D.x - k2 * (D.y * D.y) + D.z * D.z;
    const double dx = O.x - o.center.x;
    const double dy = O.y - o.center.y;
    const double dz = O.z - o.center.z;
    const double b = 2.0 * (dx * D.x - k2 * dy * D.y + dz * D.z);
    const double c = dx * dx - k2 * (dy * dy) + dz * dz;
    Roots roots;
    if (!solveQuadratic(a, b, c, roots)) return false;
    const double top = o.center.y + h;
    const double lo = o.center.y < top ? o.center.y : top;
    const double hi = o.center.y < top ? top : o.center.y;
    return acceptBounded(ray, roots, lo, hi, s, hit);
}

// The plane through V0 with unit normal N meets the ray at
// t = −(O·N − V0·N) / (D·N). The point is inside when the areas of the three
// sub-triangles it makes with the edges add up to the whole (each weight is
// a sub-area over the area); outside, the sum exceeds 1.
bool intersectTriangle(const Ray& ray, const SceneObject& o, const SearchState& s, Hit& hit) {
    const Vector& O = ray.origin;
    const Vector& D = ray.direction;
    const Vector& N = o.faceNormal;
    const Vector& v0 = o.vertices[0];
    const Vector& v1 = o.vertices[1];
    const Vector& v2 = o.vertices[2];
    const double denom = D.dot(N);
    if (denom == 0.0) return false;
    const double t = -(O.dot(N) - v0.dot(N)) / denom;
    if (t <= hitEpsilon) return false;
    if (s.found && t >= s.bestT) return false;
    const Vector p = pointAt(ray, t);
    const Vector e0 = v1 - v0;
    const Vector e1 = v2 - v1;
    const Vector e2 = v0 - v2;
    const Vector p0 = p - v0;
    const Vector p1 = p - v1;
    const Vector p2 = p - v2;
    const double area = e0.cross(e1).length();
    const double w0 = e1.cross(p2).length() / area;
    const double w1 = e2.cross(p0).length() / area;
    const double w2 = e0.cross(p1).length() / area;
    const double sum = w0 + w1 + w2;
    const bool inPlane = sum >= 1.0 - areaTolerance && sum <= 1.0 + areaTolerance;
    const bool onOrIn = w0 >= 0.0 && w1 >= 0.0 && w2 >= 0.0 && inPlane;
    if (!onOrIn) return false;
    if (!(w0 > 0.0 && w1 > 0.0 && w2 > 0.0) && !closedEdges) {
        // On an edge or a corner: not inside by definition.
        if (s.edgeMiss != nullptr && t < *s.edgeMiss) *s.edgeMiss = t;
        return false;
    }
    hit.t = t;
    hit.point = p;
    hit.w0 = w0;
    hit.w1 = w1;
    hit.w2 = w2;
    return true;
}

bool intersectObject(const Ray& ray, const SceneObject& o, bool skip, const SearchState& s, Hit& hit) {
    switch (o.type) {
    case typeEllipsoid:
    case typeTexturedSphere:
        return !skip && intersectEllipsoid(ray, o, s, hit);
    case typeCylinder:
        return !skip && intersectCylinder(ray, o, s, hit);
    case typeCone:
        return !skip && intersectCone(ray, o, s, hit);
    case typeTriangle:
    case typeTexturedTriangle:
        return intersectTriangle(ray, o, s, hit);
    case typeSmoothTriangle:
    case typeSmoothTexturedTriangle:
        // Unlike a flat triangle, a smooth one ignores the rays that leave
        // it: they may start a little off its plane (see smoothShading).
        return drawSmoothTriangles && !skip && intersectTriangle(ray, o, s, hit);
    }
    return false;
}

bool showsTexture(const SceneObject& o) { return o.texture != -1 && textures.hasImage(o.texture); }

void surfaceAt(const SceneObject& o, const Hit& hit, Vector& normal, Color& textureColor) {
    const Vector& p = hit.point;
    switch (o.type) {
    case typeEllipsoid:
    case typeTexturedSphere:
        normal = Vector((p.x - o.center.x) / o.radii.x, (p.y - o.center.y) / o.radii.y, (p.z - o.center.z) / o.radii.z);
        if (o.type == typeTexturedSphere && showsTexture(o)) {
            // Parallel projection along z of the bounding square onto the image.
            const double r = o.radius;
            const double u = (p.x - o.center.x + r) / (2.0 * r);
            const double v = (p.y - o.center.y + r) / (2.0 * r);
            textureColor = textures.lookup(o.texture, u, v);
        }
        break;
    case typeCylinder:
        normal = Vector((p.x - o.center.x) / o.radius, 0.0, (p.z - o.center.z) / o.radius);
        break;
    case typeCone: {
        // The horizontal part points away from the axis; the vertical part
        // −|n|·r/h tilts it to stand perpendicular to the side.
        Vector n((p.x - o.center.x) / o.radius, 0.0, (p.z - o.center.z) / o.radius);
        n.y = -(n.length() * o.radius / o.height);
        n.normalize();
        normal = n;
        break;
    }
    case typeTriangle:
    case typeTexturedTriangle:
    case typeSmoothTriangle:
    case typeSmoothTexturedTriangle:
        normal = o.faceNormal;
        if ((o.type == typeTexturedTriangle || o.type == typeSmoothTexturedTriangle) && showsTexture(o)) {
            const double u = hit.w0 * o.texU[0] + hit.w1 * o.texU[1] + hit.w2 * o.texU[2];
            const double v = hit.w0 * o.texV[0] + hit.w1 * o.texV[1] + hit.w2 * o.texV[2];
            textureColor = textures.lookup(o.texture, u, v);
        }
        break;
    }
}

bool isSmooth(const SceneObject& o) { return o.type == typeSmoothTriangle || o.type == typeSmoothTexturedTriangle; }

// Interpolated normals disagree with the flat face they are drawn on, most
// near silhouettes and shadow edges, and two things go wrong there unless
// they are handled:
//
// Black patches. Where the interpolated normal N turns away from the viewer
// although the face turns towards it, N·L, the mirror direction and the
// choice of refraction side would all treat the point as seen from behind.
// So N is kept on the viewer's side of the face: with V = −D/|D| and
// s = ±1 the side of the face the viewer is on, when s·(N·V) < keepSide, N
// is tilted towards V by (s·keepSide − N·V)·V, which makes N·V = s·keepSide
// exactly before renormalising (V is of unit length), and the sign survives
// the renormalising.
//
// Self-shadowing at the terminator. Near where a curved surface turns away
// from a light, N still sees the light while the flat face beneath does
// not, and a shadow ray from the flat face runs into the neighbouring faces:
// the shadow edge shows the facets. The shadow and mirror rays therefore
// leave from the point lifted onto the curved surface the normals describe:
// per corner i, P is moved onto the plane through Vi with normal Ni when it
// lies below it, and the moves are blended with the hit's weights,
//   P' = P − Σ wi·min(0, (P − Vi)·Ni)·Ni.
// A convex patch lifts P outwards, a flat one leaves it where it is. The
// triangle itself, which P' may lie above, is skipped by those rays (see
// intersectObject); refracted rays, which go into the surface, leave from P
// as for every other kind. A face seen from behind is not lifted: the lift
// points out of the normals' side, away from that viewer.
namespace {
constexpr double keepSide = 0.01;
}  // namespace

void smoothShading(const SceneObject& o, const Ray& ray, const Hit& hit, Vector& normal, Vector& outgoing) {
    const double w[3] = {hit.w0, hit.w1, hit.w2};
    Vector corner[3];
    Vector n(0.0, 0.0, 0.0);
    for (int i = 0; i < 3; ++i) {
        corner[i] = o.normals[i];
        corner[i].normalize();
        n = n + corner[i] * w[i];
    }
    n.normalize();
    if (!isFinite(n) || n.dot(n) == 0.0) n = o.faceNormal;
    outgoing = hit.point;

    Vector V = ray.direction * -1.0;
    V.normalize();
    const double faceSide = o.faceNormal.dot(V);
    if (faceSide != 0.0 && isFinite(V)) {
        const double s = faceSide > 0.0 ? 1.0 : -1.0;
        const double nv = n.dot(V);
        if (s * nv < keepSide) {
            n = n + V * (s * keepSide - nv);
            n.normalize();
        }
    }
    normal = n;

    if (faceSide > 0.0) {
        Vector lift(0.0, 0.0, 0.0);
        for (int i = 0; i < 3; ++i) {
            const double below = (hit.point - o.vertices[i]).dot(corner[i]);
            if (below < 0.0) lift = lift + corner[i] * (w[i] * below);
        }
        const Vector lifted = hit.point - lift;
        if (isFinite(lifted)) outgoing = lifted;
    }
}
