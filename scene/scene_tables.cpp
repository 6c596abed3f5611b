#include "scene/scene_tables.h"

#include <string>

#include "scene/texture_table.h"
#include "util/startup_table.h"

namespace {

StartupTable<SceneObject[maxObjects]> objectStorage;

}  // namespace

SceneObject (&objects)[maxObjects] = objectStorage.table();
int32_t objectCount = 0;
Material materials[maxMaterials];
Vector lightPositions[maxLights];
int32_t lightCount = 0;
Vector eye;
ImagePlane imagePlane;
bool drawSmoothTriangles = false;

void applyTranslation(Vector translation) {
    SceneObject& o = objects[objectCount];
    switch (o.type) {
    case typeEllipsoid:
    case typeTexturedSphere:
    case typeCylinder:
    case typeCone:
        o.center.x += translation.x;
        o.center.y += translation.y;
        o.center.z += translation.z;
        break;
    case typeTriangle:
    case typeSmoothTriangle:
    case typeTexturedTriangle:
    case typeSmoothTexturedTriangle:
        for (Vector& v : o.vertices) v = v + translation;
        break;
    }
}

namespace {

uint64_t generation = 0;

}  // namespace

uint64_t tablesGeneration() { return generation; }

void resetSceneTables() {
    ++generation;
    for (int i = 0; i < objectCount; ++i) objects[i] = SceneObject();
    // A refused statement may have written the slot just past the count.
    if (objectCount < maxObjects) objects[objectCount] = SceneObject();
    objectCount = 0;
    for (Material& m : materials) m = Material();
    for (Vector& v : lightPositions) v = Vector();
    lightCount = 0;
    eye = Vector();
    imagePlane = ImagePlane();
    textures.clear();
}

std::string sceneTablesAsBytes() {
    std::string bytes;
    auto put = [&](auto value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
    auto putVector = [&](const Vector& v) {
        put(v.x);
        put(v.y);
        put(v.z);
    };
    auto putColor = [&](const Color& c) {
        put(c.r);
        put(c.g);
        put(c.b);
        put(c.alpha);
    };
    put(objectCount);
    for (int i = 0; i < objectCount; ++i) {
        const SceneObject& o = objects[i];
        put(o.type);
        put(o.material);
        put(o.texture);
        putVector(Vector(o.center.x, o.center.y, o.center.z));
        put(o.radius);
        putVector(Vector(o.radii.x, o.radii.y, o.radii.z));
        put(o.height);
        for (int k = 0; k < 3; ++k) {
            putVector(o.vertices[k]);
            putVector(o.normals[k]);
            put(o.texU[k]);
            put(o.texV[k]);
        }
        putVector(o.faceNormal);
    }
    for (const Material& m : materials) {
        putColor(m.surfaceColor);
        putColor(m.specularColor);
        for (double v : {m.ambient, m.diffuse, m.specular, m.shininess, m.transparency, m.insideIndex, m.outsideIndex})
            put(v);
    }
    put(lightCount);
    for (const Vector& v : lightPositions) putVector(v);
    putVector(eye);
    for (const Vector* c : {&imagePlane.corner0, &imagePlane.corner1, &imagePlane.corner2, &imagePlane.corner3})
        putVector(*c);
    put(textures.count);
    return bytes;
}
