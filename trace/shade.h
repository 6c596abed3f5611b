#pragma once

#include "math/color.h"
#include "math/vector.h"
#include "scene/scene_tables.h"
#include "trace/ray.h"

// Light falls off as 1 / ((d·quadratic + linear)·d + constant), capped at 1;
// with these values every light reaches every point at full strength.
constexpr double attenuationConstant = 0.945;
constexpr double attenuationLinear = 0.0;
constexpr double attenuationQuadratic = 0.0;

// |x| raised to n: the highlight exponent. power(0, 0) is 1.
double power(double x, double n);

// The mirror direction of D about N: R = D + 2·(N·(−D))·N, not normalised.
Vector reflectDirection(const Vector& D, const Vector& N);

// The refracted direction by Snell's law, with eta = outside / inside index
// (inverted when the ray leaves along the normal's side):
// T = eta·D + (eta·c − √k)·N with c = |N·(−D)| and k = 1 − (1 − c²)·eta².
// N is used as passed on both sides. False for total internal reflection
// (k < 0), when no light comes through.
bool refractDirection(const Vector& D, const Vector& N, double insideIndex, double outsideIndex, Vector& T);

// The colour of the point where `ray` met `object`: ambient light, then per
// light a diffuse and a highlight term let through by a shadow ray, then a
// mirror ray and a refracted ray. `normal` is used as passed (never turned
// towards the ray); `textureColor` stands in for the material's colour on
// textured objects; `selfIndex` is the object's index, which shadow and
// mirror rays ignore.
Color shade(SceneObject object, Ray ray, Vector point, Vector normal, int depth, Color textureColor, int selfIndex);

// As shade, with the shadow and mirror rays (and the directions to the
// lights) taken from `outgoing` instead of `point`; the refracted ray still
// leaves from `point`. For smooth triangles, whose shading surface lies a
// little off the flat one.
Color shadeLeaving(const SceneObject& object, const Ray& ray, const Vector& point, const Vector& outgoing,
                   const Vector& normal, int depth, const Color& textureColor, int selfIndex);
