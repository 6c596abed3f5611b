// glimmer without a display: it renders in batch mode and its exit status
// says whether the scene was read and the image written.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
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
        return runCommand("cd " + dir_ + " && " + env + " " + glimmerPath() + " " + args + " 2>" + dir_ +
                          "/stderr.txt");
    }
    std::string dir_;
};

// Standard error without the warning about rays through triangles' shared
// edges (the small scene's floor has a diagonal).
std::string withoutSeamWarning(const std::string& errors) {
    std::string kept;
    for (const std::string& line : splitLines(errors)) {
        if (line.find("passed through a point on an edge between triangles") == std::string::npos) kept += line + "\n";
    }
    return kept;
}

const std::string doneLines =
    "[printing time status]\n"
    " Completed everything including I/O in # seconds.\n"
    " Completed rendering in # seconds\n"
    "[exiting thread]\n";

TEST_F(BatchTest, RendersAndReportsInOrder) {
    const CommandResult r = run("64 scene.scn out.ppm");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(maskTimings(r.output),
              "Raytracing from file scene.scn into out.ppm at [64x64]\n"
              "[reading data]\n"
              "Read 3 objects; 2 lights\n"
              "[raytracing]\n"
              "[writing output]\n" +
                  doneLines);
    const size_t at = r.output.find(" including I/O in ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(r.output[at + 18])));
    Image image;
    ASSERT_TRUE(parsePlainPPM(readFile(dir_ + "/out.ppm"), image));
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 64);
    // Not a progress line in sight: standard error is no terminal here
    // (the floor's diagonal is a seam some rays pass through: said once).
    EXPECT_EQ(withoutSeamWarning(readFile(dir_ + "/stderr.txt")), "");
}

// Whatever either program writes to standard output is checked: when it
// cannot be written (a full device, a pipe whose reader has gone), the
// program says so on standard error and ends with status 1.
TEST_F(BatchTest, EveryWriteToStandardOutputIsChecked) {
    // A model whose statements (about 200 KB) overflow a pipe's buffer.
    std::string obj;
    for (int i = 0; i < 1000; ++i) {
        obj += "v " + std::to_string(i) + " 0 0\nv " + std::to_string(i) + " 1 0\nv " + std::to_string(i) + " 0 1\n";
    }
    for (int i = 0; i < 1000; ++i) {
        obj +=
            "f " + std::to_string(3 * i + 1) + " " + std::to_string(3 * i + 2) + " " + std::to_string(3 * i + 3) + "\n";
    }
    writeFile(dir_ + "/model.obj", obj);
    const std::string glimmer = "env -u DISPLAY " + glimmerPath();
    const std::string glimkit = glimkitPath();
    const std::string camera = " camera --eye 0,0,-5 --look-at 0,0,0";
    struct Case {
        std::string command;
        std::string said;  // on standard error
    };
    const Case cases[] = {
        {glimmer + " --help >/dev/full", "glimmer: standard output: No space left on device"},
        {glimmer + " --version >/dev/full", "glimmer: standard output: No space left on device"},
        {glimmer + " 16 scene.scn out.ppm >/dev/full", "glimmer: standard output: No space left on device"},
        {glimkit + " --help >/dev/full", "glimkit: standard output: No space left on device"},
        {glimkit + camera + " >/dev/full", "glimkit: standard output: No space left on device"},
        {glimkit + " mesh model.obj >/dev/full", "glimkit: standard output: No space left on device"},
        {"bash -c '" + glimkit + " mesh model.obj 2>stderr.txt | head -c 0; exit ${PIPESTATUS[0]}'",
         "glimkit: standard output: Broken pipe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const CommandResult r = runCommand("cd " + dir_ + " && " + c.command + " 2>stderr.txt");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(readFile(dir_ + "/stderr.txt").find(c.said), std::string::npos) << readFile(dir_ + "/stderr.txt");
    }
    // The render itself went on: its image is written.
    EXPECT_FALSE(readFile(dir_ + "/out.ppm").empty());
}

// The image on standard output ("-", /dev/stdout, into a file or a pipe,
// with --format) is the image alone, the same as written to a file; the
// console lines go to standard error.
TEST_F(BatchTest, TheImageOnStandardOutput) {
    if (!haveProgram("convert") || !haveProgram("compare")) GTEST_SKIP() << "ImageMagick is needed";
    const std::string glimmer = "env -u DISPLAY " + glimmerPath();
    ASSERT_EQ(run("24 scene.scn direct.ppm").status, 0);
    ASSERT_EQ(run("24 scene.scn direct.png").status, 0);
    struct Case {
        std::string command;
        std::string file;  // what it leaves
        std::string twin;  // the direct file it must equal: bytes, or pixels for a conversion
        bool converted;
    };
    const Case cases[] = {
        {glimmer + " 24 scene.scn - 2>stderr.txt >a.ppm", "a.ppm", "direct.ppm", false},
        {glimmer + " 24 scene.scn /dev/stdout 2>stderr.txt >b.ppm", "b.ppm", "direct.ppm", false},
        {glimmer + " 24 scene.scn - 2>stderr.txt | cat >c.ppm", "c.ppm", "direct.ppm", false},
        {glimmer + " --format png 24 scene.scn - 2>stderr.txt >d.png", "d.png", "direct.png", false},
        {glimmer + " 24 scene.scn - 2>stderr.txt | convert ppm:- e.png", "e.png", "direct.png", true},
        {glimmer + " --format png 24 scene.scn /dev/stdout 2>stderr.txt | convert png:- f.png", "f.png", "direct.png",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const CommandResult r = runCommand("cd " + dir_ + " && " + c.command);
        EXPECT_EQ(r.status, 0);
        const std::string errors = readFile(dir_ + "/stderr.txt");
        EXPECT_NE(errors.find("[writing output]"), std::string::npos) << errors;
        if (c.converted) {
            const CommandResult same =
                runCommand("cd " + dir_ + " && compare -metric AE " + c.file + " " + c.twin + " null: 2>&1");
            EXPECT_EQ(same.output, "0") << "pixels that differ";
        } else {
            EXPECT_EQ(readFile(dir_ + "/" + c.file), readFile(dir_ + "/" + c.twin));
        }
    }
    // A pipe whose reader has gone is a failed write.
    const CommandResult closed = runCommand("cd " + dir_ + " && bash -c '" + glimmer +
                                            " 200 scene.scn - 2>stderr.txt | head -c 0; exit ${PIPESTATUS[0]}'");
    EXPECT_EQ(closed.status, 1);
    EXPECT_NE(readFile(dir_ + "/stderr.txt").find("Broken pipe"), std::string::npos) << readFile(dir_ + "/stderr.txt");
}

// An image that cannot be created is refused before the scene is read,
// whatever the picture's size: the defined line alone on standard output.
TEST_F(BatchTest, AnImageThatCannotBeCreatedIsRefusedFirst) {
    const CommandResult r = run("8000x8000 scene.scn nowhere/o.png");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "error opening file nowhere/o.png\n");
    EXPECT_NE(readFile(dir_ + "/stderr.txt").find("nowhere/o.png: cannot create a file in"), std::string::npos)
        << readFile(dir_ + "/stderr.txt");
}

// --strict: a warning makes the status 1 (the image is still written); a
// clean scene stays 0, and without it the warning alone changes nothing.
TEST_F(BatchTest, StrictTurnsWarningsIntoStatusOne) {
    writeFile(dir_ + "/dark.scn",
              "eye { 0 0 -4 }\nimage { <-1 1 -2> <1 1 -2> <1 -1 -2> <-1 -1 -2> }\n"
              "material { <1 0 0> <1 1 1> <0.2 0.7 0.3 10> 0 <1 1> }\nsphere { <0, 0, 0>, 1 }\n");
    struct Case {
        const char* args;
        int status;
        const char* said;  // on standard error, or "" for nothing of --strict's
    };
    const Case cases[] = {
        {"--strict 16 dark.scn a.ppm", 1, "glimmer: --strict: 1 diagnostic or warning, so the status is 1"},
        {"16 dark.scn b.ppm", 0, ""},
        {"--strict --closed-edges 16 scene.scn c.ppm", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CommandResult r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        const std::string errors = readFile(dir_ + "/stderr.txt");
        const std::string said = *c.said != '\0' ? c.said : "--strict";
        EXPECT_EQ(errors.find(said) != std::string::npos, *c.said != '\0') << errors;
        const std::string image = std::string(c.args).substr(std::string(c.args).rfind(' ') + 1);
        EXPECT_FALSE(readFile(dir_ + "/" + image).empty());
    }
}

// A floor of two quads split at x = 0 under a centred camera: by definition
// the rays through the shared edge hit neither triangle, and the middle
// column shows a dark seam, with a warning naming --closed-edges; with it,
// no seam and no warning.
TEST_F(BatchTest, ClosedEdgesLeaveNoSeam) {
    writeFile(dir_ + "/floor.scn",
              "eye { 0 2 -6 }\nimage { <-1 2.5 -4> <1 2.5 -4> <1 0.5 -4> <-1 0.5 -4> }\n"
              "light_position { 0 6 -2 }\nmaterial { <1 1 1> <1 1 1> <0.3 0.7 0 1> 0 <1 1> }\n"
              "triangle { <-5, 0, 0>, <-5, 0, 10>, <0, 0, 10> }\ntriangle { <-5, 0, 0>, <0, 0, 10>, <0, 0, 0> }\n"
              "triangle { <0, 0, 0>, <0, 0, 10>, <5, 0, 10> }\ntriangle { <0, 0, 0>, <5, 0, 10>, <5, 0, 0> }\n");
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "--closed-edges" : "the defined edges");
        ASSERT_EQ(run(std::string(closed ? "--closed-edges " : "") + "300 floor.scn floor.ppm").status, 0);
        Image image;
        ASSERT_TRUE(parsePlainPPM(readFile(dir_ + "/floor.ppm"), image));
        auto red = [&](int x, int y) {
            return static_cast<unsigned char>(image.rgb[3 * (static_cast<size_t>(y) * image.width + x)]);
        };
        int seam = 0;
        for (int y = 0; y < image.height; ++y) seam += red(150, y) + 30 < red(149, y) ? 1 : 0;
        const std::string errors = readFile(dir_ + "/stderr.txt");
        if (closed) {
            EXPECT_EQ(seam, 0);
            EXPECT_EQ(errors.find("--closed-edges"), std::string::npos) << errors;
        } else {
            EXPECT_GT(seam, 40);
            EXPECT_NE(errors.find("rays from the camera passed through a point on an edge between triangles that "
                                  "neither triangle takes"),
                      std::string::npos)
                << errors;
        }
    }
}

// options { … } asks for what the command line's switches ask for, byte for
// byte; an unknown word is said with the nearest one.
TEST_F(BatchTest, AScenesOptionsAreItsSwitches) {
    const std::string floor = readFile(sourcePath("examples/scenes/floor.scn"));
    writeFile(dir_ + "/floor.scn", floor);
    writeFile(dir_ + "/asked.scn", "options { closed_edges smooth bounded_shadows }\n" + floor);
    writeFile(dir_ + "/included.scn", "include { opts.inc }\n" + floor);
    writeFile(dir_ + "/opts.inc", "options { closed_edges }\n");
    ASSERT_EQ(run("--closed-edges --smooth --bounded-shadows 48 floor.scn flag.ppm").status, 0);
    ASSERT_EQ(run("48 asked.scn asked.ppm").status, 0);
    EXPECT_EQ(readFile(dir_ + "/stderr.txt"), "");
    ASSERT_EQ(run("48 included.scn included.ppm").status, 0);
    ASSERT_EQ(run("--closed-edges 48 floor.scn closed.ppm").status, 0);
    EXPECT_EQ(readFile(dir_ + "/asked.ppm"), readFile(dir_ + "/flag.ppm"));
    EXPECT_EQ(readFile(dir_ + "/included.ppm"), readFile(dir_ + "/closed.ppm"));
    writeFile(dir_ + "/typo.scn", "options { closed_edge }\n" + floor);
    EXPECT_EQ(run("48 typo.scn typo.ppm").status, 0);
    EXPECT_NE(readFile(dir_ + "/stderr.txt")
                  .find("typo.scn:1: options: unknown word 'closed_edge'; did you mean 'closed_edges'? (the words are "
                        "smooth, bounded_shadows, closed_edges)"),
              std::string::npos)
        << readFile(dir_ + "/stderr.txt");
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
    const std::string usage = "usage: glimmer [resolution] <datafile> <imagefile>\n";
    const std::string accepted =
        "' refused: it must be a whole number N (an N x N picture) or WxH, each from 2 to 16384, "
        "as 300 or 640x360\n";
    const Case cases[] = {
        {"", 2, usage},
        {"scene.scn", 2, usage},
        {"1 2 3 4", 2, usage},
        {"--version", 0,
         "glimmer (Glintbox) " GLINTBOX_VERSION
         "\nCopyright (c) the Glintbox authors. MIT licence: you may use, copy, change and share it freely.\n"},
        {"16385 scene.scn out.ppm", 2, "resolution '16385" + accepted},
        {"big scene.scn out.ppm", 2, "resolution 'big" + accepted},
        {"\"$(printf '\\033]0;owned\\007')\" scene.scn out.ppm", 2, "resolution '\\x1b]0;owned\\x07" + accepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CommandResult r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.output, c.output);
    }
    // The usage line stays as it always was; the options go to standard error.
    run("scene.scn");
    EXPECT_NE(readFile(dir_ + "/stderr.txt").find("options: [--smooth] [--watch]"), std::string::npos);
    const CommandResult help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind(
                  "usage: glimmer [--smooth] [--watch] [--bounded-shadows] [--closed-edges] [--quality N] [--format F] "
                  "[--strict] [--stats] [--rows A-B] [--] "
                  "[resolution] <datafile> <imagefile>\n",
                  0),
              0u);
}

// Options where a Unix tool takes them: anywhere before "--", values after
// "=" or as the next word; an unknown one is refused, naming the nearest.
TEST_F(BatchTest, OptionsAnywhere) {
    struct Case {
        std::string args;
        int status;
        std::string outputPart;
        std::string image;  // written when the status is 0
    };
    const Case cases[] = {
        {"8 scene.scn a.ppm --smooth", 0, "at [8x8]", "a.ppm"},
        {"--bounded-shadows 8 scene.scn --stats b.ppm", 0, "at [8x8]", "b.ppm"},
        {"--quality=70 8 scene.scn c.jpg", 0, "into c.jpg", "c.jpg"},
        {"8 -- scene.scn --smooth", 0, "into --smooth at", "--smooth"},
        {"--wacth scene.scn out.ppm", 2, "unknown option '--wacth'; did you mean '--watch'?", ""},
        {"scene.scn out.ppm --smooth=1", 2, "option '--smooth' takes no value", ""},
        {"scene.scn out.ppm --quality", 2, "option '--quality' needs a value", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CommandResult r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.output.find(c.outputPart), std::string::npos) << r.output;
        if (!c.image.empty()) {
            EXPECT_TRUE(runCommand("test -s " + dir_ + "/./" + c.image).status == 0);
        }
    }
}

// A name ending in .jpg or .jpeg (any case) gets a JPEG close to the PPM's
// samples, as a real decoder reads it back; a second render replaces the
// first; a lower quality makes a smaller file. Other image names are
// written as PPM with a warning.
TEST_F(BatchTest, JpegByNameAndOtherNamesWarned) {
    if (!haveProgram("jpegtopnm") || !haveProgram("pnmtoplainpnm")) GTEST_SKIP() << "netpbm is needed";
    ASSERT_EQ(run("61 scene.scn out.ppm").status, 0);
    Image ppm;
    ASSERT_TRUE(parsePlainPPM(readFile(dir_ + "/out.ppm"), ppm));
    for (const char* name : {"out.jpg", "OUT.JPEG", "out.jpg"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(run(std::string("61 scene.scn ") + name).status, 0);
        EXPECT_EQ(runCommand("head -c 3 " + dir_ + "/" + name + " | od -An -tx1").output, " ff d8 ff\n");
        Image jpeg;
        ASSERT_TRUE(
            parsePlainPPM(runCommand("jpegtopnm " + dir_ + "/" + name + " 2>/dev/null | pnmtoplainpnm").output, jpeg));
        ASSERT_EQ(jpeg.rgb.size(), ppm.rgb.size());
        double total = 0;
        for (size_t i = 0; i < ppm.rgb.size(); ++i) {
            total += std::abs(static_cast<unsigned char>(jpeg.rgb[i]) - static_cast<unsigned char>(ppm.rgb[i]));
        }
        EXPECT_LT(total / static_cast<double>(ppm.rgb.size()), 3.0);
    }
    ASSERT_EQ(run("--quality 10 61 scene.scn low.jpg").status, 0);
    EXPECT_LT(readFile(dir_ + "/low.jpg").size(), readFile(dir_ + "/out.jpg").size());
    for (const char* name : {"out.tif", "out.bmp", "out.webp"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(run(std::string("8 scene.scn ") + name).status, 0);
        Image image;
        EXPECT_TRUE(parsePlainPPM(readFile(dir_ + "/" + name), image));
        EXPECT_NE(readFile(dir_ + "/stderr.txt")
                      .find(std::string(name) + ": warning: ." + (name + 4) +
                            " pictures are not written: the image is a plain PPM"),
                  std::string::npos)
            << readFile(dir_ + "/stderr.txt");
    }
    run("8 scene.scn out.png --quality 50");
    EXPECT_NE(readFile(dir_ + "/stderr.txt").find("--quality ignored: out.png is not a JPEG picture"),
              std::string::npos);
}

// --stats: one line of plain figures on standard error; standard output
// keeps exactly the lines it always had.
TEST_F(BatchTest, StatsForLogs) {
    const CommandResult plain = run("16 scene.scn plain.ppm");
    const CommandResult r = run("--stats 16 scene.scn out.ppm");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(maskTimings(r.output.substr(r.output.find('\n'))),
              maskTimings(plain.output.substr(plain.output.find('\n'))));
    const std::string errors = readFile(dir_ + "/stderr.txt");
    const size_t at = errors.find("glimmer stats: ");
    ASSERT_NE(at, std::string::npos) << errors;
    const std::string line = errors.substr(at, errors.find('\n', at) - at);
    for (const char* field :
         {"read_ms=", "prepare_ms=", "render_ms=", "write_ms=", "rays=", "rays_per_second=", "peak_memory_bytes="}) {
        const size_t f = line.find(std::string(" ") + field);
        ASSERT_NE(f, std::string::npos) << field << " in " << line;
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(line[f + 1 + std::strlen(field)]))) << line;
    }
    // 16 × 16 primary rays at least.
    EXPECT_GE(std::stoll(line.substr(line.find(" rays=") + 6)), 256);
}

// Which image targets are refused before anything is rendered, and which
// are written. A refused target keeps its bytes.
TEST_F(BatchTest, ImageTargetsThatMustNotBeOverwritten) {
    runCommand("cd " + dir_ +
               " && ln -s scene.scn link.scn && ln scene.scn hard.scn && printf 'P3\\n1 1\\n255\\n0 0 0\\n' "
               ">earlier.ppm && printf '\\211PNG\\r\\n\\032\\nrest' >earlier.png && : >empty.ppm && echo notes "
               ">notes.txt && printf 'BM6\\000\\000\\000' >old.bmp");
    struct Case {
        const char* name;
        std::string args;
        int status;
        std::string refusal;  // the whole standard output when refused
        std::string file;     // the file that must keep its bytes, when refused
    };
    const Case cases[] = {
        {"the scene itself", "8 scene.scn scene.scn", 2, "image file refused: it is the scene file itself: scene.scn\n",
         "scene.scn"},
        {"a link to the scene", "8 scene.scn link.scn", 2,
         "image file refused: it is the scene file itself: link.scn\n", "scene.scn"},
        {"a hard link to the scene", "8 scene.scn hard.scn", 2,
         "image file refused: it is the scene file itself: hard.scn\n", "scene.scn"},
        {"the scene name forgotten", "150 scene.scn", 2,
         "image file refused: it exists and is not an image, so it is not overwritten: scene.scn\n", "scene.scn"},
        {"a text file", "8 scene.scn notes.txt", 2,
         "image file refused: it exists and is not an image, so it is not overwritten: notes.txt\n", "notes.txt"},
        {"a bitmap", "8 scene.scn old.bmp", 2,
         "image file refused: it is a picture glimmer does not write (it writes PPM, PNG, JPEG), so it is not "
         "overwritten: old.bmp\n",
         "old.bmp"},
        {"an earlier image", "8 scene.scn earlier.ppm", 0, "", ""},
        {"an earlier PNG", "8 scene.scn earlier.png", 0, "", ""},
        {"an empty file", "8 scene.scn empty.ppm", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = c.file.empty() ? "" : readFile(dir_ + "/" + c.file);
        const CommandResult r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        if (c.status == 2) {
            EXPECT_EQ(r.output, c.refusal);
            EXPECT_EQ(readFile(dir_ + "/" + c.file), before);
        } else {
            // The new image replaced the old one (a PNG for the .png name).
            const std::string target = c.args.substr(c.args.rfind(' ') + 1);
            const std::string written = readFile(dir_ + "/" + target);
            Image image;
            EXPECT_TRUE(target.ends_with(".png") ? written.size() > 16 && written.compare(1, 3, "PNG") == 0
                                                 : parsePlainPPM(written, image))
                << target;
        }
    }
    // Standard output as the image: the image alone goes through the pipe.
    const CommandResult toStdout =
        runCommand("cd " + dir_ + " && env -u DISPLAY " + glimmerPath() + " 8 scene.scn /dev/stdout 2>/dev/null");
    EXPECT_EQ(toStdout.status, 0);
    EXPECT_EQ(toStdout.output.rfind("P3\n# CREATOR: Tobrin's raytracing program\n8 8\n255\n", 0), 0u);
}

// A name ending in .png (any case) gets a PNG holding exactly the samples
// the PPM holds, as a real decoder reads them back; a bad path fails as the
// PPM writer does.
TEST_F(BatchTest, PngByName) {
    if (!haveProgram("pngtopnm") || !haveProgram("pnmtoplainpnm")) GTEST_SKIP() << "netpbm is needed";
    ASSERT_EQ(run("61 scene.scn out.ppm").status, 0);
    for (const char* name : {"out.png", "OUT.PNG"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(run(std::string("61 scene.scn ") + name).status, 0);
        EXPECT_EQ(runCommand("head -c 8 " + dir_ + "/" + name + " | od -An -tx1").output, " 89 50 4e 47 0d 0a 1a 0a\n");
        Image png, ppm;
        ASSERT_TRUE(parsePlainPPM(runCommand("pngtopnm " + dir_ + "/" + name + " | pnmtoplainpnm").output, png));
        ASSERT_TRUE(parsePlainPPM(readFile(dir_ + "/out.ppm"), ppm));
        EXPECT_EQ(png.width, 61);
        EXPECT_EQ(png.rgb, ppm.rgb);
    }
    const CommandResult bad = run("8 scene.scn /no/such/dir/out.png");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.output, "error opening file /no/such/dir/out.png\n");
    EXPECT_NE(readFile(dir_ + "/stderr.txt").find("/no/such/dir/out.png: cannot create a file in /no/such/dir"),
              std::string::npos);
}

// A closed room with its lights inside: without --bounded-shadows the
// ceiling behind each light shadows the room, as ever, and glimmer says why
// and what to do; with it the room is lit.
TEST_F(BatchTest, ALightInsideAClosedRoom) {
    const std::string room = sourcePath("examples/scenes/room.scn");
    auto brightness = [&](const std::string& file) {
        Image image;
        EXPECT_TRUE(parsePlainPPM(readFile(dir_ + "/" + file), image));
        double sum = 0;
        for (const char c : image.rgb) sum += static_cast<unsigned char>(c);
        return sum / static_cast<double>(image.rgb.size());
    };
    const std::string warning =
        "room.scn: warning: 98% of the shadow rays from what the camera sees were stopped only by objects beyond "
        "their light";
    EXPECT_EQ(run("48 " + room + " dark.ppm").status, 0);
    const std::string errors = readFile(dir_ + "/stderr.txt");
    EXPECT_EQ(occurrences(errors, warning), 1) << errors;
    EXPECT_NE(errors.find("glimmer --bounded-shadows counts only what stands between a point and its light"),
              std::string::npos);
    EXPECT_EQ(run("--bounded-shadows 48 " + room + " lit.ppm").status, 0);
    EXPECT_EQ(readFile(dir_ + "/stderr.txt"), "");
    EXPECT_GT(brightness("lit.ppm"), 3 * brightness("dark.ppm"));
    // A scene whose shadows fall as they should says nothing, and renders
    // the same either way.
    EXPECT_EQ(run("48 scene.scn plain.ppm").status, 0);
    EXPECT_EQ(run("--bounded-shadows 48 scene.scn bounded.ppm").status, 0);
    EXPECT_EQ(withoutSeamWarning(readFile(dir_ + "/stderr.txt")), "");
    EXPECT_EQ(readFile(dir_ + "/plain.ppm"), readFile(dir_ + "/bounded.ppm"));
}

// A picture size of other proportions than the image rectangle's is said to
// stretch the picture, once.
TEST_F(BatchTest, StretchedPictures) {
    const std::string glass = sourcePath("examples/scenes/glass.scn");
    EXPECT_EQ(run("64x36 " + glass + " wide.ppm").status, 0);
    EXPECT_EQ(occurrences(readFile(dir_ + "/stderr.txt"),
                          "glass.scn:7: warning: image: the picture is 64x36 (1.78:1) but the image rectangle is "
                          "1:1, so the picture will look stretched; give the rectangle the picture's proportions "
                          "(glimkit camera --aspect 64:36 prints one), or render at a size of the rectangle's "
                          "proportions\n"),
              1)
        << readFile(dir_ + "/stderr.txt");
    for (const char* size : {"30", "40x40", "201x200"}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(run(std::string(size) + " " + glass + " square.ppm").status, 0);
        EXPECT_EQ(readFile(dir_ + "/stderr.txt"), "");
    }
}

// Pictures past 900 a side get a buffer of their own: a 1920 × 1080 render
// writes a PNG of that size.
TEST_F(BatchTest, LargePictures) {
    if (!haveProgram("pngtopnm")) GTEST_SKIP() << "netpbm is needed";
    writeFile(dir_ + "/plain.scn", "eye { 0 0 -1 }\nimage { <-1.6 0.9 0> <1.6 0.9 0> <1.6 -0.9 0> <-1.6 -0.9 0> }\n");
    const CommandResult r = run("1920x1080 plain.scn wide.png");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("into wide.png at [1920x1080]"), std::string::npos);
    EXPECT_EQ(runCommand("pngtopnm " + dir_ + "/wide.png | head -2 | tail -1").output, "1920 1080\n");
}

// A picture rendered in bands of rows, stacked by ImageMagick, is the whole
// picture, pixel for pixel: the anti-aliased edges across the bands' borders
// too. A band is rendered without a window, whatever the display.
TEST_F(BatchTest, BandsOfRowsStackIntoTheWholePicture) {
    if (!haveProgram("convert") || !haveProgram("pngtopnm")) GTEST_SKIP() << "ImageMagick and netpbm are needed";
    ASSERT_EQ(run("96x72 scene.scn whole.png").status, 0);
    const CommandResult top = run("--rows 0-30 96x72 scene.scn top.png", "env DISPLAY=:999");
    EXPECT_EQ(top.status, 0) << top.output;
    EXPECT_NE(top.output.find("into top.png at [96x72]"), std::string::npos) << top.output;
    ASSERT_EQ(run("--rows=31-31 96x72 scene.scn middle.png").status, 0);
    ASSERT_EQ(run("96x72 --rows 32-71 scene.scn bottom.png").status, 0);
    EXPECT_EQ(runCommand("pngtopnm " + dir_ + "/top.png | head -2 | tail -1").output, "96 31\n");
    ASSERT_EQ(runCommand("cd " + dir_ + " && convert top.png middle.png bottom.png -append stacked.ppm").status, 0);
    Image whole, stacked;
    ASSERT_TRUE(parsePlainPPM(runCommand("pngtopnm " + dir_ + "/whole.png | pnmtoplainpnm").output, whole));
    ASSERT_TRUE(parsePlainPPM(runCommand("pnmtoplainpnm " + dir_ + "/stacked.ppm").output, stacked));
    EXPECT_EQ(stacked.height, 72);
    EXPECT_TRUE(stacked.rgb == whole.rgb);
}

// A size whose buffers need more memory than there is is refused before
// anything is rendered (status 2, no file). The memory is that of a control
// group made for the test, of 1 GB.
TEST_F(BatchTest, APictureLargerThanTheMemoryIsRefused) {
    const std::string group = trimmed(runCommand("grep ':memory:' /proc/self/cgroup | cut -d: -f3").output);
    const std::string cgroup =
        "/sys/fs/cgroup/memory" + (group == "/" ? "" : group) + "/glintbox-test-" + std::to_string(getpid());
    if (runCommand("mkdir " + cgroup + " 2>/dev/null && echo 1000000000 > " + cgroup + "/memory.limit_in_bytes")
            .status != 0) {
        runCommand("rmdir " + cgroup + " 2>/dev/null");
        GTEST_SKIP() << "cannot make a memory control group here";
    }
    auto runLimited = [&](const std::string& args) {
        return runCommand("cd " + dir_ + " && sh -c 'echo $$ > " + cgroup + "/cgroup.procs && exec env -u DISPLAY " +
                          glimmerPath() + " " + args + "' 2>&1");
    };
    const CommandResult refused = runLimited("8000 scene.scn huge.png");
    const CommandResult fits = runLimited("1000 scene.scn fits.ppm");
    runCommand("rmdir " + cgroup);
    EXPECT_EQ(refused.status, 2) << refused.output;
    EXPECT_EQ(refused.output.rfind("size 8000x8000 refused: the picture needs 2.7 GB of memory and ", 0), 0u)
        << refused.output;
    EXPECT_NE(refused.output.find(" is available\n"), std::string::npos) << refused.output;
    EXPECT_FALSE(runCommand("test -e " + dir_ + "/huge.png").status == 0);
    EXPECT_EQ(fits.status, 0) << fits.output;
}

// The image reaches its name by a rename: an existing file keeps its
// permission bits, a link keeps pointing at the image, and no temporary file
// is left behind.
TEST_F(BatchTest, ImagesAreWrittenThroughATemporaryFile) {
    runCommand("cd " + dir_ +
               " && : >kept.ppm && chmod 640 kept.ppm && mkdir pictures && ln -s pictures/out.ppm link.ppm");
    EXPECT_EQ(run("8 scene.scn kept.ppm").status, 0);
    EXPECT_EQ(runCommand("stat -c %a " + dir_ + "/kept.ppm").output, "640\n");
    EXPECT_EQ(run("8 scene.scn link.ppm").status, 0);
    EXPECT_EQ(runCommand("test -L " + dir_ + "/link.ppm").status, 0);
    Image image;
    EXPECT_TRUE(parsePlainPPM(readFile(dir_ + "/pictures/out.ppm"), image));
    EXPECT_EQ(runCommand("ls -A " + dir_ + "/pictures").output, "out.ppm\n");
    EXPECT_EQ(runCommand("ls -A " + dir_ + " | grep -c glimmer").output, "0\n");
}

// An interrupt ends the run with 128 + the signal, leaving no temporary file
// and the earlier image as it was: while it renders, and while it writes the
// new image (its writes slowed from outside).
TEST_F(BatchTest, InterruptedRunKeepsTheEarlierImage) {
    const std::string earlier = "P3\n1 1\n255\n1 2 3\n";
    writeFile(dir_ + "/slow.scn", slowScene());
    auto temporary = [&] { return trimmed(runCommand("ls -A " + dir_ + " | grep glimmer-").output); };
    struct Case {
        const char* signal;
        int status;
        bool whileWriting;
    };
    for (const Case& c :
         {Case{"INT", 130, false}, Case{"TERM", 143, false}, Case{"INT", 130, true}, Case{"TERM", 143, true}}) {
        SCOPED_TRACE(std::string(c.signal) + (c.whileWriting ? " while writing" : " while rendering"));
        writeFile(dir_ + "/out.ppm", earlier);
        BackgroundGlimmer glimmer(dir_);
        if (c.whileWriting) {
            ASSERT_TRUE(glimmer.start("60 slow.scn out.ppm", "env -u DISPLAY " + slowWritesEnvironment(100)));
            ASSERT_TRUE(waitUntil([&] { return !temporary().empty(); }, 60)) << glimmer.errors();
            // The new image is under way: its first rows are in the file.
            ASSERT_TRUE(waitUntil([&] { return !readFile(dir_ + "/" + temporary()).empty(); }, 10));
        } else {
            ASSERT_TRUE(glimmer.start("900 slow.scn out.ppm"));
            ASSERT_TRUE(glimmer.awaitLine("[raytracing]"));
        }
        glimmer.signal(c.signal);
        EXPECT_EQ(glimmer.awaitStatus(), c.status);
        EXPECT_EQ(readFile(dir_ + "/out.ppm"), earlier);
        EXPECT_EQ(temporary(), "");
    }
}

}  // namespace
