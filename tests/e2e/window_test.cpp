// glimmer in a real window on a virtual X server: the window's title and
// size, its refusal to be resized, the full console output, and a
// screenshot of the finished picture against the file it wrote.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "program_runner.h"
#include "test_support.h"
#include "x_client.h"

namespace {

class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xwininfo", "import", "convert"}) {
            if (!haveProgram(tool)) GTEST_SKIP() << tool << " is needed";
        }
        dir_ = makeTempDir();
        // The server picks a display nobody holds and writes its number once
        // it listens, so tests running side by side never share one. No
        // client connects before glimmer: an X server resets itself when its
        // last client leaves, and glimmer must cope with being the first.
        xvfbPid_ = trimmed(runCommand("Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>" + dir_ +
                                      "/display.txt >/dev/null 2>&1 & echo $!")
                               .output);
        ASSERT_TRUE(waitUntil([&] { return readFile(dir_ + "/display.txt").find('\n') != std::string::npos; }, 20))
            << "Xvfb did not start";
        display_ = ":" + trimmed(readFile(dir_ + "/display.txt"));
        glimmer_ = std::make_unique<BackgroundGlimmer>(dir_);
    }
    void TearDown() override {
        // A glimmer still running is ended, and its status awaited.
        glimmer_.reset();
        holder_.reset();
        // Wait for the server to be gone, so none outlives its test.
        if (!xvfbPid_.empty()) {
            runCommand("kill " + xvfbPid_ + " 2>/dev/null; for i in $(seq 200); do kill -0 " + xvfbPid_ +
                       " 2>/dev/null || break; sleep 0.05; done");
        }
    }
    CommandResult x(const std::string& command) { return runCommand("DISPLAY=" + display_ + " " + command); }

    // Closes the window the way a window manager does: it asks the client
    // to delete it (WM_DELETE_WINDOW), and glimmer then ends.
    void closeWindow() {
        ASSERT_FALSE(windowId_.empty()) << "no window to close";
        ASSERT_TRUE(requestWindowClose(display_, std::stoul(windowId_)));
    }
    // The exit status glimmer ended with, or -1 when it did not end.
    int exitStatus() { return glimmer_->awaitStatus(20); }

    // Starts glimmer in the background and waits for its render thread to
    // end.
    void startGlimmer(const std::string& args, const std::string& environment = "") {
        ASSERT_TRUE(glimmer_->start(args, "DISPLAY=" + display_ + " LP_NUM_THREADS=0 " + environment));
        // A glimmer that ended (no display, say) ends the wait at once.
        auto rendered = [&] { return rendersIn(glimmer_->output()) > 0; };
        waitUntil([&] { return rendered() || !readFile(dir_ + "/status.txt").empty(); }, 120);
        ASSERT_TRUE(rendered()) << glimmer_->output() << glimmer_->errors();
        windowId_ = trimmed(x("xdotool search --name '^Glintbox$' | head -1").output);
        ASSERT_FALSE(windowId_.empty());
        // From here on a client of ours stays, so the server does not reset
        // between the glimmers of one test.
        if (!holder_) holder_ = std::make_unique<HeldDisplay>(display_);
    }

    std::pair<int, int> windowSize() {
        const std::string info = x("xwininfo -id " + windowId_).output;
        auto field = [&](const std::string& name) {
            const size_t at = info.find(name);
            return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + name.size());
        };
        return {field("Width: "), field("Height: ")};
    }

    std::string dir_;
    std::string display_;
    std::string xvfbPid_;
    std::unique_ptr<BackgroundGlimmer> glimmer_;
    std::string windowId_;
    std::unique_ptr<HeldDisplay> holder_;
};

TEST_F(WindowTest, ShowsTheFinishedPictureItWrote) {
    writeFile(dir_ + "/scene.scn", smallScene());
    startGlimmer("64 scene.scn out.ppm");

    EXPECT_EQ(trimmed(x("xdotool getwindowname " + windowId_).output), "Glintbox");
    EXPECT_EQ(windowSize(), std::make_pair(64, 64));

    EXPECT_EQ(maskTimings(glimmer_->output()),
              "Raytracing from file scene.scn into out.ppm at [64x64]\n"
              "[reading data]\n"
              "Read 3 objects; 2 lights\n"
              "[raytracing]\n"
              "[writing output]\n"
              "[calling redisplay]\n"
              "[printing time status]\n"
              " Completed everything including I/O in # seconds.\n"
              " Completed rendering in # seconds\n"
              "[exiting thread]\n");

    // Without a window manager the window sits at (-1, -1), partly off the
    // screen; move it fully into view for the screenshot.
    x("xdotool windowmove " + windowId_ + " 0 0");

    // The final drawing follows the redisplay request: the window shows the
    // file's picture once it has come.
    Image written;
    ASSERT_TRUE(parsePlainPPM(readFile(dir_ + "/out.ppm"), written));
    int worst = 0;
    auto showsTheFile = [&] {
        const CommandResult shot = x("import -window " + windowId_ +
                                     " -depth 8 ppm:- 2>/dev/null | convert ppm:- -depth 8 -compress none ppm:-");
        Image screen;
        if (!parsePlainPPM(shot.output, screen) || screen.width != 64 || screen.height != 64) return false;
        worst = 0;
        for (size_t i = 0; i < screen.rgb.size(); ++i) {
            const int d =
                std::abs(static_cast<unsigned char>(screen.rgb[i]) - static_cast<unsigned char>(written.rgb[i]));
            if (d > worst) worst = d;
        }
        return worst <= 1;
    };
    EXPECT_TRUE(waitUntil(showsTheFile, 10)) << "screenshot and file differ by " << worst << " in a channel";

    // A resize request snaps back to the image's size.
    x("xdotool windowsize " + windowId_ + " 120 90");
    EXPECT_TRUE(waitUntil([&] { return windowSize() == std::make_pair(64, 64); }, 5));

    const std::string errors = glimmer_->errors();
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
}

// With four render workers the window shows the picture growing and the
// file holds the same bytes as with the render thread alone (the
// ThreadSanitizer build runs this too).
TEST_F(WindowTest, FourWorkersWriteTheSamePicture) {
    writeFile(dir_ + "/scene.scn", slowScene());
    startGlimmer("48 scene.scn one.ppm");
    closeWindow();
    EXPECT_EQ(exitStatus(), 0);
    startGlimmer("48 scene.scn four.ppm", "GLIMMER_THREADS=4");
    closeWindow();
    EXPECT_EQ(exitStatus(), 0);
    EXPECT_EQ(readFile(dir_ + "/one.ppm"), readFile(dir_ + "/four.ppm"));
    const std::string errors = glimmer_->errors();
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
}

// Closing the window ends glimmer with the status batch mode would give.
TEST_F(WindowTest, ClosingReportsHowTheRunWent) {
    struct Case {
        const char* name;
        std::string args;
        int status;
    };
    writeFile(dir_ + "/scene.scn", smallScene());
    const Case cases[] = {
        {"scene read and image written", "16 scene.scn out.ppm", 0},
        {"scene missing", "16 missing.scn out.ppm", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startGlimmer(c.args);
        closeWindow();
        EXPECT_EQ(exitStatus(), c.status);
    }
}

// With --watch the window stays open and shows each new render; r renders
// again, q closes it with the last render's status. The ThreadSanitizer
// build runs this too: a render stopped and started over.
TEST_F(WindowTest, WatchingFollowsSavesUntilQ) {
    writeFile(dir_ + "/scene.scn", slowScene());
    startGlimmer("--watch 64x48 scene.scn out.ppm");
    EXPECT_EQ(windowSize(), std::make_pair(64, 48));
    auto renders = [&] { return rendersIn(glimmer_->output()); };
    // Two saves in quick succession: the render the first starts is stopped
    // by the second.
    writeFile(dir_ + "/scene.scn", smallScene() + "sphere { <1.5, 0.5, 0>, 0.5 }\n");
    ASSERT_TRUE(glimmer_->awaitLine("[raytracing]", 30, 2));
    writeFile(dir_ + "/next.scn", smallScene());
    ASSERT_EQ(std::rename((dir_ + "/next.scn").c_str(), (dir_ + "/scene.scn").c_str()), 0);
    EXPECT_TRUE(waitUntil([&] { return renders() >= 2; }, 60)) << glimmer_->errors();
    runCommand("cd " + dir_ + " && env -u DISPLAY " + glimmerPath() + " 64x48 scene.scn fresh.ppm >/dev/null 2>&1");
    EXPECT_TRUE(waitUntil([&] { return readFile(dir_ + "/out.ppm") == readFile(dir_ + "/fresh.ppm"); }, 30));

    const int before = renders();
    x("xdotool windowfocus --sync " + windowId_ + " key r");
    EXPECT_TRUE(waitUntil([&] { return renders() > before; }, 60));
    x("xdotool windowfocus --sync " + windowId_ + " key q");
    EXPECT_EQ(exitStatus(), 0);
    const std::string errors = glimmer_->errors();
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
}

// A drag on the picture orbits the camera and the full render follows; c
// prints the camera shown, whose statements, pasted into the scene, render
// what the window shows and its image file holds; Home returns to the
// file's camera. The scene file is never written.
TEST_F(WindowTest, DraggingMovesTheCameraAndCPrintsIt) {
    writeFile(dir_ + "/scene.scn", smallScene());
    startGlimmer("64 scene.scn out.ppm");
    const std::string fileCamera = readFile(dir_ + "/out.ppm");
    auto renders = [&] { return rendersIn(glimmer_->output()); };
    x("xdotool windowmove " + windowId_ + " 0 0");
    const std::string w = " --window " + windowId_ + " ";
    x("xdotool mousemove" + w + "20 30 mousedown 1 mousemove" + w + "30 34 mousemove" + w + "40 38 mouseup 1");
    ASSERT_TRUE(waitUntil([&] { return renders() >= 2; }, 60)) << glimmer_->output() << glimmer_->errors();
    const std::string moved = readFile(dir_ + "/out.ppm");
    EXPECT_NE(moved, fileCamera);

    x("xdotool windowfocus --sync " + windowId_ + " key c");
    ASSERT_TRUE(waitUntil([&] { return glimmer_->output().find("\nimage { <") != std::string::npos; }, 20));
    const std::string out = glimmer_->output();
    const std::string statements =
        out.substr(out.find("eye { "), out.find(" }\n", out.find("\nimage { <")) + 3 - out.find("eye { "));
    // The small scene's own camera is its first two lines.
    const std::string scene = smallScene();
    const std::string rest = scene.substr(scene.find("light_position"));
    writeFile(dir_ + "/pasted.scn", statements + rest);
    EXPECT_EQ(runCommand("cd " + dir_ + " && env -u DISPLAY " + glimmerPath() + " 64 pasted.scn pasted.ppm").status, 0);
    EXPECT_EQ(readFile(dir_ + "/pasted.ppm"), moved) << statements;
    Image shown, written;
    ASSERT_TRUE(parsePlainPPM(moved, written));
    ASSERT_TRUE(waitUntil(
        [&] {
            return parsePlainPPM(x("import -window " + windowId_ +
                                   " -depth 8 ppm:- 2>/dev/null | convert ppm:- -depth 8 -compress none ppm:-")
                                     .output,
                                 shown) &&
                   shown.rgb == written.rgb;
        },
        10))
        << "the window does not show the moved camera's picture";
    EXPECT_EQ(readFile(dir_ + "/scene.scn"), scene);

    x("xdotool windowfocus --sync " + windowId_ + " key Home");
    EXPECT_TRUE(waitUntil([&] { return renders() >= 3; }, 60));
    EXPECT_EQ(readFile(dir_ + "/out.ppm"), fileCamera);
    x("xdotool windowfocus --sync " + windowId_ + " key q");
    EXPECT_EQ(exitStatus(), 0);
}

// A window destroyed from outside (not asked to close) ends the program with
// the run's status; Esc closes a window like q.
TEST_F(WindowTest, ADestroyedWindowEndsTheProgram) {
    writeFile(dir_ + "/scene.scn", smallScene());
    startGlimmer("32 scene.scn out.ppm");
    x("xdotool windowclose " + windowId_);
    EXPECT_EQ(exitStatus(), 0);
    startGlimmer("32 missing.scn out.ppm");
    x("xdotool windowfocus --sync " + windowId_ + " key Escape");
    EXPECT_EQ(exitStatus(), 1);
}

}  // namespace
