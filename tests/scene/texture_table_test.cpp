#include "scene/texture_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "scene/scene_reader.h"
#include "test_support.h"

namespace {

class TextureTableTest : public testing::Test {
protected:
    void SetUp() override {
        textures.clear();
        if (!haveProgram("ppmtobmp")) GTEST_SKIP() << "netpbm is needed to make the bitmaps";
        dir_ = makeTempDir();
    }
    void TearDown() override { textures.clear(); }

    // Writes a bitmap from plain-PPM rows (top row first) with the encoder.
    std::string bitmap(const std::string& name, const std::string& ppm) {
        writeFile(dir_ + "/" + name + ".ppm", ppm);
        const std::string path = dir_ + "/" + name + ".bmp";
        EXPECT_EQ(
            runCommand("ppmtobmp -windows -bpp=24 " + dir_ + "/" + name + ".ppm > " + path + " 2>/dev/null").status, 0);
        return path;
    }
    std::string dir_;
};

TEST_F(TextureTableTest, BottomLeftIsTheOrigin) {
    textures.load(bitmap("corner", "P3\n2 2\n255\n0 0 255  0 255 0\n255 0 0  255 255 255\n").c_str());
    ASSERT_TRUE(textures.hasImage(0));
    expectColor(textures.lookup(0, 0.0, 0.0), 1, 0, 0, 1.0);
    expectColor(textures.lookup(0, 0.0, 0.99), 0, 0, 1, 1.0);
    expectColor(textures.lookup(0, 0.75, 0.75), 0, 1, 0, 1.0);
    expectColor(textures.texel(0, 1, 0), 1, 1, 1, 1.0);
}

TEST_F(TextureTableTest, CoordinatesWrapBothWays) {
    // Four columns of distinct colours; column c has red = 10·c.
    textures.load(bitmap("strip", "P3\n4 1\n255\n0 0 0  10 0 0  20 0 0  30 0 0\n").c_str());
    struct Case {
        double u;
        int column;
    };
    const Case cases[] = {{0.0, 0}, {0.3, 1}, {1.0, 0}, {2.25, 1}, {-0.1, 0}, {-0.3, 3}, {-1.0, 0}, {-2.3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.u);
        expectColor(textures.lookup(0, c.u, 0.5), c.column * 10 / 255.0, 0, 0, 1.0);
    }
    expectColor(textures.texel(0, 9, 0), 10 / 255.0, 0, 0, 1.0);
    expectColor(textures.texel(0, -1, 0), 30 / 255.0, 0, 0, 1.0);
    // Not-a-number coordinates stay inside the image.
    expectColor(textures.lookup(0, std::nan(""), 0.5), 0, 0, 0, 1.0);
}

TEST_F(TextureTableTest, MissingFilesAndAFullTable) {
    textures.load((dir_ + "/none.bmp").c_str());
    EXPECT_EQ(textures.count, 1);
    EXPECT_FALSE(textures.hasImage(0));
    EXPECT_STREQ(textures.fileNames[0], (dir_ + "/none.bmp").c_str());
    for (int i = 1; i < 10; ++i) textures.load("none.bmp");
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    textures.load("eleventh.bmp");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error, too many textures\n");
    EXPECT_EQ(textures.count, 10);
    for (int slot : {-1, 0, 10, 11}) EXPECT_FALSE(textures.hasImage(slot));
}

// Reads a scene file from the test's folder and returns what it printed on
// standard error (standard output is the reader's own business here).
std::string readSceneErrors(const std::string& path) {
    resetAll();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    readScene(path.c_str());
    const std::string errors = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    return errors;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(TextureTableTest, EveryFailureSaysWhichAndWhy) {
    ASSERT_EQ(mkfifo((dir_ + "/pipe.bmp").c_str(), 0600), 0);
    writeFile(dir_ + "/empty.bmp", "");
    // A format no texture comes in.
    writeFile(dir_ + "/x.ppm", "P3\n2 2\n255\n255 0 0 0 255 0 0 0 255 255 255 255\n");
    const bool haveConvert = haveProgram("convert");
    if (haveConvert) runCommand("convert " + dir_ + "/x.ppm " + dir_ + "/x.gif");
    struct Case {
        std::string name;
        std::string message;     // the decoder's own message, "" when silent
        std::string diagnostic;  // what the FILE:LINE: line must hold
    };
    std::vector<Case> cases = {
        {"pipe.bmp", "Error: Failed to open DIB file " + dir_ + "/pipe.bmp.\n", "a pipe, not a regular file"},
        {"empty.bmp", "Error: Failed to open DIB file " + dir_ + "/empty.bmp.\n", "the file is empty"},
        {"missing.bmp", "", "No such file or directory"},
    };
    if (haveConvert) {
        cases.push_back({"x.gif", "Error: Unknown DIB file format.\n",
                         "not an image this program reads (BMP, PNG or JPEG): as a bitmap, its header size"});
    }
    // Opening a pipe must not wait for a writer: end the test rather than hang.
    alarm(60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir_ + "/scene.scn", "# textures\ntexture { " + dir_ + "/" + c.name + " }\n");
        const std::string errors = readSceneErrors(dir_ + "/scene.scn");
        if (!c.message.empty()) {
            EXPECT_EQ(errors.rfind(c.message, 0), 0u) << errors;
        }
        EXPECT_TRUE(contains(errors, dir_ + "/scene.scn:2: texture '" + dir_ + "/" + c.name + "': " + c.diagnostic))
            << errors;
        EXPECT_EQ(textures.count, 1);
        EXPECT_FALSE(textures.hasImage(0));
    }
    alarm(0);
}

TEST_F(TextureTableTest, TheEleventhTextureIsNamed) {
    std::string scene;
    for (int i = 0; i < 11; ++i) scene += "texture { none" + std::to_string(i) + ".bmp }\n";
    writeFile(dir_ + "/scene.scn", scene);
    const std::string errors = readSceneErrors(dir_ + "/scene.scn");
    EXPECT_TRUE(contains(errors, "Error, too many textures\n" + dir_ +
                                     "/scene.scn:11: texture 'none10.bmp': all 10 texture slots are in use, so it is "
                                     "not loaded"))
        << errors;
}

// A texture name that names nothing relative to the working directory is
// looked up beside the scene.
TEST_F(TextureTableTest, TexturesBesideTheScene) {
    runCommand("mkdir -p " + dir_ + "/scenes/textures");
    runCommand("cp " + bitmap("beside", "P3\n1 1\n255\n0 255 0\n") + " " + dir_ + "/scenes/textures/beside.bmp");
    writeFile(dir_ + "/scenes/scene.scn", "texture { textures/beside.bmp }\ntexture { textures/none.bmp }\n");
    const std::string errors = readSceneErrors(dir_ + "/scenes/scene.scn");
    ASSERT_TRUE(textures.hasImage(0)) << errors;
    expectColor(textures.texel(0, 0, 0), 0, 1, 0, 1);
    EXPECT_STREQ(textures.fileNames[0], (dir_ + "/scenes/textures/beside.bmp").c_str());
    // Not found in either place: reported under the name as written.
    EXPECT_TRUE(contains(errors, "texture 'textures/none.bmp': No such file or directory")) << errors;
}

// All textures together stay within the memory budget: a texture that would
// pass it is refused as out of memory, and the ones before it stay.
TEST_F(TextureTableTest, MemoryBudgetCoversTheWholeTable) {
    const std::string first = bitmap("first", "P3\n8 1\n255\n1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n");
    struct stat info;
    ASSERT_EQ(stat(first.c_str(), &info), 0);
    const size_t pixels = 8 * 3;
    // Room for the first file's read buffer (the whole of so small a file)
    // and its pixels, but with those pixels kept, not for the second file's
    // buffer and pixels as well.
    textures.memoryBudget = static_cast<size_t>(info.st_size) + pixels + pixels / 2;
    EXPECT_TRUE(textures.load(first.c_str()).loaded);
    testing::internal::CaptureStderr();
    const TextureLoad second = textures.load(first.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Out of memory.\n");
    EXPECT_FALSE(second.loaded);
    EXPECT_TRUE(contains(second.problem, "of texture memory left")) << second.problem;
    EXPECT_TRUE(textures.hasImage(0));
    EXPECT_FALSE(textures.hasImage(1));
    EXPECT_EQ(textures.bytesInUse(), pixels);
    textures.memoryBudget = defaultTextureMemoryBudget;
}

}  // namespace
