// Whole renders compared byte for byte with committed images. Both build
// configurations run these against the same files, so they also prove that
// the two builds write the same bytes. Set GLINTBOX_UPDATE_GOLDEN=1 to write
// the files anew after an intended change (and check the key pixels below).
#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

struct Rendered {
    Image image;
    std::string bytes;
};

Rendered render(const std::string& scene, const std::string& golden) {
    const std::string dir = makeTempDir();
    const std::string out = dir + "/out.ppm";
    // Scenes name their textures relative to the repository's top directory.
    const CommandResult r =
        runCommand("cd " + sourcePath("") + " && env -u DISPLAY " + glimmerPath() + " 48 " + scene + " " + out);
    EXPECT_EQ(r.status, 0) << r.output;
    Rendered rendered;
    rendered.bytes = readFile(out);
    EXPECT_TRUE(parsePlainPPM(rendered.bytes, rendered.image));
    if (std::getenv("GLINTBOX_UPDATE_GOLDEN") != nullptr) writeFile(sourcePath(golden), rendered.bytes);
    EXPECT_TRUE(rendered.bytes == readFile(sourcePath(golden))) << scene << " no longer renders as " << golden;
    return rendered;
}

std::string pixel(const Image& image, int x, int y) {
    const auto* p = reinterpret_cast<const unsigned char*>(image.rgb.data()) + 3 * (y * image.width + x);
    return std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]);
}

TEST(Golden, AmbientBall) {
    const Rendered r = render("tests/e2e/golden/ambient.scn", "tests/e2e/golden/ambient.ppm");
    EXPECT_EQ(pixel(r.image, 0, 0), "0 0 0");  // nothing there: black
    // The ball's colour is 0.8 0.2 0.2 everywhere, but anti-aliasing reaches
    // its middle too: each pixel re-rendered at the silhouette differs from
    // its right and lower neighbours, which are then re-rendered in turn.
    // Nine samples of 0.8 average to 0.7999999999999999 (203) and of 0.2 to
    // 0.19999999999999998 (50).
    EXPECT_EQ(pixel(r.image, 24, 24), "203 50 50");
}

TEST(Golden, ShadowOnALitFloor) {
    const Rendered r = render("tests/e2e/golden/shadow.scn", "tests/e2e/golden/shadow.ppm");
    // In the shadow only the ambient 0.2 is left, averaged as above: 50.
    EXPECT_EQ(pixel(r.image, 40, 14), "50 50 50");
    // A lit floor pixel far from any edge: 0.2 + 0.8 · (N · L) for the
    // floor normal (0, 1, 0), averaged over the pixel's nine samples, which
    // sit at x − 0.5, x − 1/6, x + 1/6 (and the same for y).
    const int x = 4, y = 40;
    double sum = 0;
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 3; ++j) {
            const double px = x - 0.5 + j / 3.0, py = y - 0.5 + k / 3.0;
            // The image rectangle runs from (-2, 3, -3) to (2, -1, -3); the eye is at (0, 4, -6).
            const double ix = -2 + 4 * px / 47, iy = 3 - 4 * py / 47, iz = -3;
            const double dx = ix, dy = iy - 4, dz = iz + 6;
            const double t = -4 / dy;  // where the ray meets the floor y = 0
            const double fx = dx * t, fz = -6 + dz * t;
            const double lx = -4 - fx, ly = 4, lz = -fz;
            sum += 0.2 + 0.8 * ly / std::sqrt(lx * lx + ly * ly + lz * lz);
        }
    }
    const int expected = static_cast<int>(255 * sum / 9);
    const int actual = std::atoi(pixel(r.image, x, y).c_str());
    EXPECT_NEAR(actual, expected, 1);
    EXPECT_EQ(pixel(r.image, x, y),
              std::to_string(actual) + " " + std::to_string(actual) + " " + std::to_string(actual));
}

TEST(Golden, Showcase) {
    const Rendered r = render("examples/scenes/showcase.scn", "tests/e2e/golden/showcase.ppm");
    EXPECT_EQ(pixel(r.image, 24, 2), "0 0 0");  // the sky
}

// The pictures of the README and the guide are what their scenes render now (compared as
// pixels, so another zlib's compression does not matter): they cannot go
// stale. After an intended change: make the pictures anew with the commands
// the README gives.
TEST(ReadmePictures, AreWhatTheirScenesRender) {
    if (!haveProgram("pngtopnm") || !haveProgram("pnmtoplainpnm")) GTEST_SKIP() << "netpbm is needed";
    const std::string dir = makeTempDir();
    auto pixels = [](const std::string& png) {
        Image image;
        EXPECT_TRUE(parsePlainPPM(runCommand("pngtopnm " + png + " | pnmtoplainpnm").output, image)) << png;
        return image;
    };
    struct Picture {
        const char* name;
        const char* scene;
        const char* options;
    };
    const Picture pictures[] = {{"showcase", "showcase", ""},
                                {"glass", "glass", ""},
                                {"mirrors", "mirrors", ""},
                                {"shapes", "shapes", ""},
                                {"model", "model", ""},
                                {"room", "room", ""},
                                {"room-bounded", "room", "--bounded-shadows "},
                                {"floor", "floor", ""},
                                {"floor-closed", "floor", "--closed-edges "}};
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.name);
        const std::string out = dir + "/" + p.name + ".png";
        const CommandResult r = runCommand("cd " + sourcePath("") + " && env -u DISPLAY " + glimmerPath() + " " +
                                           p.options + "examples/scenes/" + p.scene + ".scn " + out + " 2>/dev/null");
        EXPECT_EQ(r.status, 0);
        const Image fresh = pixels(out);
        const Image shown = pixels(sourcePath(std::string("docs/images/") + p.name + ".png"));
        EXPECT_EQ(fresh.width, 300);
        EXPECT_TRUE(fresh.rgb == shown.rgb) << "docs/images/" << p.name << ".png is stale";
    }
}

}  // namespace
