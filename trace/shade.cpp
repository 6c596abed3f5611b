/*
 * Colours a hit point: ambient light, then per light a diffuse and highlight term scaled by
 * attenuation and the shadow ray's transmission, then mirror and refracted rays traced one level
 * deeper, all blended into one accumulator in that order.
 */
#include "trace/shade.h"

#include <cmath>

#include "math/pow.h"
#include "trace/intersect.h"
#include "trace/trace.h"

// Taking |x| lets a half vector on the far side of the normal give the same highlight as its
// mirror image.
double power(double x, double n) { return samePow(std::fabs(x), n); }

Vector reflectDirection(const Vector& D, const Vector& N) {
    const Vector V = -1 * D;
    // With D = (0, −1, 0) and N = (0, 1, 0): c = 1, giving 2·(0, 1, 0) + D = (0, 1, 0), straight
    // back up.
    const double c = N.dot(V);
    return ((N * c) * 2.0) + D;
}

bool refractDirection(const Vector& D, const Vector& N, double insideIndex, double outsideIndex, Vector& T) {
    double eta = outsideIndex / insideIndex;
    // D along N means the ray is leaving; outside 1 and inside 1.5 give eta ≈ 0.667 entering and
    // 1.5 leaving.
    if (N.dot(D) > 0.0) eta = 1.0 / eta;
    double c = N.dot(-1 * D);
    if (c < 0.0) c = -c;
    const double k = 1.0 - (1.0 - c * c) * eta * eta;
    // Leaving glass with eta 1.5 at c = 0.5: k = 1 − 0.75·2.25 < 0, so nothing is transmitted.
    if (k < 0.0) return false;
    const double ct = std::sqrt(k);
    T = (eta * D) + ((eta * c - ct) * N);
    return true;
}

namespace {

// Per light: Blinn's half vector between the light and the viewer gives the
// highlight, the cosine between normal and light the diffuse term. A shadow
// ray towards the light lets through 1 − alpha of whatever it meets first.
void addLight(Color& A, const Material& M, const Color& S, double opacity, const Vector& lightPosition, const Vector& D,
              const Vector& P, const Vector& N, int depth, int selfIndex) {
    const Vector Lv = P - lightPosition;
    Vector L = -1 * Lv;
    L.normalize();
    // Lights behind the shading normal, or a not-a-number cosine, add nothing and cast no shadow
    // ray.
    if (!(N.dot(L) > 0.0)) return;

    const double d = Lv.length();
    // The shadow ray starts at P, is given the light's distance d, and ignores the object itself.
    const double transmission = shadowTransmission(Ray{L, P}, d, depth + 1, selfIndex);
    if (!(transmission > 0.0)) return;

    double att = 1.0 / ((d * attenuationQuadratic + attenuationLinear) * d + attenuationConstant);
    // With the default constants att = 1/0.945 ≈ 1.058, which is capped to 1.
    if (!(att < 1.0)) att = 1.0;

    const Vector H0 = L + (-1 * D);
    const double h0Length = H0.length();
    Color Sp(0.0, 0.0, 0.0, M.specularColor.alpha);
    // When the light lies exactly along the ray there is no half vector and
    // no highlight.
    if (h0Length != 0.0) {
        const Vector H = H0 * (1.0 / h0Length);
        Sp = (M.specular * M.specularColor) * power(N.dot(H), M.shininess);
    }
    const Color Df = (M.diffuse * S) * N.dot(L);
    Color Lit = Df.blend(Sp);
    Lit = (att * transmission) * Lit;
    Lit = Lit.scaleAlpha(opacity);
    A = A.blend(Lit);
}

void addReflection(Color& A, const Material& M, const Vector& D, const Vector& P, const Vector& N, int depth,
                   int selfIndex) {
    const TraceResult reflected = trace(Ray{reflectDirection(D, N), P}, depth + 1, selfIndex);
    if (reflected.hit) A = A.blend(reflected.color * M.specular);
}

void addRefraction(Color& A, const Material& M, double opacity, const Vector& D, const Vector& P, const Vector& N,
                   int depth) {
    Vector T;
    if (!refractDirection(D, N, M.insideIndex, M.outsideIndex, T)) return;
    // Skipping no object, so the refracted ray may meet this same object again.
    const TraceResult refracted = trace(Ray{T, P}, depth + 1, -1);
    if (refracted.hit) A = A.blend(refracted.color * (1.0 - opacity));
}

}  // namespace

Color shade(SceneObject object, Ray ray, Vector point, Vector normal, int depth, Color textureColor, int selfIndex) {
    return shadeLeaving(object, ray, point, point, normal, depth, textureColor, selfIndex);
}

Color shadeLeaving(const SceneObject& object, const Ray& ray, const Vector& point, const Vector& outgoing,
                   const Vector& normal, int depth, const Color& textureColor, int selfIndex) {
    const Material& M = materials[object.material];
    const Vector& D = ray.direction;
    Color A(0.0, 0.0, 0.0, 0.0);
    Color S = M.surfaceColor;
    if (showsTexture(object)) S = textureColor;
    const double opacity = 1.0 - M.transparency;

    Color T = M.ambient * S;
    T = T.scaleAlpha(opacity);
    A = A.blend(T);

    for (int i = 0; i < lightCount; ++i) {
        addLight(A, M, S, opacity, lightPositions[i], D, outgoing, normal, depth, selfIndex);
    }
    if (M.specular > 0.0) addReflection(A, M, D, outgoing, normal, depth, selfIndex);
    // Only a material with some transparency traces a refracted ray, weighted by that
    // transparency.
    if (opacity < 1.0) addRefraction(A, M, opacity, D, point, normal, depth);
    return A;
}
