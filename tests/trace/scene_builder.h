#pragma once

#include "scene/scene_tables.h"

// Builds primitives the way the scene reader stores them.
inline SceneObject makeSphere(Vector c, double r, int material = 0) {
    SceneObject o;
    o.type = typeEllipsoid;
    o.material = material;
    o.texture = -1;
    o.center = Triple{c.x, c.y, c.z};
    o.radius = r;
    o.radii = Triple{r, r, r};
    return o;
}

inline SceneObject makeCylinder(Vector base, double r, double h) {
    SceneObject o;
    o.type = typeCylinder;
    o.texture = -1;
    o.center = Triple{base.x, base.y, base.z};
    o.radius = r;
    o.height = h;
    return o;
}

// A cone given as in a scene file: base centre, radius, height.
inline SceneObject makeCone(Vector base, double r, double h) {
    SceneObject o = makeCylinder(base, r, h);
    o.type = typeCone;
    o.center.y += h;
    o.height = -h;
    return o;
}

inline SceneObject makeTriangle(Vector a, Vector b, Vector c, int material = 0, ObjectType type = typeTriangle) {
    SceneObject o;
    o.type = type;
    o.material = material;
    o.texture = -1;
    o.vertices[0] = a;
    o.vertices[1] = b;
    o.vertices[2] = c;
    triangleNormal(a, b, c, o.faceNormal);
    return o;
}

inline void addObject(const SceneObject& o) {
    objects.makeRoom(static_cast<size_t>(objectCount));
    objects[objectCount++] = o;
}

// Sets light `index` (making room for it); the count is the caller's.
inline void setLight(int index, const Vector& position) {
    lightPositions.makeRoom(static_cast<size_t>(index));
    lightPositions[index] = position;
}
