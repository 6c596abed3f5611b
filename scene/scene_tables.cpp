#include "scene/scene_tables.h"

#include "scene/startup_table.h"
#include "scene/texture_table.h"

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
