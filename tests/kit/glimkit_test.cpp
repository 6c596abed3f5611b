// glimkit: models to triangle statements, and look-at cameras whose pictures
// have up up and right right.
#include "kit/glimkit.h"
#include "kit/mesh_to_scene.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/look_at.h"
#include "render/render_loop.h"
#include "render/render_state.h"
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

const std::string header =
    "# by glimkit mesh: place after your own material statement\n"
    "# start the scene with options { closed_edges }: no seams between the triangles\n";
const std::string smoothHeader =
    "# by glimkit mesh: place after your own material statement\n"
    "# start the scene with options { smooth closed_edges }: drawn smooth, no seams\n";
const std::string readObj = ", read y-up (OBJ's usual; if it does not stand upright: --up z)\n";
const std::string readPly = ", read y-up (PLY's usual; if it does not stand upright: --up z)\n";
const std::string readStl = ", read z-up (STL's usual; if it does not stand upright: --up y)\n";

// Each format's triangles in the scene's frame: y-up (x, y, z) → (x, y, −z),
// z-up (x, y, z) → (x, z, y), two corners changing places.
TEST_F(GlimkitTest, EachFormatGivesTheFileOwnTriangles) {
    struct Case {
        std::string name;
        std::string text;
        std::vector<std::string> options;
        std::string statements;
    };
    const std::string square =
        "triangle { <0, 0, 0>, <1, 1, 0>, <1, 0, 0> }\ntriangle { <0, 0, 0>, <0, 1, 0>, <1, 1, 0> }\n";
    const Case cases[] = {
        // A quad is split along its first corner; six significant digits
        // come back as written.
        {"quad.obj",
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n",
         {},
         "# 2 triangles from quad.obj" + readObj + header + square},
        {"digits.obj",
         "v 0.123457 -2.5e-05 1234.57\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
         {},
         "# 1 triangle from digits.obj" + readObj + header +
             "triangle { <0.123457, -2.5e-05, -1234.57>, <0, 1, 0>, <1, 0, 0> }\n"},
        {"square.ply",
         "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
         "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n",
         {},
         "# 2 triangles from square.ply" + readPly + header + square},
        {"one.stl",
         "solid one\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n"
         "endsolid one\n",
         {},
         "# 1 triangle from one.stl" + readStl + header + "triangle { <0, 0, 0>, <0, 0, 1>, <1, 0, 0> }\n"},
        {"up.obj",
         "v 0 0 0\nv 1 0 0\nv 0 1 2\nf 1 2 3\n",
         {"--z-up"},
         "# 1 triangle from up.obj, read z-up (--up z)\n" + header + "triangle { <0, 0, 0>, <0, 2, 1>, <1, 0, 0> }\n"},
        {"up.stl",
         "solid one\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 2\nendloop\nendfacet\n"
         "endsolid one\n",
         {"--up", "y"},
         "# 1 triangle from up.stl, read y-up (--up y)\n" + header + "triangle { <0, 0, 0>, <0, 1, -2>, <1, 0, 0> }\n"},
        // Scaled twice (the box is two wide), centred in x and z, resting on
        // the floor y = 0 although the box reaches up to 4.
        {"fit.obj",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
         {"--fit", "-1,0,-1,1,4,1"},
         "# 1 triangle from fit.obj" + readObj + header + "triangle { <-1, 0, 0>, <-1, 2, 0>, <1, 0, 0> }\n"},
        // A triangle without area is never hit: dropped and counted.
        {"flat.obj",
         "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 4\n",
         {},
         "# 1 triangle from flat.obj" + readObj + header + "triangle { <0, 0, 0>, <0, 1, 0>, <1, 0, 0> }\n"},
        // The model's own normals, mapped as the corners and changing places
        // with them.
        {"normals.obj",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvn 0.6 0 0.8\nvn 0 0.6 0.8\nf 1//1 2//2 3//3\n",
         {"--smooth"},
         "# 1 triangle from normals.obj" + readObj + "# normals: the file's\n" + smoothHeader +
             "smooth_triangle { <0, 0, 0>, <0, 0, -1>, <0, 1, 0>, <0, 0.6, -0.8>, <1, 0, 0>, <0.6, 0, -0.8> }\n"},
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
    EXPECT_EQ(flat.errors, dir_ + "/flat.obj: 1 triangle, 1 without area dropped (they are never hit)\n");
}

// An L, its foot towards +x, facing the viewer of its modelling program's
// front view: +z in a y-up OBJ, −y in a z-up STL.
std::string lShape(bool zUp) {
    const double outline[][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
    const int faces[][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}};  // counter-clockwise seen from the front
    std::string text;
    if (zUp) {
        text = "solid l\n";
        for (const auto& f : faces) {
            text += "facet normal 0 -1 0\nouter loop\n";
            for (int k : f)
                text += "vertex " + std::to_string(outline[k][0]) + " 0 " + std::to_string(outline[k][1]) + "\n";
            text += "endloop\nendfacet\n";
        }
        return text + "endsolid l\n";
    }
    for (const auto& p : outline) text += "v " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " 0\n";
    for (const auto& f : faces)
        text +=
            "f " + std::to_string(f[0] + 1) + " " + std::to_string(f[1] + 1) + " " + std::to_string(f[2] + 1) + "\n";
    return text;
}

std::string withoutComments(const std::string& text) {
    std::string kept;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at + 1);
        if (line[0] != '#') kept += line;
        at = end + 1;
    }
    return kept;
}

// Through the guide's example camera (looking along +z, +x right, +y up) a
// converted model shows its front, lit, and its right on the right.
TEST_F(GlimkitTest, ModelsShowTheirFrontUnmirrored) {
    const std::string fit = "-1,0,-1,1,2,1";
    const KitRun obj = runKit({"mesh", model("l.obj", lShape(false)), "--fit", fit});
    const KitRun stl = runKit({"mesh", model("l.stl", lShape(true)), "--fit", fit});
    ASSERT_EQ(obj.status, 0) << obj.errors;
    ASSERT_EQ(stl.status, 0) << stl.errors;
    EXPECT_EQ(withoutComments(obj.out), withoutComments(stl.out));

    const KitRun camera =
        runKit({"camera", "--eye", "0,1,-6", "--look-at", "0,1,0", "--fov", "53.13010235415598", "--distance", "4"});
    EXPECT_EQ(camera.out, "eye { 0 1 -6 }\nimage { <-2 3 -2> <2 3 -2> <2 -1 -2> <-2 -1 -2> }\n");
    // No ambient light: only a front facing the light shows.
    loadScene(camera.out + "light_position { 0 1 -6 }\nmaterial { <1 1 1> <0 0 0> <0 1 0 1> 0 <1 1> }\n" + obj.out);
    prepareScene();
    imageWidth = imageHeight = 60;
    renderImage();
    // The L spans x −2/3..2/3 and y 0..2: its foot reaches right at the
    // bottom, its bar stands on the left.
    EXPECT_GT(loadPixel(34, 37).r, 0.5);  // the foot, right of the middle
    EXPECT_GT(loadPixel(26, 25).r, 0.5);  // the bar, left of the middle
    EXPECT_EQ(loadPixel(34, 25).r, 0.0);  // right of the bar: nothing
}

// A UV sphere of a few thousand triangles: drawn smooth, its picture is much
// nearer to that of the true sphere than drawn flat.
TEST_F(GlimkitTest, SmoothSpheresLookRound) {
    constexpr int segments = 40, rings = 30;
    const double pi = 3.14159265358979323846;
    std::string obj;
    for (int r = 1; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const double theta = pi * r / rings, phi = 2 * pi * s / segments;
            obj += "v " + std::to_string(std::sin(theta) * std::cos(phi)) + " " + std::to_string(std::cos(theta)) +
                   " " + std::to_string(std::sin(theta) * std::sin(phi)) + "\n";
        }
    }
    obj += "v 0 1 0\nv 0 -1 0\n";
    const int top = (rings - 1) * segments + 1, bottom = top + 1;
    auto at = [&](int r, int s) { return std::to_string((r - 1) * segments + s % segments + 1); };
    // Counter-clockwise seen from outside (phi runs from +x towards +z).
    for (int s = 0; s < segments; ++s) {
        obj += "f " + std::to_string(top) + " " + at(1, s + 1) + " " + at(1, s) + "\n";
        obj += "f " + std::to_string(bottom) + " " + at(rings - 1, s) + " " + at(rings - 1, s + 1) + "\n";
        for (int r = 1; r < rings - 1; ++r) {
            obj += "f " + at(r, s) + " " + at(r, s + 1) + " " + at(r + 1, s + 1) + " " + at(r + 1, s) + "\n";
        }
    }
    const std::string file = model("sphere.obj", obj);
    const std::string stage =
        "eye { 0 0 -4 }\nimage { <-1.2 1.2 -2> <1.2 1.2 -2> <1.2 -1.2 -2> <-1.2 -1.2 -2> }\n"
        "light_position { -3 4 -5 }\nlight_position { 4 1 -2 }\n"
        "material { <0.8 0.5 0.3> <1 1 1> <0.1 0.7 0.4 20> 0 <1 1> }\n";
    constexpr int size = 64;
    auto picture = [&](const std::string& shapes, bool smooth) {
        loadScene(stage + shapes);
        drawSmoothTriangles = smooth;
        prepareScene();
        imageWidth = imageHeight = size;
        renderImage();
        std::vector<Color> pixels;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) pixels.push_back(loadPixel(x, y));
        }
        return pixels;
    };
    auto difference = [](const std::vector<Color>& a, const std::vector<Color>& b) {
        double sum = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            sum += std::fabs(a[i].r - b[i].r) + std::fabs(a[i].g - b[i].g) + std::fabs(a[i].b - b[i].b);
        }
        return sum / static_cast<double>(a.size());
    };
    const KitRun flat = runKit({"mesh", file});
    const KitRun smooth = runKit({"mesh", file, "--smooth"});
    ASSERT_EQ(flat.status, 0) << flat.errors;
    ASSERT_EQ(smooth.status, 0) << smooth.errors;
    const auto truth = picture("sphere { <0, 0, 0>, 1 }\n", false);
    const double flatError = difference(picture(flat.out, false), truth);
    const double smoothError = difference(picture(smooth.out, true), truth);
    EXPECT_LT(smoothError, flatError / 3) << "flat " << flatError << ", smooth " << smoothError;
    // Without --smooth, smooth triangles stay stored and never drawn.
    const auto hidden = picture(smooth.out, false);
    EXPECT_EQ(difference(hidden, std::vector<Color>(hidden.size(), Color(0, 0, 0, 1))), 0.0);
}

TEST_F(GlimkitTest, BadModelsAndOptionsFailCleanly) {
    std::string many;
    many.reserve(8 * (maxModelTriangles + 8));
    many = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int i = 0; i <= maxModelTriangles; ++i) many += "f 1 2 3\n";
    const std::string plyHeader =
        "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
        "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
        "0 0 0\n1 0 0\n0 1 0\n";
    const std::string binaryHuge =
        "ply\nformat binary_little_endian 1.0\nelement vertex 2000000000\nproperty float x\nproperty float y\n"
        "property float z\nelement face 2000000000\nproperty list uchar int vertex_indices\nend_header\n" +
        std::string(100, '\0');
    const std::string cycle =
        "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
        "<library_nodes><node id=\"a\"><instance_node url=\"#b\"/></node>"
        "<node id=\"b\"><instance_node url=\"#a\"/></node></library_nodes>\n"
        "<library_visual_scenes><visual_scene id=\"s\"><node id=\"r\"><instance_node url=\"#a\"/></node>"
        "</visual_scene></library_visual_scenes>\n<scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>\n";
    const std::string fifo = dir_ + "/fifo.obj";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string withLibrary = model("lib.obj", "mtllib fifo.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    ASSERT_EQ(mkfifo((dir_ + "/fifo.mtl").c_str(), 0600), 0);
    writeFile(dir_ + "/taken.inc", "keep me\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string errorPart;
    };
    const Case cases[] = {
        {{"mesh", dir_ + "/missing.obj"}, 1, "No such file or directory"},
        {{"mesh", dir_}, 1, "a directory, not a regular file"},
        {{"mesh", fifo}, 1, "a pipe, not a regular file"},
        {{"mesh", model("junk.stl", "this is not a model at all")}, 1, "cannot read the model"},
        {{"mesh", model("many.obj", many)},
         1,
         "the model has at least 1000001 triangles; glimkit converts at most 1000000"},
        {{"mesh", model("lines.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2\np 3\n")}, 1, "the model has no triangles"},
        {{"mesh", model("index.ply", plyHeader + "3 0 1 7\n")}, 1, "face 0 names vertex 7, but its mesh has 3"},
        {{"mesh", model("negative.ply", plyHeader + "3 0 -1 2\n")}, 1, "but its mesh has 3 vertices"},
        {{"mesh", model("huge.ply", binaryHuge)}, 1, "its header promises 2000000000 vertex elements"},
        // Cut inside its header (54 bytes): refused at once, not left to the
        // import's time limit.
        {{"mesh", model("cut.ply", plyHeader.substr(0, 54))}, 1, "no end_header line: the file is cut short"},
        {{"mesh", model("cycle.dae", cycle)}, 1, "the import crashed"},
        {{"mesh", model("fine.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"), "--output", dir_ + "/taken.inc"},
         2,
         "taken.inc exists and is not empty; not overwritten"},
        {{"mesh"}, 2, "mesh wants a model file"},
        {{"mesh", "a.obj", "--fit", "1,2,3"}, 2, "--fit wants six numbers"},
        {{"mesh", "a.obj", "--fit", "1,1,1,0,2,2"}, 2, "low corner lies below its high one"},
        {{"mesh", "a.obj", "--up", "x"}, 2, "--up wants y or z"},
        {{"mesh", "a.obj", "--bogus"}, 2, "unknown option '--bogus'"},
        {{"mesh", "--smoth", "a.obj"}, 2, "unknown option '--smoth'; did you mean '--smooth'?"},
        {{"mesh", "a.obj", "b.obj"}, 2, "mesh takes one model file, not also 'b.obj'"},
        {{"mesh", "a.obj", "--output"}, 2, "option '--output' needs a value"},
        {{"mesh", "--smooth=yes", "a.obj"}, 2, "option '--smooth' takes no value"},
        {{"--smooth", "mesh", "a.obj"}, 2, "the verb comes first"},
        {{"camera", "--eye", "0,0,0", "--look-at", "1,0,0", "extra"}, 2, "camera takes no file or value"},
        {{"camera", "--fov=60", "--look", "1,0,0"}, 2, "did you mean '--look-at'?"},
        {{"paint"}, 2, "'paint' is not a verb"},
        {{}, 2, "no verb given"},
        {{"camera", "--eye", "0,0,0"}, 2, "camera wants --eye and --look-at"},
        {{"camera", "--eye", "1,2,3", "--look-at", "1,2,3"}, 2, "--look-at: the point to look at is the eye itself"},
        {{"camera", "--eye", "0,0,0", "--look-at", "0,-4,0"}, 2, "--up: the up direction lies along the view"},
        {{"camera", "--eye", "0,0,0", "--look-at", "1,0,0", "--fov", "180"}, 2, "between 0 and 180 degrees"},
        {{"camera", "--eye", "0,0,0", "--look-at", "1,0,0", "--distance", "0"}, 2, "a positive number"},
        {{"camera", "--eye", "0,0,x", "--look-at", "1,0,0"}, 2, "--eye wants three finite numbers"},
        {{"camera", "--eye", "0,0,-5", "--look-at", "0,0,0", "--distance", "1e308", "--fov", "170"},
         2,
         "wider than the largest number"},
        {{"camera", "--eye", "1e308,1e308,1e308", "--look-at", "-1e308,-1e308,-1e308"}, 2, "too small to tell"},
        {{"camera", "--eye", "0,0,-5", "--look-at", "0,0,0", "--distance", "1e-320"}, 2, "too small for the tracer"},
        {{"camera", "--eye", "0,0,-5", "--look-at", "0,0,0", "--aspect", "16"}, 2, "--aspect wants two positive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorPart);
        const KitRun r = runKit(c.args);
        // Refused for what it is, never by the import's time limit.
        EXPECT_EQ(r.errors.find("took too long"), std::string::npos) << r.errors;
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.errors.find(c.errorPart), std::string::npos) << r.errors;
    }
    EXPECT_EQ(readFile(dir_ + "/taken.inc"), "keep me\n");
    // An OBJ whose material library is a pipe is read without it.
    EXPECT_EQ(runKit({"mesh", withLibrary}).status, 0);
}

// Every format at the size its file means: an FBX in centimetres with the
// ×100 node scale Blender writes gives what the OBJ of the same triangle
// gives, in metres.
TEST_F(GlimkitTest, EachFormatAtItsFilesSize) {
    auto fbx = [](const std::string& unit, const std::string& nodeScale) {
        return "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n}\n"
               "GlobalSettings:  {\n\tVersion: 1000\n\tProperties70:  {\n"
               "\t\tP: \"UpAxis\", \"int\", \"Integer\", \"\",1\n"
               "\t\tP: \"UnitScaleFactor\", \"double\", \"Number\", \"\"," +
               unit +
               "\n\t}\n}\nObjects:  {\n\tGeometry: 1000, \"Geometry::tri\", \"Mesh\" {\n"
               "\t\tVertices: *9 {\n\t\t\ta: 0,0,0,2,0,0,0,3,0\n\t\t}\n"
               "\t\tPolygonVertexIndex: *3 {\n\t\t\ta: 0,1,-3\n\t\t}\n\t\tGeometryVersion: 124\n\t}\n"
               "\tModel: 2000, \"Model::tri\", \"Mesh\" {\n\t\tVersion: 232\n\t\tProperties70:  {\n"
               "\t\t\tP: \"Lcl Scaling\", \"Lcl Scaling\", \"\", \"A\"," +
               nodeScale + "," + nodeScale + "," + nodeScale +
               "\n\t\t}\n\t}\n}\nConnections:  {\n\tC: \"OO\",2000,0\n\tC: \"OO\",1000,2000\n}\n";
    };
    const std::string triangle = "triangle { <0, 0, 0>, <0, 3, 0>, <2, 0, 0> }\n";
    struct Case {
        std::string name;
        std::string text;
    };
    const Case cases[] = {
        {"tri.obj", "v 0 0 0\nv 2 0 0\nv 0 3 0\nf 1 2 3\n"},
        {"centimetres.fbx", fbx("1", "100")},
        {"metres.fbx", fbx("100", "1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KitRun r = runKit({"mesh", model(c.name, c.text), "--up", "y"});
        EXPECT_EQ(r.status, 0) << r.errors;
        EXPECT_EQ(r.out.substr(r.out.find("triangle {")), triangle);
    }
}

// Blender writes PLY z-up and says so only in a comment of its header.
TEST_F(GlimkitTest, BlendersPlyIsReadZUp) {
    for (const char* comment : {"Created by Blender 3.4.1 - www.blender.org", "Created in Blender version 4.1.0"}) {
        SCOPED_TRACE(comment);
        const std::string ply = std::string("ply\nformat ascii 1.0\ncomment ") + comment +
                                "\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                                "element face 1\nproperty list uchar uint vertex_indices\nend_header\n"
                                "0 0 0\n1 0 0\n0 1 2\n3 0 1 2\n";
        const KitRun r = runKit({"mesh", model("blender.ply", ply)});
        EXPECT_EQ(r.status, 0) << r.errors;
        EXPECT_EQ(r.out,
                  "# 1 triangle from blender.ply, read z-up (Blender's export; if it does not stand upright: "
                  "--up y)\n" +
                      header + "triangle { <0, 0, 0>, <0, 2, 1>, <1, 0, 0> }\n");
    }
}

// Normals by choice: the file's where it has them, or with --crease made
// from the faces whatever the file holds; the comment says whose.
TEST_F(GlimkitTest, NormalsByChoice) {
    // One corner of a cube: three faces, first with the corner's averaged
    // normals (a "rounded" export), then with the faces' own (a flat one).
    const std::string corners = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 0 1 1\n";
    const std::string averaged = "vn -0.57735 -0.57735 -0.57735\n";
    const std::string rounded =
        corners + averaged + "f 1//1 4//1 3//1 2//1\nf 1//1 2//1 6//1 5//1\nf 1//1 5//1 7//1 4//1\n";
    const std::string flat = corners + "vn 0 0 -1\nvn 0 -1 0\nvn -1 0 0\n" +
                             "f 1//1 4//1 3//1 2//1\nf 1//2 2//2 6//2 5//2\nf 1//3 5//3 7//3 4//3\n";
    const std::string roundedFile = model("rounded.obj", rounded), flatFile = model("flat.obj", flat);
    auto normalsOf = [](const std::string& out) {
        const size_t at = out.find("smooth_triangle { <");
        return out.substr(at, out.find('\n', at) - at);
    };
    const KitRun keep = runKit({"mesh", roundedFile, "--smooth"});
    EXPECT_NE(keep.out.find("# normals: the file's\n"), std::string::npos) << keep.out;
    EXPECT_NE(normalsOf(keep.out).find("<-0.57735, -0.57735, 0.57735>"), std::string::npos) << keep.out;
    const KitRun remade = runKit({"mesh", roundedFile, "--crease", "30"});
    EXPECT_NE(remade.out.find("# normals: made from the faces (--crease 30)\n"), std::string::npos) << remade.out;
    EXPECT_EQ(normalsOf(remade.out).find("0.57735"), std::string::npos) << remade.out;
    EXPECT_NE(normalsOf(remade.out).find("<0, 0, 1>"), std::string::npos) << remade.out;
    const KitRun flatKept = runKit({"mesh", flatFile, "--smooth"});
    EXPECT_NE(flatKept.out.find("# normals: the file's, which are its faces' own, so it looks flat: --crease 60 makes "
                                "smooth ones\n"),
              std::string::npos)
        << flatKept.out;
    // Mostly flat (Blender's default OBJ and glTF of a model shaded flat in
    // places): the hint gives the share.
    const std::string mostly = flat + averaged + "f 2//4 3//4 6//4\n";
    const KitRun mostlyFlat = runKit({"mesh", model("mostly.obj", mostly), "--smooth"});
    EXPECT_NE(mostlyFlat.out.find("# normals: the file's, mostly its faces' own (6 of 7), so it looks flat there: "
                                  "--crease 60 makes smooth ones\n"),
              std::string::npos)
        << mostlyFlat.out;
    // Every comment line stays within what the reader skips as one.
    for (const KitRun* r : {&keep, &remade, &flatKept, &mostlyFlat}) {
        for (const std::string& line : splitLines(r->out)) {
            if (line[0] == '#') {
                EXPECT_LE(line.size(), 132u) << line;
            }
        }
    }
}

// A model reads only its own folder: a glTF whose buffer is ../secret.bin
// or an absolute path is refused, and none of the secret's bytes come out;
// one whose buffer is in its folder converts; --any-folder reads anywhere.
TEST_F(GlimkitTest, AModelReadsOnlyItsOwnFolder) {
    runCommand("mkdir -p " + dir_ + "/models/parts");
    // Nine floats: a triangle, as the secret's bytes would be read.
    std::string triangle(36, '\0');
    const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::memcpy(&triangle[0], corners, sizeof corners);
    writeFile(dir_ + "/secret.bin", triangle);
    writeFile(dir_ + "/models/parts/tri.bin", triangle);
    auto gltf = [](const std::string& uri) {
        return "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[{\"uri\":\"" + uri +
               "\",\"byteLength\":36}],\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":36}],"
               "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\","
               "\"min\":[0,0,0],\"max\":[1,1,0]}],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0}}]}],"
               "\"nodes\":[{\"mesh\":0}],\"scenes\":[{\"nodes\":[0]}],\"scene\":0}\n";
    };
    struct Case {
        std::string uri;
        bool read;
        std::string why;  // when not read: a part of what is said
    };
    const Case cases[] = {
        {"../secret.bin", false, "model.gltf:1: not read: "},
        {"../secret.bin", false, "secret.bin) lies outside the model's folder; --any-folder reads it"},
        // The import library looks for an absolute name inside the model's
        // folder, so it is never read either.
        {dir_ + "/secret.bin", false, "could not open referenced file"},
        {"parts/tri.bin", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        const std::string file = dir_ + "/models/model.gltf";
        writeFile(file, gltf(c.uri));
        const KitRun r = runKit({"mesh", file});
        if (c.read) {
            EXPECT_EQ(r.status, 0) << r.errors;
            EXPECT_NE(r.out.find("triangle { <0, 0, 0>, <0, 1, 0>, <1, 0, 0> }"), std::string::npos) << r.out;
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.errors.find(c.why), std::string::npos) << r.errors;
    }
    // Whoever means it may let the model read outside its folder.
    writeFile(dir_ + "/models/model.gltf", gltf("../secret.bin"));
    EXPECT_EQ(runKit({"mesh", dir_ + "/models/model.gltf", "--any-folder"}).status, 0);
}

// An oversized model is refused for little: the parent stays within its
// budget (a tenth of the model's size here) and never imports it.
TEST_F(GlimkitTest, AnOversizedModelCostsLittle) {
    std::string obj;
    for (int i = 0; i < 1000; ++i) obj += "v " + std::to_string(i) + " 0 0\nv " + std::to_string(i) + " 1 0\nv 0 0 1\n";
    std::string faces;
    for (int i = 0; i < 600000; ++i) faces += "f 1 2 3\n";
    const std::string file = model("huge.obj", obj + faces + faces);
    auto kilobytes = [](const char* key) {
        std::string status = readFile("/proc/self/status");
        return std::atol(status.c_str() + status.find(key) + std::strlen(key));
    };
    // The peak is measured from here on.
    writeFile("/proc/self/clear_refs", "5");
    const long before = kilobytes("VmRSS:");
    const KitRun r = runKit({"mesh", file});
    EXPECT_EQ(r.status, 1);
    // Refused as it is counted, not by the import's time limit.
    EXPECT_NE(r.errors.find("the model has at least 1000001 triangles"), std::string::npos) << r.errors;
    EXPECT_EQ(r.errors.find("took too long"), std::string::npos) << r.errors;
    EXPECT_LT(kilobytes("VmHWM:") - before, 1024) << "kB more than before";
}

// A square showing a 2 × 2 checker (red, green over blue, white), made by
// tests/kit/models/make-textured.py as an OBJ naming its PNG and as a GLB
// carrying it: either way, flat or smooth, the picture shows the checker as
// an image viewer does (the modelling program's front view), though glTF
// counts v from the top and OBJ from the bottom.
TEST_F(GlimkitTest, ModelsShowTheirTexturesTheRightWayRound) {
    const std::string stage =
        "eye { 0 1 -4 }\nimage { <-0.364 1.364 -3> <0.364 1.364 -3> <0.364 0.636 -3> <-0.364 0.636 -3> }\n"
        "light_position { 0 1 -5 }\nmaterial { <1 1 1> <0 0 0> <1 0 0 1> 0 <1 1> }\n";
    const std::string models = sourcePath("tests/kit/models/");
    // A model naming its picture with a blank in the name.
    const std::string blanks = makeTempDir();
    ASSERT_EQ(runCommand("cp " + models + "blanks.obj " + models + "blanks.mtl " + blanks + " && cp " + models +
                         "checker.png '" + blanks + "/my checker.png'")
                  .status,
              0);
    struct Case {
        std::string model;
        std::vector<std::string> options;
        std::string statement;  // what the triangles are written as
        std::string written;    // the picture glimkit writes beside the scene, or ""
    };
    const Case cases[] = {
        {models + "checker.obj",
         {},
         "textured_triangle { <-1, 0, 0>, <0, 0>, <1, 2, 0>, <1, 1>, <1, 0, 0>, <1, 0> }",
         ""},
        {models + "checker.obj", {"--smooth"}, "smooth_textured_triangle { <-1, 0, 0>, <0, 0, -1>, <0 0>, ", ""},
        {models + "checker.glb",
         {},
         "textured_triangle { <-1, 0, 0>, <0, 0>, <1, 2, 0>, <1, 1>, <1, 0, 0>, <1, 0> }",
         "checker_1.png"},
        {models + "checker.glb",
         {"--crease", "30"},
         "smooth_textured_triangle { <-1, 0, 0>, <0, 0, -1>, <0 0>, ",
         "checker_1.png"},
        // A name a texture statement cannot carry: the file copied as it is.
        {blanks + "/blanks.obj", {}, "texture { blanks_1.png }\ntextured_triangle", "blanks_1.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model + (c.options.empty() ? "" : " " + c.options[0]));
        const std::string out = makeTempDir();
        std::vector<std::string> args = {"mesh", c.model, "--output", out + "/m.inc"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const KitRun r = runKit(args);
        ASSERT_EQ(r.status, 0) << r.errors;
        const std::string fragment = readFile(out + "/m.inc");
        EXPECT_NE(fragment.find(c.statement), std::string::npos) << fragment;
        if (!c.written.empty()) {
            EXPECT_NE(r.errors.find("wrote its texture as " + out + "/" + c.written + "\n"), std::string::npos)
                << r.errors;
            EXPECT_EQ(readFile(out + "/" + c.written).substr(1, 3), "PNG");
        }
        // Read from the scene's folder, the texture found beside it.
        const bool smooth = !c.options.empty();
        writeFile(out + "/s.scn", stage + (smooth ? "options { smooth closed_edges }\n" : "") + fragment);
        loadSceneFile(out + "/s.scn");
        drawSmoothTriangles = smooth;
        prepareScene();
        imageWidth = imageHeight = 40;
        renderImage();
        const struct {
            int x, y;
            double r, g, b;
        } quarters[] = {{10, 10, 1, 0, 0}, {30, 10, 0, 1, 0}, {10, 30, 0, 0, 1}, {30, 30, 1, 1, 1}};
        for (const auto& q : quarters) {
            const Color seen = loadPixel(q.x, q.y);
            EXPECT_NEAR(seen.r, q.r, 0.05) << q.x << "," << q.y;
            EXPECT_NEAR(seen.g, q.g, 0.05) << q.x << "," << q.y;
            EXPECT_NEAR(seen.b, q.b, 0.05) << q.x << "," << q.y;
        }
    }
}

// Textures that cannot be shown leave their triangles plain and say why; a
// picture glimkit wrote before is replaced only with --force, and never a
// text file.
TEST_F(GlimkitTest, TexturesThatCannotBeShownAreSaid) {
    const std::string models = sourcePath("tests/kit/models/");
    struct Case {
        std::string model;
        std::string said;
    };
    const Case cases[] = {
        {"targa.obj",
         "texture checker.tga: glimmer reads BMP, PNG and JPEG textures, not tga (convert it to PNG); "
         "its triangles are plain\n"},
        {"missing.obj", "texture gone.png: it is missing; its triangles are plain\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const KitRun r = runKit({"mesh", models + c.model});
        EXPECT_EQ(r.status, 0) << r.errors;
        EXPECT_NE(r.errors.find(models + c.model + ": " + c.said), std::string::npos) << r.errors;
        EXPECT_EQ(r.out.find("texture"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\ntriangle { "), std::string::npos) << r.out;
    }
    // Eleven textures: ten are shown, the last one's triangles are plain.
    std::string obj, mtl;
    for (int i = 0; i < 11; ++i) {
        const std::string n = std::to_string(i);
        runCommand("cp " + models + "checker.png " + dir_ + "/t" + n + ".png");
        mtl += "newmtl m" + n + "\nmap_Kd t" + n + ".png\n";
        obj += "v " + n + " 0 0\nv " + n + " 1 0\nv " + n + ".5 0 0\nvt 0 0\nusemtl m" + n + "\nf -3/-1 -1/-1 -2/-1\n";
    }
    writeFile(dir_ + "/many.mtl", mtl);
    const KitRun many = runKit({"mesh", model("many.obj", "mtllib many.mtl\n" + obj)});
    EXPECT_EQ(many.status, 0) << many.errors;
    EXPECT_EQ(occurrences(many.out, "texture { "), 10) << many.out;
    EXPECT_NE(many.errors.find("a scene holds 10 textures; the triangles of t10.png are plain"), std::string::npos)
        << many.errors;

    const std::string out = makeTempDir();
    const std::vector<std::string> glb = {"mesh", models + "checker.glb", "--output", out + "/m.inc"};
    ASSERT_EQ(runKit(glb).status, 0);
    const std::string first = readFile(out + "/checker_1.png");
    std::vector<std::string> again = glb;
    again[3] = out + "/n.inc";
    writeFile(out + "/checker_1.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10));
    KitRun r = runKit(again);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.errors.find("checker_1.png exists and is not empty; not overwritten (--force replaces it)"),
              std::string::npos)
        << r.errors;
    again.push_back("--force");
    r = runKit(again);
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(readFile(out + "/checker_1.png"), first);
    writeFile(out + "/checker_1.png", "notes of mine\n");
    r = runKit(again);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.errors.find("checker_1.png is a text file, not a picture; not overwritten, even with --force"),
              std::string::npos)
        << r.errors;
    EXPECT_EQ(readFile(out + "/checker_1.png"), "notes of mine\n");
}

// Output refusals name what the target is.
TEST_F(GlimkitTest, OutputsThatAreRefused) {
    const std::string obj = model("fine.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    struct Case {
        std::string output;
        std::string why;
    };
    const Case cases[] = {
        {"", "--output wants a file name"},
        {"/proc/self/mem", "/proc/self/mem belongs to /proc, not a file to write a scene into"},
        {dir_, dir_ + " is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const KitRun r = runKit({"mesh", obj, "--output", c.output});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.errors.find("glimkit: " + c.why + "\n"), std::string::npos) << r.errors;
    }
    // An existing file: kept, the refusal naming --force; with --force an
    // earlier scene is replaced, never the model itself nor a picture.
    writeFile(dir_ + "/earlier.inc", "# an earlier conversion\n");
    writeFile(dir_ + "/picture.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10));
    struct Forced {
        std::vector<std::string> args;
        int status;
        std::string said;  // a part of standard error
        std::string kept;  // the file that must keep its bytes, or ""
    };
    const Forced forced[] = {
        {{"mesh", obj, "--output", dir_ + "/earlier.inc"},
         2,
         "not overwritten (--force replaces it)",
         dir_ + "/earlier.inc"},
        {{"mesh", obj, "--force", "--output", obj}, 2, "is the model itself; not overwritten", obj},
        {{"mesh", obj, "--force", "--output", dir_ + "/picture.png"}, 2, "is not a text file", dir_ + "/picture.png"},
        {{"mesh", obj, "--force", "--output", dir_ + "/earlier.inc"}, 0, "1 triangle", ""},
    };
    for (const Forced& f : forced) {
        SCOPED_TRACE(f.args.back());
        const std::string before = f.kept.empty() ? "" : readFile(f.kept);
        const KitRun r = runKit(f.args);
        EXPECT_EQ(r.status, f.status) << r.errors;
        EXPECT_NE(r.errors.find(f.said), std::string::npos) << r.errors;
        if (!f.kept.empty()) {
            EXPECT_EQ(readFile(f.kept), before);
        }
    }
    EXPECT_NE(readFile(dir_ + "/earlier.inc").find("triangle {"), std::string::npos);
}

// A file the model names that is not there is said to be missing, at the
// model's line; only a file that is there, outside the folder, gets the
// --any-folder hint (a link inside the folder to a file outside it too).
TEST_F(GlimkitTest, MissingAndOutsideFilesAreToldApart) {
    const std::string faces = "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n";
    const std::string missing = model("nomtl.obj", "# a model\nmtllib missing.mtl\n" + faces);
    KitRun r = runKit({"mesh", missing});
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_NE(r.errors.find("nomtl.obj:2: missing.mtl is missing; the model is read without it\n"), std::string::npos)
        << r.errors;
    EXPECT_EQ(r.errors.find("--any-folder"), std::string::npos) << r.errors;
    const std::string elsewhere = makeTempDir();
    writeFile(elsewhere + "/outside.mtl", "newmtl a\nKd 1 0 0\n");
    runCommand("ln -s " + elsewhere + "/outside.mtl " + dir_ + "/link.mtl");
    r = runKit({"mesh", model("linked.obj", "mtllib link.mtl\n" + faces)});
    EXPECT_NE(r.errors.find("linked.obj:1: not read: "), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("outside.mtl) lies outside the model's folder; --any-folder reads it"), std::string::npos)
        << r.errors;
    EXPECT_EQ(r.errors.find("is missing"), std::string::npos) << r.errors;
}

TEST(LookAt, CornersOfHandDerivedViews) {
    struct Case {
        LookAtRequest request;
        Vector corners[4];
    };
    // The scene's frame: right = up × forward, picture up = forward × right.
    // Looking along +z with +y up: +x is on the right. fov 90° at distance
    // 1: half a side is tan 45° = 1.
    // Looking along +x with +y up: right is y × x = −z. fov 90° at distance 2.
    // Looking straight down (−y) with +z up: right = z × (−y) = +x.
    // A 2:1 picture is half as tall as wide.
    const Case cases[] = {
        {{Vector(0, 0, -10), Vector(0, 0, 0), Vector(0, 1, 0), 90, 1},
         {Vector(-1, 1, -9), Vector(1, 1, -9), Vector(1, -1, -9), Vector(-1, -1, -9)}},
        {{Vector(0, 0, 0), Vector(5, 0, 0), Vector(0, 1, 0), 90, 2},
         {Vector(2, 2, 2), Vector(2, 2, -2), Vector(2, -2, -2), Vector(2, -2, 2)}},
        {{Vector(0, 3, 0), Vector(0, 0, 0), Vector(0, 0, 1), 90, 1},
         {Vector(-1, 2, 1), Vector(1, 2, 1), Vector(1, 2, -1), Vector(-1, 2, -1)}},
        {{Vector(0, 0, -10), Vector(0, 0, 0), Vector(0, 1, 0), 90, 1, 2, 1},
         {Vector(-1, 0.5, -9), Vector(1, 0.5, -9), Vector(1, -0.5, -9), Vector(-1, -0.5, -9)}},
    };
    for (const Case& c : cases) {
        Camera view;
        std::string problem;
        ASSERT_TRUE(lookAt(c.request, view, problem)) << problem;
        const Vector* got[4] = {&view.plane.corner0, &view.plane.corner1, &view.plane.corner2, &view.plane.corner3};
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            expectVector(*got[k], c.corners[k].x, c.corners[k].y, c.corners[k].z, 1e-12);
        }
    }
    const KitRun r = runKit({"camera", "--eye", "0,0,-10", "--look-at", "0,0,0", "--fov", "90"});
    // tan 45° is 0.9999999999999999 in doubles: the statements carry it exactly.
    const std::string one = "0.9999999999999999";
    EXPECT_EQ(r.out, "eye { 0 0 -10 }\nimage { <-" + one + " " + one + " -9> <" + one + " " + one + " -9> <" + one +
                         " -" + one + " -9> <-" + one + " -" + one + " -9> }\n");
}

// A red ball to the right of the target and a green one above it, seen
// through the camera glimkit gives: red on the picture's right, green at
// its top.
TEST_F(GlimkitTest, PicturesHaveUpUpAndRightRight) {
    const KitRun camera = runKit({"camera", "--eye", "0,0,-10", "--look-at", "0,0,0", "--fov", "40"});
    ASSERT_EQ(camera.status, 0);
    loadScene(camera.out +
              "light_position { 0 0 -20 }\n"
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
    const KitRun star = runKit(
        {"mesh", sourcePath("examples/models/twisted-star.obj"), "--up", "z", "--fit", "-1.2,0,-1.2,1.2,2.4,1.2"});
    ASSERT_EQ(star.status, 0);
    const KitRun camera = runKit({"camera", "--eye", "3,3.2,-5", "--look-at", "0,1.1,0", "--fov", "38"});
    const std::string scene = readFile(sourcePath("examples/scenes/model.scn"));
    EXPECT_NE(scene.find(camera.out), std::string::npos);
    EXPECT_NE(scene.find(star.out), std::string::npos);
    // The same, options before the file or after "--", values after "=".
    const KitRun reordered = runKit(
        {"mesh", "--fit=-1.2,0,-1.2,1.2,2.4,1.2", "--up=z", "--", sourcePath("examples/models/twisted-star.obj")});
    EXPECT_EQ(reordered.out, star.out);
    EXPECT_EQ(runKit({"camera", "--fov=38", "--look-at=0,1.1,0", "--eye", "3,3.2,-5"}).out, camera.out);
    for (const auto& help : std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"mesh", "a.obj", "--help"}}) {
        EXPECT_EQ(runKit(help).out.rfind("usage: glimkit mesh [--up y|z]", 0), 0u);
    }
    for (const char* version : {"--version", "-V"}) {
        EXPECT_EQ(
            runKit({version}).out,
            "glimkit (Glintbox) " GLINTBOX_VERSION
            "\nCopyright (c) the Glintbox authors. MIT licence: you may use, copy, change and share it freely.\n");
    }
}

}  // namespace
