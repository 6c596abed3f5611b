#include "trace/trace.h"

#include "scene/scene_tables.h"
#include "trace/intersect.h"
#include "trace/nearest.h"
#include "trace/prepare.h"
#include "trace/shade.h"

TraceResult trace(Ray ray, int depth, int skipIndex) {
    TraceResult result;
    result.color = Color(0.0, 0.0, 0.0, 1.0);
    if (depth > maxDepth) return result;

    Nearest nearest;
    if (!findNearest(ray, skipIndex, nearest)) return result;

    const SceneObject& winner = objects[nearest.index];
    Vector normal;
    Color textureColor;
    surfaceAt(winner, nearest.hit, normal, textureColor);
    result.color = shade(winner, ray, nearest.hit.point, normal, depth, textureColor, nearest.index);
    result.hit = true;
    result.distance = nearest.hit.t;
    return result;
}

double shadowTransmission(const Ray& ray, int depth, int skipIndex) {
    if (depth > maxDepth) return 1.0;
    Nearest nearest;
    if (!findNearest(ray, skipIndex, nearest)) return 1.0;
    const SceneObject& blocker = objects[nearest.index];
    if (blocksLightFully(blocker.material)) return 0.0;
    Vector normal;
    Color textureColor;
    surfaceAt(blocker, nearest.hit, normal, textureColor);
    Color shaded;
    shaded = shade(blocker, ray, nearest.hit.point, normal, depth, textureColor, nearest.index);
    return 1.0 - shaded.alpha;
}
