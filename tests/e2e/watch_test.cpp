// glimmer --watch without a display, driven by real saves: after every kind
// of save the image on disk becomes, byte for byte, a fresh render of what
// was saved. And the include statement, which scenes under watch are often
// split with.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "program_runner.h"
#include "test_support.h"

namespace {

class WatchTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = makeTempDir();
        glimmer_ = std::make_unique<BackgroundGlimmer>(dir_);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // An editor that writes a new file and renames it over the old one.
    void saveByRename(const std::string& name, const std::string& text) {
        writeFile(path(".saving." + name), text);
        ASSERT_EQ(std::rename(path(".saving." + name).c_str(), path(name).c_str()), 0);
    }

    void startWatching(const std::string& args) { ASSERT_TRUE(glimmer_->start("--watch " + args)); }

    // The image a single render of the scene as it is now writes.
    std::string freshRender(const std::string& args) {
        const CommandResult r =
            runCommand("cd " + dir_ + " && env -u DISPLAY " + glimmerPath() + " " + args + " >/dev/null 2>&1");
        EXPECT_LE(r.status, 1);
        return readFile(path("fresh.ppm"));
    }

    // Waits until the watched image is the fresh render of the saved scene.
    void expectFollows(const std::string& what) {
        SCOPED_TRACE(what);
        const std::string expected = freshRender(size_ + " " + scene_ + " fresh.ppm");
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(waitUntil([&] { return readFile(path("out.ppm")) == expected; }, 30)) << glimmer_->errors();
    }

    int renders() const { return rendersIn(glimmer_->output()); }

    std::string dir_;
    std::unique_ptr<BackgroundGlimmer> glimmer_;
    std::string size_ = "40";
    std::string scene_ = "scene.scn";
};

std::string withSphereColour(const std::string& colour) {
    std::string scene = smallScene();
    scene.replace(scene.find("0.9 0.2 0.2"), 11, colour);
    return scene;
}

// A save that adds or removes an options statement renders again with the
// switches the scene now asks for.
TEST_F(WatchTest, OptionsFollowTheSaves) {
    const std::string floor = readFile(sourcePath("examples/scenes/floor.scn"));
    writeFile(path("scene.scn"), floor);
    size_ = "64";
    startWatching(size_ + " scene.scn out.ppm");
    expectFollows("the scene as defined");
    const std::string seamed = readFile(path("out.ppm"));
    saveByRename("scene.scn", "options { closed_edges }\n" + floor);
    expectFollows("with options { closed_edges }");
    EXPECT_NE(readFile(path("out.ppm")), seamed);
    saveByRename("scene.scn", floor);
    expectFollows("the options removed again");
    EXPECT_EQ(readFile(path("out.ppm")), seamed);
}

TEST_F(WatchTest, TheImageFollowsEverySave) {
    writeFile(path("tiles.bmp"), readFile(sourcePath("examples/textures/tiles.bmp")));
    writeFile(path("part.inc"), "material { <0.2 0.3 0.9> <1 1 1> <0.2 0.7 0.5 30> 0 <1 1> }\n");
    const std::string textured =
        "texture { tiles.bmp }\ntextured_sphere { <1.5, 0.6, 0>, 0.6 }\n"
        "texture { later.bmp }\ntextured_sphere { <-1.5, 0.6, 0>, 0.6 }\n"
        "include { part.inc }\nsphere { <0, 2.4, 1>, 0.4 }\n";
    writeFile(path("scene.scn"), smallScene() + textured);
    startWatching(size_ + " scene.scn out.ppm");
    expectFollows("the first render");

    saveByRename("scene.scn", withSphereColour("0.1 0.8 0.1") + textured);
    expectFollows("a save by rename");

    writeFile(path("scene.scn"), withSphereColour("0.9 0.9 0.1") + textured);
    expectFollows("a save in place");

    saveByRename("tiles.bmp", readFile(sourcePath("examples/textures/planet.bmp")));
    expectFollows("a texture replaced");

    writeFile(path("later.bmp"), readFile(sourcePath("examples/textures/tiles.bmp")));
    expectFollows("a missing texture created");

    writeFile(path("part.inc"), "material { <0.9 0.5 0.1> <1 1 1> <0.2 0.7 0.5 30> 0 <1 1> }\n");
    expectFollows("an included file changed");

    const int before = renders();
    for (int i = 0; i < 8; ++i) {
        writeFile(path("scene.scn"), withSphereColour("0." + std::to_string(i + 1) + " 0.3 0.3") + textured);
    }
    expectFollows("a burst of saves");
    // One more save, seen after whatever the burst still had to render.
    saveByRename("scene.scn", withSphereColour("0.2 0.2 0.9") + textured);
    expectFollows("a save after the burst");
    EXPECT_LE(renders() - before - 1, 3) << "a burst is one change, not eight";

    // A scene that is gone is waited for, said once.
    std::remove(path("scene.scn").c_str());
    const std::string gone = "scene.scn: the scene file is gone; waiting for it to come back";
    EXPECT_TRUE(waitUntil([&] { return glimmer_->errors().find(gone) != std::string::npos; }, 30));
    saveByRename("scene.scn", withSphereColour("0.5 0.5 0.5") + textured);
    expectFollows("the scene back");
    const std::string errors = glimmer_->errors();
    EXPECT_EQ(occurrences(errors, gone), 1) << errors;

    // The banner once; every render's lines as a single run prints them.
    const std::string out = glimmer_->output();
    EXPECT_EQ(out.rfind("Raytracing from file scene.scn into out.ppm at [40x40]\n[reading data]\n", 0), 0u);
    EXPECT_EQ(out.find("Raytracing", 1), std::string::npos);

    // Ctrl-C ends it with 130 and leaves no temporary file.
    glimmer_->signal("INT");
    EXPECT_EQ(glimmer_->awaitStatus(), 130);
    EXPECT_EQ(runCommand("ls -A " + dir_ + " | grep -c glimmer-").output, "0\n");
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
}

// A change during a long render stops it at once: the next render starts
// without waiting for the first to finish.
TEST_F(WatchTest, AChangeStopsTheRenderUnderWay) {
    // A closed box that both mirrors and refracts, with three lights: every
    // pixel's ray tree is huge.
    std::string box =
        "eye { 0 0 -0.5 }\nimage { <-0.2 0.2 0> <0.2 0.2 0> <0.2 -0.2 0> <-0.2 -0.2 0> }\n"
        "light_position { 0.3 0.3 0.3 }\nlight_position { -0.3 0.2 -0.3 }\nlight_position { 0 -0.3 0 }\n"
        "material { <0.5 0.5 0.5> <1 1 1> <0.1 0.5 0.8 10> 0.5 <1.2 1> }\n";
    const double c[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                            {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
    auto corner = [&](int i) {
        return "<" + std::to_string(c[i][0]) + ", " + std::to_string(c[i][1]) + ", " + std::to_string(c[i][2]) + ">";
    };
    for (const auto& f : faces) {
        box += "triangle { " + corner(f[0]) + ", " + corner(f[1]) + ", " + corner(f[2]) + " }\n";
        box += "triangle { " + corner(f[0]) + ", " + corner(f[2]) + ", " + corner(f[3]) + " }\n";
    }
    writeFile(path("scene.scn"), box);
    size_ = "200";
    startWatching(size_ + " scene.scn out.ppm");
    ASSERT_TRUE(glimmer_->awaitLine("[raytracing]"));
    saveByRename("scene.scn", smallScene());
    // The new render of the small scene follows, and the box's (which
    // would take minutes) never completed: the small scene's is the only one.
    expectFollows("the small scene after the box");
    EXPECT_EQ(renders(), 1) << glimmer_->output();
    EXPECT_NE(glimmer_->errors().find("render stopped; rendering again"), std::string::npos);
}

// Saves are seen however the way to the files changes: a folder removed and
// made again, a folder swapped in by two renames, a folder that did not
// exist when watching began, a link in the middle of a chain retargeted.
TEST_F(WatchTest, FoldersAndLinksOnTheWay) {
    runCommand("cd " + dir_ + " && mkdir -p one two && ln -s one chosen && ln -s chosen room");
    scene_ = "room/scene.scn";
    writeFile(path("one/scene.scn"), smallScene() + "include { parts/later.inc }\n");
    writeFile(path("two/scene.scn"), withSphereColour("0.1 0.8 0.1") + "include { parts/later.inc }\n");
    startWatching(size_ + " " + scene_ + " out.ppm");
    expectFollows("the first render, its include missing");

    runCommand("mkdir " + path("one/parts"));
    writeFile(path("one/parts/later.inc"), "sphere { <1.5, 0.5, 0>, 0.5 }\n");
    expectFollows("the include's folder made, then the include");

    // The middle link of room → chosen → one now leads to two.
    ASSERT_EQ(runCommand("cd " + dir_ + " && ln -s two chosen.new && mv -T chosen.new chosen").status, 0);
    expectFollows("a link on the way retargeted");
    writeFile(path("two/scene.scn"), withSphereColour("0.9 0.9 0.1"));
    expectFollows("a save in the folder the link leads to now");

    runCommand("rm -r " + path("two") + " && mkdir " + path("two"));
    writeFile(path("two/scene.scn"), withSphereColour("0.2 0.2 0.9"));
    expectFollows("the folder removed and made again");

    runCommand("mkdir " + path("next"));
    writeFile(path("next/scene.scn"), withSphereColour("0.5 0.5 0.5"));
    runCommand("cd " + dir_ + " && mv two old && mv next two");
    expectFollows("a folder swapped in by two renames");
    writeFile(path("two/scene.scn"), withSphereColour("0.9 0.4 0.1"));
    expectFollows("a save in the swapped-in folder");
}

// When the system refuses watches or instances (a limit of none, in a user
// namespace of the test's own), glimmer says so once and checks the files'
// status instead: saves still count.
TEST_F(WatchTest, FallsBackToCheckingTheFilesWhenWatchesAreRefused) {
    if (runCommand("unshare -Ur sh -c 'echo 0 >/proc/sys/user/max_inotify_watches' 2>&1").status != 0) {
        GTEST_SKIP() << "cannot make a user namespace here";
    }
    const std::pair<std::string, std::string> limits[] = {
        {"max_inotify_watches", "the system allows no more inotify watches"},
        {"max_inotify_instances", "the system allows no more inotify instances"}};
    for (const auto& [limit, why] : limits) {
        SCOPED_TRACE(limit);
        writeFile(path("scene.scn"), smallScene());
        glimmer_ = std::make_unique<BackgroundGlimmer>(dir_);
        ASSERT_TRUE(glimmer_->start(
            "--watch " + size_ + " scene.scn out.ppm",
            "env -u DISPLAY unshare -Ur sh -c 'echo 0 >/proc/sys/user/" + limit + " && exec \"$0\" \"$@\"'"));
        expectFollows("the first render");
        const std::string notice = "glimmer: cannot watch files (" + why + "); checking them every 0.5 s instead\n";
        saveByRename("scene.scn", withSphereColour("0.1 0.8 0.1"));
        expectFollows("a save by rename");
        writeFile(path("scene.scn"), withSphereColour("0.9 0.9 0.1"));
        expectFollows("a save in place");
        EXPECT_EQ(occurrences(glimmer_->errors(), notice), 1) << glimmer_->errors();
        glimmer_->signal("INT");
        EXPECT_EQ(glimmer_->awaitStatus(), 130);
    }
}

// A scene that reads the image it writes (here as a texture) is warned
// about and renders once per save: its own write of the image is no save.
TEST_F(WatchTest, ASceneThatReadsItsOwnImage) {
    const std::string textured = "texture { out.png }\ntextured_sphere { <1.5, 0.6, 0>, 0.6 }\n";
    writeFile(path("scene.scn"), smallScene() + textured);
    startWatching(size_ + " scene.scn out.png");
    ASSERT_TRUE(glimmer_->awaitLine("[exiting thread]"));
    EXPECT_NE(glimmer_->errors().find("scene.scn: warning: it reads out.png, the image this render writes (as a "
                                      "texture or an include): each picture shows the one before it"),
              std::string::npos)
        << glimmer_->errors();
    const std::string colours[] = {"0.1 0.8 0.1", "0.9 0.9 0.1", "0.2 0.2 0.9"};
    for (int i = 0; i < 3; ++i) {
        const std::string before = readFile(path("out.png"));
        writeFile(path("scene.scn"), withSphereColour(colours[i]) + textured);
        ASSERT_TRUE(glimmer_->awaitLine("[exiting thread]", 30, i + 2));
        ASSERT_TRUE(waitUntil([&] { return readFile(path("out.png")) != before; }, 30));
    }
    // A last save whose render is awaited: had the renders' own writes
    // counted as saves, they would have run on and on before it.
    writeFile(path("scene.scn"), smallScene() + textured);
    ASSERT_TRUE(glimmer_->awaitLine("[exiting thread]", 30, 5));
    EXPECT_EQ(renders(), 5) << glimmer_->output();
}

// The scene is opened as every other input: a pipe in its place is refused
// at once (it would wait for a writer for good), in batch mode and under
// --watch, where a regular file put back renders again.
TEST_F(WatchTest, APipeInTheScenesPlace) {
    ASSERT_EQ(runCommand("mkfifo " + path("pipe.scn")).status, 0);
    // (A glimmer that waited would be stopped by timeout, with status 124.)
    const CommandResult batch = runCommand("cd " + dir_ + " && env -u DISPLAY timeout 30 " + glimmerPath() +
                                           " 8 pipe.scn out.ppm 2>stderr.txt");
    EXPECT_EQ(batch.status, 1);
    EXPECT_NE(batch.output.find("[reading data]\nerror opening file pipe.scn\n"), std::string::npos);
    EXPECT_NE(readFile(path("stderr.txt")).find("pipe.scn: cannot open: a pipe, not a regular file"),
              std::string::npos);

    writeFile(path("scene.scn"), smallScene());
    startWatching(size_ + " scene.scn out.ppm");
    expectFollows("the first render");
    std::remove(path("scene.scn").c_str());
    ASSERT_EQ(runCommand("mkfifo " + path("scene.scn")).status, 0);
    const std::string waiting = "scene.scn: the scene is a pipe, not a regular file; waiting for a regular file";
    EXPECT_TRUE(waitUntil([&] { return glimmer_->errors().find(waiting) != std::string::npos; }, 30));
    saveByRename("scene.scn", withSphereColour("0.1 0.8 0.1"));
    expectFollows("a regular file back");
    EXPECT_EQ(occurrences(glimmer_->errors(), waiting), 1);
}

// An included file renders the same bytes as its statements written in its
// place; a file that cannot be included is named with the chain, the rest
// is read, and the status is 1.
TEST(Include, ReadsAsIfTheStatementsStoodInItsPlace) {
    const std::string dir = makeTempDir();
    runCommand("mkdir -p " + dir + "/parts");
    const std::string scene = smallScene();
    const size_t split = scene.find("material");
    writeFile(dir + "/whole.scn", "translate { 0 0.5 0 }\n" + scene);
    writeFile(dir + "/parts/camera.inc", scene.substr(0, split));
    writeFile(dir + "/parts/both.inc", "include { camera.inc }\n" + scene.substr(split));
    writeFile(dir + "/split.scn", "translate { 0 0.5 0 }\ninclude { parts/both.inc }\n");
    auto render = [&](const std::string& name, const std::string& image) {
        return runCommand("cd " + dir + " && env -u DISPLAY " + glimmerPath() + " 32 " + name + " " + image +
                          " 2>stderr.txt");
    };
    const CommandResult whole = render("whole.scn", "whole.ppm");
    const CommandResult split_ = render("split.scn", "split.ppm");
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(split_.status, 0);
    EXPECT_EQ(readFile(dir + "/whole.ppm"), readFile(dir + "/split.ppm"));

    writeFile(dir + "/parts/loop.inc", "include { ../bad.scn }\n");
    ASSERT_EQ(runCommand("mkfifo " + dir + "/parts/pipe.inc").status, 0);
    writeFile(dir + "/bad.scn",
              "include { parts/loop.inc }\ninclude { parts/pipe.inc }\ninclude { nothing.inc }\n" + scene);
    const CommandResult bad = render("bad.scn", "bad.ppm");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.output.find("Read 3 objects; 2 lights"), std::string::npos);
    const std::string errors = readFile(dir + "/stderr.txt");
    EXPECT_NE(errors.find("parts/loop.inc:1: include 'parts/../bad.scn': it is already being read, a cycle (bad.scn "
                          "includes parts/loop.inc includes parts/../bad.scn)"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("bad.scn:2: include 'parts/pipe.inc': a pipe, not a regular file"), std::string::npos);
    EXPECT_NE(errors.find("bad.scn:3: include 'nothing.inc': No such file or directory"), std::string::npos);
}

// The scene and the files it includes share one budget of bytes held at
// once: includes nested in one another add up, one after another do not,
// and a file known to be too large is refused before it is read. The files
// are sparse: a statement, then a comment of 100 MiB of nothing.
TEST(Include, OneBudgetForTheSceneAndItsIncludes) {
    const std::string dir = makeTempDir();
    auto large = [&](const std::string& name, const std::string& text, const std::string& size) {
        writeFile(dir + "/" + name, text + "#");
        ASSERT_EQ(runCommand("truncate -s " + size + " " + dir + "/" + name).status, 0);
    };
    large("a.inc", "include { b.inc }\n", "100M");
    large("b.inc", "include { c.inc }\n", "100M");
    large("c.inc", "sphere { <1.5, 0.5, 0>, 0.5 }\n", "100M");
    large("d.inc", "include { e.inc }\n", "100M");
    large("e.inc", "sphere { <-1.5, 0.5, 0>, 0.5 }\n", "4G");
    writeFile(dir + "/scene.scn", smallScene() + "include { a.inc }\ninclude { d.inc }\ninclude { b.inc }\n");
    const CommandResult r =
        runCommand("cd " + dir + " && env -u DISPLAY " + glimmerPath() + " 8 scene.scn out.ppm 2>stderr.txt");
    EXPECT_EQ(r.status, 1);
    // The sphere and two triangles, and c.inc's sphere through b.inc alone.
    EXPECT_NE(r.output.find("Read 4 objects; 2 lights"), std::string::npos) << r.output;
    const std::string errors = readFile(dir + "/stderr.txt");
    const std::string budget =
        " of the 256 MiB the scene and its includes may hold at once; its statements are not read";
    EXPECT_NE(errors.find("b.inc:1: include 'c.inc': larger than what is left (56.0 MiB)" + budget), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("d.inc:1: include 'e.inc': larger than what is left (156.0 MiB)" + budget), std::string::npos)
        << errors;
    EXPECT_EQ(occurrences(errors, "larger than what is left"), 2) << errors;
}

}  // namespace
