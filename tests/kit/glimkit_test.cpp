// glimkit: models to triangle statements, and look-at cameras whose pictures
// have up up and right right.
#include "kit/glimkit.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/render_loop.h"
#include "app/render_state.h"
#include "kit/look_at.h"
#include "scene/scene_tables.h"
#include "test_support.h"
#include "trace/prepare.h"

namespace {

class GlimkitTest : public testing::Test {
protected:
    void SetUp() override { dir_ = makeTempDir(); }
    void TearDown() override { resetAll(); }
    std::string model(const std::string& name, const std::string& text) {
        writeFile(dir_ + "/" + name, text);
        return dir_ + "/" + name;
    }
    std::string dir_;
};

const std::string header = " by glimkit mesh: place after your own material statement\n";

TEST_F(GlimkitTest, EachFormatGivesTheFileOwnTriangles) {
    struct Case {
        std::string name;
        std::string text;
        std::vector<std::string> options;
        std::string statements;
    };
    const std::string square =
        "triangle { <0, 0, 0>, <1, 0, 0>, <1, 1, 0> }\ntriangle { <0, 0, 0>, <1, 1, 0>, <0, 1, 0> }\n";
    const Case cases[] = {
        // A quad is split along its first corner; six significant digits
        // come back as written.
        {"quad.obj",
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n",
         {},
         "# 2 triangles from quad.obj" + header + square},
        {"digits.obj",
         "v 0.123457 -2.5e-05 1234.57\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
         {},
         "# 1 triangles from digits.obj" + header +
             "triangle { <0.123457, -2.5e-05, 1234.57>, <1, 0, 0>, <0, 1, 0> }\n"},
        {"square.ply",
         "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
         "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n",
         {},
         "# 2 triangles from square.ply" + header + square},
        {"one.stl",
         "solid one\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n"
         "endsolid one\n",
         {},
         "# 1 triangles from one.stl" + header + "triangle { <0, 0, 0>, <1, 0, 0>, <0, 1, 0> }\n"},
        // z-up: a quarter turn, y ← z, z ← −y.
        {"up.obj",
         "v 0 0 0\nv 1 0 0\nv 0 1 2\nf 1 2 3\n",
         {"--z-up"},
         "# 1 triangles from up.obj" + header + "triangle { <0, 0, 0>, <1, 0, 0>, <0, 2, -1> }\n"},
        // Fitted into a box twice the model's size, centred there.
        {"fit.obj",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
         {"--fit", "-1,-1,-1,1,1,1"},
         "# 1 triangles from fit.obj" + header + "triangle { <-1, -1, 0>, <1, -1, 0>, <-1, 1, 0> }\n"},
        // A triangle without area is never hit: dropped and counted.
        {"flat.obj",
         "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 4\n",
         {},
         "# 1 triangles from flat.obj" + header + "triangle { <0, 0, 0>, <1, 0, 0>, <0, 1, 0> }\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"mesh", model(c.name, c.text)};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const KitRun r = runKit(args);
        EXPECT_EQ(r.status, 0) << r.errors;
        EXPECT_EQ(r.out, c.statements);
    }
    const KitRun flat = runKit({"mesh", dir_ + "/flat.obj"});
    EXPECT_EQ(flat.errors, dir_ + "/flat.obj: 1 triangles, 1 without area dropped (they are never hit)\n");
}

TEST_F(GlimkitTest, ConvertedTrianglesFaceWhereTheModelFaced) {
    // A triangle facing +z in a z-up model faces +y (up) once turned, as a
    // rotation keeps it; a swap of y and z would turn it to face −y.
    const KitRun r = runKit({"mesh", model("face.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"), "--z-up"});
    ASSERT_EQ(r.status, 0);
    loadScene(r.out);
    ASSERT_EQ(objectCount, 1);
    expectVector(objects[0].faceNormal, 0, 1, 0);
}

TEST_F(GlimkitTest, BadModelsAndOptionsFailCleanly) {
    std::string many;
    many.reserve(1000000);
    many = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int i = 0; i <= maxObjects; ++i) many += "f 1 2 3\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string errorPart;
    };
    const Case cases[] = {
        {{"mesh", dir_ + "/missing.obj"}, 1, "cannot read the model"},
        {{"mesh", model("junk.stl", "this is not a model at all")}, 1, "cannot read the model"},
        {{"mesh", model("many.obj", many)}, 1, "the model has 100001 triangles; a scene holds at most 100000"},
        {{"mesh"}, 2, "mesh wants a model file"},
        {{"mesh", "a.obj", "--fit", "1,2,3"}, 2, "--fit wants six numbers"},
        {{"mesh", "a.obj", "--fit", "1,1,1,0,2,2"}, 2, "low corner lies below its high one"},
        {{"mesh", "a.obj", "--bogus"}, 2, "'--bogus' is not an option of mesh"},
        {{"paint"}, 2, "'paint' is not a verb"},
        {{}, 2, "no verb given"},
        {{"camera", "--eye", "0,0,0"}, 2, "camera wants --eye and --look-at"},
        {{"camera", "--eye", "1,2,3", "--look-at", "1,2,3"}, 2, "the point to look at is the eye itself"},
        {{"camera", "--eye", "0,0,0", "--look-at", "0,-4,0"}, 2, "the up direction lies along the view"},
        {{"camera", "--eye", "0,0,0", "--look-at", "1,0,0", "--fov", "180"}, 2, "between 0 and 180 degrees"},
        {{"camera", "--eye", "0,0,0", "--look-at", "1,0,0", "--distance", "0"}, 2, "a positive number"},
        {{"camera", "--eye", "0,0,x", "--look-at", "1,0,0"}, 2, "--eye wants three numbers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorPart);
        const KitRun r = runKit(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.errors.find(c.errorPart), std::string::npos) << r.errors;
    }
}

TEST(LookAt, CornersOfHandDerivedViews) {
    struct Case {
        LookAtRequest request;
        Vector corners[4];
    };
    // Looking down −z with +y up: +x is on the right. fov 90° at distance 1:
    // half a side is tan 45° = 1.
    // Looking along +x with +y up: right is +z. fov 90° at distance 2.
    // Looking straight down (−y) with +z up: right = (0, −1, 0) × (0, 0, 1) = −x.
    const Case cases[] = {
        {{Vector(0, 0, 10), Vector(0, 0, 0), Vector(0, 1, 0), 90, 1},
         {Vector(-1, 1, 9), Vector(1, 1, 9), Vector(1, -1, 9), Vector(-1, -1, 9)}},
        {{Vector(0, 0, 0), Vector(5, 0, 0), Vector(0, 1, 0), 90, 2},
         {Vector(2, 2, -2), Vector(2, 2, 2), Vector(2, -2, 2), Vector(2, -2, -2)}},
        {{Vector(0, 3, 0), Vector(0, 0, 0), Vector(0, 0, 1), 90, 1},
         {Vector(1, 2, 1), Vector(-1, 2, 1), Vector(-1, 2, -1), Vector(1, 2, -1)}},
    };
    for (const Case& c : cases) {
        LookAtView view;
        std::string problem;
        ASSERT_TRUE(lookAt(c.request, view, problem)) << problem;
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            expectVector(view.corners[k], c.corners[k].x, c.corners[k].y, c.corners[k].z, 1e-12);
        }
    }
    const KitRun r = runKit({"camera", "--eye", "0,0,10", "--look-at", "0,0,0", "--fov", "90"});
    // tan 45° is 0.9999999999999999 in doubles: the statements carry it exactly.
    const std::string one = "0.9999999999999999";
    EXPECT_EQ(r.out, "eye { 0 0 10 }\nimage { <-" + one + " " + one + " 9> <" + one + " " + one + " 9> <" + one + " -" +
                         one + " 9> <-" + one + " -" + one + " 9> }\n");
}

// A red ball to the right of the target and a green one above it, seen
// through the camera glimkit gives: red on the picture's right, green at
// its top.
TEST_F(GlimkitTest, PicturesHaveUpUpAndRightRight) {
    const KitRun camera = runKit({"camera", "--eye", "0,0,10", "--look-at", "0,0,0", "--fov", "40"});
    ASSERT_EQ(camera.status, 0);
    loadScene(camera.out +
              "light_position { 0 0 20 }\n"
              "material { <1 0 0> <0 0 0> <1 0 0 1> 0 <1 1> }\nsphere { <2, 0, 0>, 1 }\n"
              "material { <0 1 0> <0 0 0> <1 0 0 1> 0 <1 1> }\nsphere { <0, 2, 0>, 1 }\n");
    prepareScene();
    imageWidth = imageHeight = 33;
    renderImage();
    const Color right = loadPixel(28, 16), top = loadPixel(16, 4), left = loadPixel(4, 16), bottom = loadPixel(16, 28);
    EXPECT_GT(right.r, 0.5);
    EXPECT_GT(top.g, 0.5);
    EXPECT_EQ(left.r + left.g + left.b, 0.0);
    EXPECT_EQ(bottom.r + bottom.g + bottom.b, 0.0);
}

// The example scene of the README is what glimkit makes of the example
// model, and --help and --version answer.
TEST(Glimkit, TheExampleSceneIsWhatItMakes) {
    const KitRun star =
        runKit({"mesh", sourcePath("examples/models/twisted-star.obj"), "--z-up", "--fit", "-1.2,0,-1.2,1.2,2.4,1.2"});
    ASSERT_EQ(star.status, 0);
    const KitRun camera = runKit({"camera", "--eye", "3,3.2,-5", "--look-at", "0,1.1,0", "--fov", "38"});
    const std::string scene = readFile(sourcePath("examples/scenes/model.scn"));
    EXPECT_NE(scene.find(camera.out), std::string::npos);
    EXPECT_NE(scene.find(star.out), std::string::npos);
    EXPECT_EQ(runKit({"--help"}).out.rfind("usage: glimkit mesh MODEL", 0), 0u);
    EXPECT_EQ(runKit({"--version"}).out, "glimkit (Glintbox) " GLINTBOX_VERSION "\n");
}

}  // namespace
