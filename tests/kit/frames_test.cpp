// glimkit turntable and glimkit path: frames whose cameras turn and fly as
// asked, the first being the scene's own view exactly, and the refusals.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/glimkit.h"
#include "render/camera.h"
#include "render/render_loop.h"
#include "render/render_state.h"
#include "scene/scene_tables.h"
#include "test_support.h"
#include "trace/prepare.h"

namespace {

class FramesTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = makeTempDir();
        writeFile(dir_ + "/ball.scn", ball);
    }
    void TearDown() override { resetAll(); }
    // The camera a frame file sets.
    Camera frameCamera(const std::string& file) {
        loadSceneFile(file);
        return sceneCamera();
    }
    std::string dir_;
    const std::string ball =
        "eye { 0 1 -10 }\nimage { <-0.4 1.3 -9> <0.4 1.3 -9> <0.4 0.7 -9> <-0.4 0.7 -9> }\n"
        "light_position { 0 5 -10 }\nmaterial { <0.9 0.2 0.1> <1 1 1> <0.2 0.7 0.3 10> 0 <1 1> }\n"
        "sphere { <0, 1, 0>, 1 }\n";
};

void expectNear(const Vector& v, double x, double y, double z) {
    EXPECT_NEAR(v.x, x, 1e-9);
    EXPECT_NEAR(v.y, y, 1e-9);
    EXPECT_NEAR(v.z, z, 1e-9);
}

// Four frames of a whole turn: the first is the scene's view, bit for bit
// and picture for picture; the second a quarter turn (the eye going left,
// as a drag to the right turns the window's orbit), the third half a turn.
TEST_F(FramesTest, ATurntableTurnsAboutItsCentre) {
    const KitRun r = runKit({"turntable", "--frames", "4", "--output-dir", dir_ + "/f", dir_ + "/ball.scn"});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.out.rfind("4 frames: " + dir_ + "/f/frame_0001.scn to frame_0004.scn\nrender them: parallel ", 0), 0u)
        << r.out;
    EXPECT_NE(readFile(dir_ + "/f/frame_0001.scn").find("\ninclude { ../ball.scn }\n"), std::string::npos);
    loadSceneFile(dir_ + "/ball.scn");
    const Camera own = sceneCamera();
    EXPECT_TRUE(sameCamera(frameCamera(dir_ + "/f/frame_0001.scn"), own));
    auto picture = [&](const std::string& file) {
        loadSceneFile(file);
        prepareScene();
        imageWidth = imageHeight = 24;
        renderImage();
        return framePixels(24, 24);
    };
    const std::vector<Color> scene = picture(dir_ + "/ball.scn"), first = picture(dir_ + "/f/frame_0001.scn");
    for (size_t i = 0; i < scene.size(); ++i) ASSERT_TRUE(sameBits(scene[i], first[i])) << i;
    // Turned about where the view's centre meets the ball: (0, 1, -1).
    expectNear(frameCamera(dir_ + "/f/frame_0002.scn").eye, -9, 1, -1);
    expectNear(frameCamera(dir_ + "/f/frame_0003.scn").eye, 0, 1, 8);
    expectNear(frameCamera(dir_ + "/f/frame_0003.scn").plane.corner0, 0.4, 1.3, 7);

    // About a point given, raised 30 degrees first: two frames of half a
    // turn, the second a quarter turn on.
    const KitRun raised = runKit({"turntable", "--frames=2", "--degrees", "180", "--around", "0,1,0", "--elevation",
                                  "30", "--output-dir", dir_ + "/g", dir_ + "/ball.scn"});
    ASSERT_EQ(raised.status, 0) << raised.errors;
    expectNear(frameCamera(dir_ + "/g/frame_0001.scn").eye, 0, 1 + 10 * std::sin(M_PI / 6), -10 * std::cos(M_PI / 6));
    expectNear(frameCamera(dir_ + "/g/frame_0002.scn").eye, -10 * std::cos(M_PI / 6), 1 + 10 * std::sin(M_PI / 6), 0);
}

// Key cameras: each key is passed exactly at its time, on a straight line
// when there are only two; the view keeps the scene's field of view.
TEST_F(FramesTest, APathPassesItsKeys) {
    writeFile(dir_ + "/two.txt", "# eye      target\n0,1,-10   0,1,0\n10,1,0    0,1,0  # the last\n");
    KitRun r =
        runKit({"path", "--keys", dir_ + "/two.txt", "--frames", "3", "--output-dir", dir_ + "/p", dir_ + "/ball.scn"});
    ASSERT_EQ(r.status, 0) << r.errors;
    const Camera first = frameCamera(dir_ + "/p/frame_0001.scn");
    expectNear(first.eye, 0, 1, -10);
    expectNear(first.plane.corner0, -0.4, 1.3, -9);
    expectNear(frameCamera(dir_ + "/p/frame_0002.scn").eye, 5, 1, -5);
    expectNear(frameCamera(dir_ + "/p/frame_0003.scn").eye, 10, 1, 0);

    writeFile(dir_ + "/timed.txt", "0,1,-10 0,1,0 0\n-10,1,0 0,1,0 1\n0,1,10 0,1,0 3\n");
    r = runKit(
        {"path", "--keys", dir_ + "/timed.txt", "--frames", "4", "--output-dir", dir_ + "/q", dir_ + "/ball.scn"});
    ASSERT_EQ(r.status, 0) << r.errors;
    expectNear(frameCamera(dir_ + "/q/frame_0002.scn").eye, -10, 1, 0);
    const Vector between = frameCamera(dir_ + "/q/frame_0003.scn").eye;
    EXPECT_LT(between.x, -5);  // on the curve round, not the chord
    EXPECT_GT(between.z, 0);
    expectNear(frameCamera(dir_ + "/q/frame_0004.scn").eye, 0, 1, 10);
}

TEST_F(FramesTest, WhatIsRefused) {
    runCommand("mkdir '" + dir_ + "/my scenes' && cp " + dir_ + "/ball.scn '" + dir_ + "/my scenes/'");
    writeFile(dir_ + "/one.txt", "0,1,-10 0,1,0\n");
    writeFile(dir_ + "/short.txt", "0,1,-10 0,1,0\n0,1 0,1,0\n");
    writeFile(dir_ + "/mixed.txt", "0,1,-10 0,1,0 0\n0,1,-5 0,1,0\n");
    writeFile(dir_ + "/back.txt", "0,1,-10 0,1,0 1\n0,1,-5 0,1,0 1\n");
    const std::string scene = dir_ + "/ball.scn", out = dir_ + "/out";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said;
    };
    const Case cases[] = {
        {{"turntable", scene}, 2, "turntable wants --frames N"},
        {{"turntable", "--frames", "1", scene}, 2, "--frames wants a whole number from 2 to 100000"},
        {{"turntable", "--frames", "4", "--degrees", "0", scene}, 2, "--degrees wants a number, not 0"},
        {{"turntable", "--frames", "4", "--elevation", "90", scene}, 2, "between -90 and 90"},
        {{"turntable", "--frames", "4", "--size", "1x64", scene}, 2, "--size wants a picture size"},
        {{"turntable", "--frames", "4"}, 2, "which scene?"},
        {{"turntable", "--frames", "4", dir_ + "/none.scn"}, 1, "none.scn: the scene cannot be read"},
        {{"turntable", "--frames", "4", "--output-dir", out, dir_ + "/my scenes/ball.scn"},
         2,
         "has blanks, which an include statement cannot; move the scene or the frames' folder"},
        {{"turntable", "--frames", "4", "--output-dir", "/var/tmp/glintbox-elsewhere", "--kubernetes", out + ".yaml",
          scene},
         2,
         "share no folder but /"},
        {{"path", scene}, 2, "path wants --keys FILE"},
        {{"path", "--keys", dir_ + "/one.txt", scene}, 1, "one.txt: a path needs at least two keys"},
        {{"path", "--keys", dir_ + "/short.txt", scene}, 1, "short.txt:2: the eye and the target are each three"},
        {{"path", "--keys", dir_ + "/mixed.txt", scene}, 1, "mixed.txt:2: either every key has a time or none"},
        {{"path", "--keys", dir_ + "/back.txt", scene}, 1, "back.txt:2: the times must increase"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        const KitRun r = runKit(c.args);
        EXPECT_EQ(r.status, c.status) << r.errors;
        EXPECT_NE(r.errors.find(c.said), std::string::npos) << r.errors;
    }
    // Refused before anything was made.
    EXPECT_NE(runCommand("test -e /var/tmp/glintbox-elsewhere").status, 0);
    // An earlier run's frames are kept, unless --force.
    ASSERT_EQ(runKit({"turntable", "--frames", "3", "--output-dir", out, scene}).status, 0);
    writeFile(out + "/frame_0001.scn", "# mine\n");
    KitRun again = runKit({"turntable", "--frames", "3", "--output-dir", out, scene});
    EXPECT_EQ(again.status, 2);
    EXPECT_NE(again.errors.find("already holds frame_0001.scn; --force replaces the frames"), std::string::npos);
    EXPECT_EQ(readFile(out + "/frame_0001.scn"), "# mine\n");
    again = runKit({"turntable", "--frames", "3", "--force", "--output-dir", out, scene});
    EXPECT_EQ(again.status, 0) << again.errors;
    EXPECT_NE(readFile(out + "/frame_0001.scn"), "# mine\n");
}

}  // namespace
