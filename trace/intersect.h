#pragma once

#include "math/color.h"
#include "math/vector.h"
#include "scene/scene_tables.h"
#include "trace/ray.h"

// A candidate is accepted only beyond this distance, so a ray never meets the
// surface it starts from.
constexpr double hitEpsilon = 0.0005;
// The triangle test accepts a point whose three area weights add up to 1
// within this tolerance.
constexpr double areaTolerance = 5e-07;

// How far the nearest-hit search has got: a new candidate must be strictly
// nearer than bestT once something has been found.
struct SearchState {
    bool found = false;
    double bestT = -1.0;
    // Where to note the nearest point a triangle rejected only for a zero
    // weight (an edge or corner, without closed edges), or null.
    double* edgeMiss = nullptr;
};

// An accepted candidate: distance, point and, for triangles, the weights of
// the three corners.
struct Hit {
    double t = 0.0;
    Vector point;
    double w0 = 0.0;
    double w1 = 0.0;
    double w2 = 0.0;
};

// The k2 = (r/h)² of a cone's test: the square of its side's slope.
inline double coneSlope(const SceneObject& o) { return (o.radius / o.height) * (o.radius / o.height); }

// Each test either accepts (fills `hit`, returns true) or rejects. The
// arithmetic follows the derivations in intersect.cpp operation by operation.
bool intersectEllipsoid(const Ray& ray, const SceneObject& o, const SearchState& s, Hit& hit);
bool intersectCylinder(const Ray& ray, const SceneObject& o, const SearchState& s, Hit& hit);
bool intersectCone(const Ray& ray, const SceneObject& o, const SearchState& s, Hit& hit);
bool intersectTriangle(const Ray& ray, const SceneObject& o, const SearchState& s, Hit& hit);

// Runs the test that matches the object's type; `skip` says whether the ray
// ignores this object (flat triangles are tested regardless; smooth
// triangles are hit only when drawn).
bool intersectObject(const Ray& ray, const SceneObject& o, bool skip, const SearchState& s, Hit& hit);

// Whether the object takes its colour from a loaded texture image.
bool showsTexture(const SceneObject& o);

// The surface at the winner's hit point: its normal and, for textured
// objects, the texel colour (a default Color otherwise). A smooth triangle's
// normal here is its face normal; smoothShading refines it.
void surfaceAt(const SceneObject& o, const Hit& hit, Vector& normal, Color& textureColor);

// Whether the kind is a smooth triangle.
bool isSmooth(const SceneObject& o);

// For a drawn smooth triangle hit by `ray`: the shading normal (the corner
// normals interpolated and renormalised, then kept on the viewer's side of
// the face), and the point shadow and mirror rays leave from (see
// intersect.cpp for why each).
void smoothShading(const SceneObject& o, const Ray& ray, const Hit& hit, Vector& normal, Vector& outgoing);
