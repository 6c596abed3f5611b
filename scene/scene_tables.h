#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "math/color.h"
#include "math/vector.h"

// Primitive kinds, stored in SceneObject::type. Everything about one kind is
// found by its enumerator: its statement in scene_reader.cpp (the statement
// table), its translation in applyTranslation (scene_tables.cpp), its box in
// boundsOf (trace/bounds.cpp), its intersection test and surface in
// trace/intersect.cpp. Each of these switches over every kind without a
// default, so the compiler names any place a new kind is missing.
enum ObjectType : int32_t {
    typeEllipsoid = 0,  // sphere and squished_sphere
    typeTriangle = 1,
    typeSmoothTriangle = 2,  // stored, never hit (unless drawSmoothTriangles)
    typeTexturedTriangle = 3,
    typeSmoothTexturedTriangle = 4,  // stored, never hit (unless drawSmoothTriangles)
    typeTexturedSphere = 5,
    typeCylinder = 6,
    typeCone = 7,
};

// Three plain doubles: the record's centre and radii are not Vectors, so they
// carry no vtable pointer and keep the record's layout.
struct Triple {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// One primitive; `type` says which fields mean something.
struct SceneObject {
    ObjectType type = typeEllipsoid;
    int32_t material = 0;
    int32_t texture = 0;
    Triple center;        // ellipsoid centre, cylinder base point, cone apex
    double radius = 0.0;  // for an ellipsoid the largest of its radii
    Triple radii;
    double height = 0.0;  // a cone's height is stored negated (apex form)
    Vector vertices[3];
    Vector normals[3];
    double texU[3] = {0.0, 0.0, 0.0};
    double texV[3] = {0.0, 0.0, 0.0};
    Vector faceNormal;
};

struct Material {
    Color surfaceColor;
    Color specularColor;
    double ambient = 0.0;
    double diffuse = 0.0;
    double specular = 0.0;
    double shininess = 0.0;
    double transparency = 0.0;
    double insideIndex = 0.0;
    double outsideIndex = 0.0;
};

// The rectangle the camera shoots through: corner0 and corner1 bound the first
// image row, corner3 and corner2 the last.
struct ImagePlane {
    Vector corner0;
    Vector corner1;
    Vector corner2;
    Vector corner3;
};

// Whether smooth triangles are drawn (glimmer --smooth). By definition they
// are stored but never hit; drawn, they are hit exactly as their flat twins
// and shaded with their corner normals. Set before a scene is read.
extern bool drawSmoothTriangles;

// Whether a point on a triangle's edge or corner counts as inside (glimmer
// --closed-edges). By definition each weight must be above zero, so a ray
// through an edge two triangles share hits neither (a seam); with closed
// edges it hits the one earlier in the table. Set before a scene is read.
extern bool closedEdges;

// The render's switches that a scene may ask for itself with
// options { smooth bounded_shadows closed_edges } (the command line's
// --smooth, --bounded-shadows, --closed-edges).
struct RenderSwitches {
    bool smooth = false;
    bool boundedShadows = false;
    bool closedEdges = false;
};

// A table of the scene that grows as the scene is read, limited by memory
// alone: table[i] reads and writes a record as a plain array's would (it
// turns into a pointer to the first record). The reader makes room for each
// record before it reads into it; the render reads the tables as they
// stand, never growing them.
template <class Record>
class GrowingTable {
public:
    explicit GrowingTable(size_t count = 0) : records_(count) {}

    operator Record*() { return records_.data(); }
    operator const Record*() const { return records_.data(); }

    // Room for a record at `index` (default ones up to it); false, with
    // nothing changed, when the memory available cannot hold it.
    bool makeRoom(size_t index);

    // Back to `count` default records, keeping the memory for the next
    // scene.
    void reset(size_t count);

    size_t size() const { return records_.size(); }
    const Record* begin() const { return records_.data(); }
    const Record* end() const { return records_.data() + records_.size(); }

private:
    std::vector<Record> records_;
};

// The scene's primitives (objectCount of them; the reader reads each new one
// into objects[objectCount] before counting it), materials (at least one:
// primitives before any material statement use an all-zero one) and lights.
extern GrowingTable<SceneObject> objects;
extern int32_t objectCount;
extern GrowingTable<Material> materials;
extern GrowingTable<Vector> lightPositions;
extern int32_t lightCount;
extern Vector eye;
extern ImagePlane imagePlane;

// Whether a kind takes its colour from a texture.
constexpr bool isTextured(ObjectType type) {
    switch (type) {
    case typeTexturedSphere:
    case typeTexturedTriangle:
    case typeSmoothTexturedTriangle:
        return true;
    case typeEllipsoid:
    case typeTriangle:
    case typeSmoothTriangle:
    case typeCylinder:
    case typeCone:
        return false;
    }
    return false;
}

// Moves the record at objects[objectCount] (just read, not yet counted) by
// the translation: centres for quadrics, corners for triangles.
void applyTranslation(Vector translation);

// Puts every table back to its start-up contents (for tests and fuzzing,
// which read many scenes in one process). Anything derived from the tables
// is then out of date: see tablesGeneration.
void resetSceneTables();

// Counts the resets; what is derived from the tables records the count it
// was derived at, and is stale once the count has moved on.
uint64_t tablesGeneration();

// Everything reading a scene writes (the counts, every stored object,
// material and light, the camera, the texture count), as bytes, so that
// -0.0 and not-a-number compare too: for tests and fuzzing that compare two
// readings of one text.
std::string sceneTablesAsBytes();
