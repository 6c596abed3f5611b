// glimmer in a real window on a virtual X server: the window's title and
// size, its refusal to be resized, the full console output, and a
// screenshot of the finished picture against the file it wrote.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "program_runner.h"
#include "test_support.h"
#include "x_client.h"

namespace {

std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

bool waitFor(const std::function<bool()>& condition, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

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
        xvfbPid_ = trim(runCommand("Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>" + dir_ +
                                   "/display.txt >/dev/null 2>&1 & echo $!")
                            .output);
        ASSERT_TRUE(waitFor([&] { return readFile(dir_ + "/display.txt").find('\n') != std::string::npos; }, 20))
            << "Xvfb did not start";
        display_ = ":" + trim(readFile(dir_ + "/display.txt"));
    }
    void TearDown() override {
        // A glimmer still running is ended, and its status awaited: the
        // shell around it writes the status into the test's folder.
        if (!glimmerPid_.empty()) {
            runCommand("kill " + glimmerPid_ + " 2>/dev/null");
            waitFor([&] { return !readFile(dir_ + "/status.txt").empty(); }, 5);
        }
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
    int exitStatus() {
        if (!waitFor([&] { return !readFile(dir_ + "/status.txt").empty(); }, 20)) return -1;
        glimmerPid_.clear();
        return std::atoi(readFile(dir_ + "/status.txt").c_str());
    }

    // Starts glimmer in the background and waits for its render thread to
    // end. Its exit status lands in status.txt.
    void startGlimmer(const std::string& args, const std::string& environment = "") {
        for (const char* file : {"stdout.txt", "stderr.txt", "pid.txt", "status.txt"}) {
            std::remove((dir_ + "/" + file).c_str());
        }
        runCommand("cd " + dir_ + " && (DISPLAY=" + display_ + " LP_NUM_THREADS=0 " + environment + " " +
                   glimmerPath() + " " + args +
                   " >stdout.txt 2>stderr.txt & echo $! >pid.txt; wait $!; echo $? >status.txt) >/dev/null 2>&1 &");
        ASSERT_TRUE(waitFor([&] { return !trim(readFile(dir_ + "/pid.txt")).empty(); }, 10));
        glimmerPid_ = trim(readFile(dir_ + "/pid.txt"));
        // A glimmer that ended (no display, say) ends the wait at once.
        auto rendered = [&] { return readFile(dir_ + "/stdout.txt").find("[exiting thread]") != std::string::npos; };
        waitFor([&] { return rendered() || !readFile(dir_ + "/status.txt").empty(); }, 120);
        ASSERT_TRUE(rendered()) << readFile(dir_ + "/stdout.txt") << readFile(dir_ + "/stderr.txt");
        windowId_ = trim(x("xdotool search --name '^Glintbox$' | head -1").output);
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
    std::string glimmerPid_;
    std::string windowId_;
    std::unique_ptr<HeldDisplay> holder_;
};

TEST_F(WindowTest, ShowsTheFinishedPictureItWrote) {
    writeFile(dir_ + "/scene.scn", smallScene());
    startGlimmer("64 scene.scn out.ppm");

    EXPECT_EQ(trim(x("xdotool getwindowname " + windowId_).output), "Glintbox");
    EXPECT_EQ(windowSize(), std::make_pair(64, 64));

    EXPECT_EQ(maskTimings(readFile(dir_ + "/stdout.txt")),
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

    // The final drawing follows the redisplay request; give it a moment.
    Image written;
    ASSERT_TRUE(parsePlainPPM(readFile(dir_ + "/out.ppm"), written));
    int worst = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const CommandResult shot = x("import -window " + windowId_ +
                                     " -depth 8 ppm:- 2>/dev/null | convert ppm:- -depth 8 -compress none ppm:-");
        Image screen;
        ASSERT_TRUE(parsePlainPPM(shot.output, screen)) << shot.output.substr(0, 200);
        ASSERT_EQ(screen.width, 64);
        ASSERT_EQ(screen.height, 64);
        worst = 0;
        for (size_t i = 0; i < screen.rgb.size(); ++i) {
            const int d =
                std::abs(static_cast<unsigned char>(screen.rgb[i]) - static_cast<unsigned char>(written.rgb[i]));
            if (d > worst) worst = d;
        }
        if (worst <= 1) break;
    }
    EXPECT_LE(worst, 1) << "screenshot and file differ by more than 1 per channel";

    // A resize request snaps back to the image's size.
    x("xdotool windowsize " + windowId_ + " 120 90");
    EXPECT_TRUE(waitFor([&] { return windowSize() == std::make_pair(64, 64); }, 5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(windowSize(), std::make_pair(64, 64));

    const std::string errors = readFile(dir_ + "/stderr.txt");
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
    const std::string errors = readFile(dir_ + "/stderr.txt");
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
    auto renders = [&] {
        const std::string out = readFile(dir_ + "/stdout.txt");
        int n = 0;
        for (size_t at = 0; (at = out.find("[exiting thread]", at)) != std::string::npos; ++at) ++n;
        return n;
    };
    // Two saves in quick succession: the first render they start is stopped
    // by the second.
    writeFile(dir_ + "/scene.scn", smallScene() + "sphere { <1.5, 0.5, 0>, 0.5 }\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    writeFile(dir_ + "/next.scn", smallScene());
    ASSERT_EQ(std::rename((dir_ + "/next.scn").c_str(), (dir_ + "/scene.scn").c_str()), 0);
    EXPECT_TRUE(waitFor([&] { return renders() >= 2; }, 60)) << readFile(dir_ + "/stderr.txt");
    runCommand("cd " + dir_ + " && env -u DISPLAY " + glimmerPath() + " 64x48 scene.scn fresh.ppm >/dev/null 2>&1");
    EXPECT_TRUE(waitFor([&] { return readFile(dir_ + "/out.ppm") == readFile(dir_ + "/fresh.ppm"); }, 30));

    const int before = renders();
    x("xdotool windowfocus --sync " + windowId_ + " key r");
    EXPECT_TRUE(waitFor([&] { return renders() > before; }, 60));
    x("xdotool windowfocus --sync " + windowId_ + " key q");
    EXPECT_EQ(exitStatus(), 0);
    const std::string errors = readFile(dir_ + "/stderr.txt");
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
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
