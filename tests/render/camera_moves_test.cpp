// Moving a camera by hand: rigid moves of the eye and the whole image
// rectangle, about the point the view is aimed at.
#include "render/camera_moves.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// Looking along +z from (0, 1, -6) at a rectangle two wide and tall, set
// off to the right and up from the view line (as a shifted lens would).
Camera offCentre() {
    return Camera{Vector(0, 1, -6),
                  ImagePlane{Vector(-0.5, 3, -4), Vector(1.5, 3, -4), Vector(1.5, 1, -4), Vector(-0.5, 1, -4)}};
}

const Vector* pointsOf(const Camera& c, int i) {
    const Vector* points[5] = {&c.eye, &c.plane.corner0, &c.plane.corner1, &c.plane.corner2, &c.plane.corner3};
    return points[i];
}

// Every distance between the eye and the corners is kept.
void expectRigid(const Camera& a, const Camera& b) {
    for (int i = 0; i < 5; ++i) {
        for (int j = i + 1; j < 5; ++j) {
            EXPECT_NEAR((*pointsOf(a, i) - *pointsOf(a, j)).length(), (*pointsOf(b, i) - *pointsOf(b, j)).length(),
                        1e-12)
                << i << ", " << j;
        }
    }
}

TEST(CameraMoves, EveryMoveIsRigid) {
    const Camera start = offCentre();
    const Vector target(0.5, 2, 4);
    for (const Camera& moved :
         {dragCamera(start, target, Drag::orbit, 0.2, 0.1), dragCamera(start, target, Drag::orbit, -0.4, -0.3),
          dragCamera(start, target, Drag::pan, 0.3, -0.2), dollyCamera(start, target, 2),
          dollyCamera(start, target, -3)}) {
        expectRigid(start, moved);
    }
}

TEST(CameraMoves, OrbitTurnsAboutTheTargetAsIfHeld) {
    const Camera start = offCentre();
    const Vector target(0.5, 2, 4);
    const Vector right(1, 0, 0);
    // The pointer goes right: the eye goes left about the target, at its
    // distance; the pointer goes down: the eye goes up.
    const Camera turned = dragCamera(start, target, Drag::orbit, 0.1, 0);
    EXPECT_LT((turned.eye - start.eye).dot(right), 0);
    EXPECT_NEAR((turned.eye - target).length(), (start.eye - target).length(), 1e-12);
    EXPECT_GT(dragCamera(start, target, Drag::orbit, 0, 0.1).eye.y, start.eye.y);
    // Half a turn across the picture's width: behind the target.
    const Camera behind = dragCamera(start, target, Drag::orbit, 1, 0);
    expectVector(behind.eye, 2 * target.x - start.eye.x, start.eye.y, 2 * target.z - start.eye.z, 1e-9);
    // Never over the top: up to a view that looks down steeply, no further.
    const Camera steep = dragCamera(start, target, Drag::orbit, 0, 3);
    EXPECT_TRUE(sameCamera(steep, dragCamera(start, target, Drag::orbit, 0, 30)));
    const ImagePlane& p = steep.plane;
    Vector forward = (p.corner0 + p.corner1 + p.corner2 + p.corner3) * 0.25 - steep.eye;
    forward.x = 0;  // across the horizontal axis, +x here
    forward.normalize();
    EXPECT_NEAR(forward.y, -0.99, 1e-9);
    EXPECT_GT(steep.eye.y, target.y);
}

TEST(CameraMoves, PanKeepsThePointUnderThePointer) {
    // Looking straight along +z: the rectangle at depth 2 is 2 wide; at the
    // target's depth 10 it spans 10.
    const Camera start{Vector(0, 0, -10),
                       ImagePlane{Vector(-1, 1, -8), Vector(1, 1, -8), Vector(1, -1, -8), Vector(-1, -1, -8)}};
    const Camera moved = dragCamera(start, Vector(0, 0, 0), Drag::pan, 0.1, 0.2);
    expectVector(moved.eye, -1, 2, -10, 1e-12);
    expectVector(moved.plane.corner0, -2, 3, -8, 1e-12);
}

TEST(CameraMoves, DollyApproachesWithoutReaching) {
    const Camera start{Vector(0, 0, -12),
                       ImagePlane{Vector(-1, 1, -10), Vector(1, 1, -10), Vector(1, -1, -10), Vector(-1, -1, -10)}};
    const Vector target(0, 0, 0);
    EXPECT_NEAR(dollyCamera(start, target, 1).eye.z, -10, 1e-12);  // a sixth of the way
    EXPECT_NEAR(dollyCamera(start, target, -1).eye.z, -14.4, 1e-12);
    EXPECT_LT(dollyCamera(start, target, 1000).eye.z, 0);
}

TEST(CameraMoves, TheTargetIsWhatTheCentreRaySees) {
    resetAll();
    loadScene("material { <1 1 1> <1 1 1> <1 0 0 1> 0 <1 1> }\nsphere { <0, 0, 5>, 1 }\n");
    const Camera start{Vector(0, 0, -5),
                       ImagePlane{Vector(-1, 1, -4), Vector(1, 1, -4), Vector(1, -1, -4), Vector(-1, -1, -4)}};
    expectVector(cameraTarget(start), 0, 0, 4);
    // Nothing on the view line: the rectangle's centre.
    const Camera aside{Vector(5, 0, -5),
                       ImagePlane{Vector(4, 1, -4), Vector(6, 1, -4), Vector(6, -1, -4), Vector(4, -1, -4)}};
    expectVector(cameraTarget(aside), 5, 0, -4);
    resetAll();
}

TEST(CameraMoves, StatementsReadBackExactly) {
    const Camera moved = dragCamera(offCentre(), Vector(0.5, 2, 4), Drag::orbit, 0.123, 0.045);
    loadScene(cameraStatements(moved));
    EXPECT_TRUE(sameCamera(sceneCamera(), moved));
    resetAll();
}

}  // namespace
