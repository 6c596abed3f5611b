// glimmer in batch mode, where threads meet: reading in parts and
// rendering on several workers, and the progress line read while the render
// threads write. Runs under ThreadSanitizer too.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "program_runner.h"
#include "test_support.h"

namespace {

class BatchTest : public testing::Test {
protected:
    void SetUp() override { dir_ = makeTempDir(); }
    CommandResult run(const std::string& args, const std::string& env) {
        return runCommand("cd " + dir_ + " && " + env + " " + glimmerPath() + " " + args + " 2>" + dir_ +
                          "/stderr.txt");
    }
    std::string dir_;
};

// A scene of a megabyte is read in parts on every worker: the same
// console lines and the same image bytes as on one.
TEST_F(BatchTest, LargeSceneReadOnEveryWorker) {
    std::string scene = smallScene();
    auto number = [](double v) { return std::to_string(v); };
    for (int i = 0; i < 12000; ++i) {
        if (i % 1500 == 0) {
            scene += "material { <0." + std::to_string(i / 1500) + " 0.4 1.5> <1 1 1> <0.2 0.6 0.3 9> 0 <1 1> }\n";
            scene += "translate { 0 0 0." + std::to_string(i / 1500) + " }\n";
        }
        const double x = i % 100 * 0.02 - 1, y = i / 100 * 0.02 - 1.2;
        scene += "triangle { <" + number(x) + ", " + number(y) + ", 1>, <" + number(x) + ", " + number(y + 0.02) +
                 ", 1.01>, <" + number(x + 0.02) + ", " + number(y) + ", 1.02> }\n";
    }
    writeFile(dir_ + "/large.scn", scene);
    const CommandResult one = run("24 large.scn out.ppm", "env -u DISPLAY GLIMMER_THREADS=1");
    const std::string image = readFile(dir_ + "/out.ppm");
    const CommandResult three = run("24 large.scn out.ppm", "env -u DISPLAY GLIMMER_THREADS=3");
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(three.status, 0);
    EXPECT_EQ(maskTimings(three.output), maskTimings(one.output));
    EXPECT_NE(one.output.find("Read 12003 objects; 2 lights"), std::string::npos);
    EXPECT_EQ(readFile(dir_ + "/out.ppm"), image);
}

TEST_F(BatchTest, ProgressLineOnATerminal) {
    if (!haveProgram("script")) GTEST_SKIP() << "script(1) is needed for a terminal";
    // script gives glimmer a terminal for both output streams. The progress
    // line appears only while rendering and is erased before the next line
    // of standard output (closed edges: no warning about the floor's seam
    // comes between).
    writeFile(dir_ + "/slow.scn", slowScene());
    const CommandResult r = runCommand("cd " + dir_ + " && env -u DISPLAY script -qec '" + glimmerPath() +
                                       " --closed-edges 300 slow.scn out.ppm' /dev/null");
    EXPECT_EQ(r.status, 0);
    const size_t rendering = r.output.find("[raytracing]");
    const size_t progress = std::min(r.output.find("\rpass "), r.output.find("\ranti-aliasing: row "));
    ASSERT_NE(progress, std::string::npos) << r.output;
    EXPECT_LT(rendering, progress);
    EXPECT_NE(r.output.find("\033[K\r\033[K[writing output]"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("[exiting thread]"), std::string::npos);

    // On a narrow terminal every progress line fits, so none wraps and
    // leaves a stale line behind.
    const CommandResult narrow = runCommand("cd " + dir_ + " && env -u DISPLAY script -qec 'stty cols 40; " +
                                            glimmerPath() + " 300 slow.scn out.ppm' /dev/null");
    EXPECT_EQ(narrow.status, 0);
    int lines = 0;
    for (size_t at = 0; (at = narrow.output.find('\r', at)) != std::string::npos; ++at) {
        const size_t end = narrow.output.find("\033[K", at);
        if (end == std::string::npos) break;
        const std::string line = narrow.output.substr(at + 1, end - at - 1);
        if (line.rfind("pass ", 0) != 0 && line.rfind("anti-aliasing", 0) != 0) continue;
        ++lines;
        size_t characters = 0;
        for (const char c : line) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        EXPECT_LE(characters, 39u) << line;
    }
    EXPECT_GT(lines, 0) << narrow.output;
}

}  // namespace
