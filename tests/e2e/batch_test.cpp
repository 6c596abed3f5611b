// glimmer without a display: it renders in batch mode and its exit status
// says whether the scene was read and the image written.
#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "program_runner.h"
#include "test_support.h"

namespace {

class BatchTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = makeTempDir();
        writeFile(dir_ + "/scene.scn", smallScene());
    }
    CommandResult run(const std::string& args, const std::string& env = "env -u DISPLAY") {
        return runCommand("cd " + dir_ + " && " + env + " " + glimmerPath() + " " + args + " 2>" + dir_ + "/stderr.txt");
    }
    std::string dir_;
};

const std::string doneLines =
    "[printing time status]\n"
    " Completed everything including I/O in # seconds.\n"
    " Completed rendering in # seconds\n"
    "[exiting thread]\n";

TEST_F(BatchTest, RendersAndReportsInOrder) {
    const CommandResult r = run("64 scene.scn out.ppm");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(maskTimings(r.output), "Raytracing from file scene.scn into out.ppm at [64x64]\n"
                                     "[reading data]\n"
                                     "Read 3 objects; 2 lights\n"
                                     "[raytracing]\n"
                                     "[writing output]\n" + doneLines);
    const size_t at = r.output.find(" including I/O in ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(r.output[at + 18])));
    Image image;
    ASSERT_TRUE(parsePlainPPM(readFile(dir_ + "/out.ppm"), image));
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 64);
    // Not a progress line in sight: standard error is no terminal here.
    EXPECT_EQ(readFile(dir_ + "/stderr.txt"), "");
}

TEST_F(BatchTest, DefaultSizeAndAnUnreachableDisplay) {
    const CommandResult r = run("scene.scn out.ppm", "DISPLAY=:987");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(splitLines(r.output)[0], "Raytracing from file scene.scn into out.ppm at [300x300]");
    Image image;
    ASSERT_TRUE(parsePlainPPM(readFile(dir_ + "/out.ppm"), image));
    EXPECT_EQ(image.width, 300);
}

TEST_F(BatchTest, FailuresStillWriteAndExitWithOne) {
    struct Case {
        const char* name;
        std::string args;
        std::string middle;  // what comes between the banner's next line and "[writing output]"
        std::string afterWriting;
        bool imageExpected;
    };
    writeFile(dir_ + "/bad.scn", "sphere { <0, 0, 0>, 1 }\nspere { <0, 0, 0>, 1 }\n");
    const Case cases[] = {
        {"missing scene", "8 missing.scn out.ppm", "error opening file missing.scn\n", "", true},
        {"unrecognized keyword", "8 bad.scn out.ppm", "unrecognized keyword spere\n", "", true},
        {"unwritable image", "8 scene.scn /no/such/dir/out.ppm", "Read 3 objects; 2 lights\n",
         "error opening file /no/such/dir/out.ppm\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove((dir_ + "/out.ppm").c_str());
        const CommandResult r = run(c.args);
        EXPECT_EQ(r.status, 1);
        const std::string banner = splitLines(r.output)[0] + "\n";
        EXPECT_EQ(maskTimings(r.output), banner + "[reading data]\n" + c.middle + "[raytracing]\n[writing output]\n" +
                                             c.afterWriting + doneLines);
        Image image;
        EXPECT_EQ(parsePlainPPM(readFile(dir_ + "/out.ppm"), image), c.imageExpected);
    }
}

TEST_F(BatchTest, UsageAndRefusals) {
    struct Case {
        std::string args;
        int status;
        std::string output;
    };
    const Case cases[] = {
        {"", 0, "usage: glimmer [resolution] <datafile> <imagefile>\n"},
        {"scene.scn", 0, "usage: glimmer [resolution] <datafile> <imagefile>\n"},
        {"1 2 3 4", 0, "usage: glimmer [resolution] <datafile> <imagefile>\n"},
        {"1000 scene.scn out.ppm", 2, "resolution '1000' refused: it must be a whole number from 2 to 900\n"},
        {"big scene.scn out.ppm", 2, "resolution 'big' refused: it must be a whole number from 2 to 900\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CommandResult r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.output, c.output);
    }
}

TEST_F(BatchTest, ProgressLineOnATerminal) {
    if (!haveProgram("script")) GTEST_SKIP() << "script(1) is needed for a terminal";
    // script gives glimmer a terminal for both output streams; the progress
    // line ends cleared, and the defined lines are all still there.
    const CommandResult r = runCommand("cd " + dir_ + " && env -u DISPLAY script -qec '" + glimmerPath() +
                                       " 200 scene.scn out.ppm' /dev/null");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("\r\033[K"), std::string::npos);
    EXPECT_NE(r.output.find("[exiting thread]"), std::string::npos);
}

}  // namespace
