/*
 * Holds the scene's global tables and the code that grows, resets, moves and snapshots them. The
 * reader calls makeRoom on a table before it writes a record. It then calls applyTranslation on
 * the record at objects[objectCount] before counting it. resetSceneTables empties every table and
 * the texture table and advances a generation counter, so anything derived from the tables can
 * tell it is stale. sceneTablesAsBytes writes the counts, objects, materials, lights, camera and
 * texture count in a fixed order, so two readings compare byte for byte.
 */
#include "scene/scene_tables.h"

#include <string>

#include <algorithm>
#include <new>

#include "scene/texture_table.h"
#include "util/memory_available.h"

template <class Record>
bool GrowingTable<Record>::makeRoom(size_t index) {
    if (index < records_.size()) return true;
    // Only a reallocation needs the memory check; an index below capacity just resizes. Example:
    // capacity 100, index 100 gives wanted = max(101, 150, 64) = 150, reserved when 50 records are
    // spare, else 101 when 1 is. Since index >= capacity here, neither subtraction can wrap.
    if (index >= records_.capacity()) {
        // Half as much again (a scene read piece by piece grows often), but
        // never past what the system can give; then exactly what is needed.
        const size_t wanted = std::max({index + 1, records_.capacity() + records_.capacity() / 2, size_t{64}});
        const size_t spare = memoryAvailable() / sizeof(Record);
        const size_t capacity = wanted - records_.capacity() <= spare ? wanted : index + 1;
        // Even the exact size does not fit, so the table is left untouched and false reports it.
        if (capacity - records_.capacity() > spare) return false;
        try {
            records_.reserve(capacity);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    // Fills default records up to index inside the capacity already reserved.
    records_.resize(index + 1);
    return true;
}

template <class Record>
void GrowingTable<Record>::reset(size_t count) {
    // clear keeps the vector's capacity, which is what lets the next scene reuse the memory.
    records_.clear();
    records_.resize(count);
}

// The member templates are defined here, so each record type the tables use is instantiated here.
template class GrowingTable<SceneObject>;
template class GrowingTable<Material>;
template class GrowingTable<Vector>;

GrowingTable<SceneObject> objects;
int32_t objectCount = 0;
// Index 0 is the all-zero material that primitives use before any material statement.
GrowingTable<Material> materials(1);
GrowingTable<Vector> lightPositions;
int32_t lightCount = 0;
Vector eye;
ImagePlane imagePlane;
bool drawSmoothTriangles = false;
bool closedEdges = false;

// Only positions move: radii, height, corner normals and the face normal are unchanged by a shift.
// A cone's centre is already its apex here.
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
    // Advanced before anything is cleared, so derived data sees a new count.
    ++generation;
    objects.reset(0);
    objectCount = 0;
    materials.reset(1);
    lightPositions.reset(0);
    lightCount = 0;
    eye = Vector();
    imagePlane = ImagePlane();
    textures.clear();
}

std::string sceneTablesAsBytes() {
    std::string bytes;
    // Copies the object representation, so -0.0 differs from 0.0 and NaN payloads are kept.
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
    // Bounded by objectCount, not the table size, so a record made room for but never counted is
    // left out.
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
    // The whole material table, including the default record at index 0.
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
