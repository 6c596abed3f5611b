/*
 * Tests how parseCommandLine turns arguments into a CommandLine that says whether to render,
 * inform or refuse, with the exit status and message to give. The same file tests the helpers
 * behind the console output: the worker count from the environment, elapsed times, progress lines
 * and their cutting to the terminal width. parse puts the program name in front, so each case
 * lists only what a user types. BannerShowsTheSize changes global render state and calls
 * resetRenderState so the tests after it start from the defaults.
 */
#include "app/command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/progress_line.h"
#include "render/console_lines.h"
#include "render/render_state.h"
#include "util/clock.h"

namespace {

// Inserting at the front gives argc and argv the shape main receives, with "glimmer" as argv[0].
CommandLine parse(std::vector<const char*> args) {
    args.insert(args.begin(), "glimmer");
    return parseCommandLine(static_cast<int>(args.size()), args.data());
}

// Each case has a number of file words other than two (data and image) or three (with a
// resolution): none, one, four or five, with options not counted.
TEST(CommandLine, UsageForTheWrongNumberOfArguments) {
    // The usage line alone on standard output; the options it leaves out on
    // standard error. An option in the place of a file leaves the count wrong.
    for (const auto& args : std::vector<std::vector<const char*>>{
             {}, {"a"}, {"1", "2", "3", "4"}, {"1", "2", "3", "4", "5"}, {"--smooth", "a.scn"}, {"--watch"}}) {
        const CommandLine c = parse(args);
        EXPECT_EQ(c.action, CommandLine::Action::refuse);
        EXPECT_EQ(c.exitStatus, 2);
        EXPECT_EQ(c.message, "usage: glimmer [resolution] <datafile> <imagefile>\n");
        // The note is searched, not compared, so only this run of options in this order is fixed
        // by the test.
        EXPECT_NE(c.note.find("[--smooth] [--watch] [--bounded-shadows] [--closed-edges] [--quality N] [--format F] "
                              "[--strict] [--stats]"),
                  std::string::npos)
            << c.note;
    }
}

TEST(CommandLine, HelpAndVersion) {
    // --help is honoured even between the file names. rfind at position 0 checks that the message
    // begins with the full usage line.
    for (const auto& args : std::vector<std::vector<const char*>>{{"--help"}, {"-h"}, {"a.scn", "--help", "b.ppm"}}) {
        const CommandLine c = parse(args);
        EXPECT_EQ(c.action, CommandLine::Action::inform);
        EXPECT_EQ(c.exitStatus, 0);
        EXPECT_EQ(
            c.message.rfind(
                "usage: glimmer [--smooth] [--watch] [--bounded-shadows] [--closed-edges] [--quality N] [--format F] "
                "[--strict] [--stats] [--rows A-B] [--] "
                "[resolution] <datafile> <imagefile>\n",
                0),
            0u);
        // The help must also contain an example that starts with DISPLAY= glimmer.
        EXPECT_NE(c.message.find("DISPLAY= glimmer"), std::string::npos);
    }
    for (const char* flag : {"--version", "-V"}) {
        const CommandLine version = parse({flag});
        EXPECT_EQ(version.action, CommandLine::Action::inform);
        EXPECT_EQ(version.exitStatus, 0);
        // The expected text places a string macro defined by the build between fixed words, so it
        // follows whatever version the build is given.
        EXPECT_EQ(
            version.message,
            "glimmer (Glintbox) " GLINTBOX_VERSION
            "\nCopyright (c) the Glintbox authors. MIT licence: you may use, copy, change and share it freely.\n");
    }
}

TEST(CommandLine, ResolutionOptionsAndFiles) {
    // The fields after watch have defaults, so most cases give only the arguments, the size and
    // the two switches.
    struct Case {
        std::vector<const char*> args;
        int width, height;
        bool smooth, watch;
        int quality = defaultJpegQuality;
        bool stats = false;
    };
    // Without a resolution the size is 300×300. A single N means N×N, WxH takes x or X, and
    // leading zeros are allowed (0064 is 64). 2 and 16384, the limits on each side, are both
    // accepted.
    const Case cases[] = {
        {{"scene.scn", "out.ppm"}, 300, 300, false, false},
        {{"512", "scene.scn", "out.ppm"}, 512, 512, false, false},
        {{"2", "scene.scn", "out.ppm"}, 2, 2, false, false},
        {{"900", "scene.scn", "out.ppm"}, 900, 900, false, false},
        {{"640x360", "scene.scn", "out.ppm"}, 640, 360, false, false},
        {{"2x900", "scene.scn", "out.ppm"}, 2, 900, false, false},
        {{"1920x1080", "scene.scn", "out.ppm"}, 1920, 1080, false, false},
        {{"1920X1080", "scene.scn", "out.ppm"}, 1920, 1080, false, false},
        {{"16384x2", "scene.scn", "out.ppm"}, 16384, 2, false, false},
        {{"0064", "scene.scn", "out.ppm"}, 64, 64, false, false},
        {{"--smooth", "scene.scn", "out.ppm"}, 300, 300, true, false},
        {{"--watch", "--smooth", "64x32", "scene.scn", "out.ppm"}, 64, 32, true, true},
        // Options anywhere, repeated, with their values either way.
        {{"scene.scn", "out.ppm", "--smooth"}, 300, 300, true, false},
        {{"64x32", "--watch", "scene.scn", "--smooth", "out.ppm"}, 64, 32, true, true},
        {{"--smooth", "--smooth", "scene.scn", "out.ppm"}, 300, 300, true, false},
        {{"--quality", "80", "scene.scn", "out.ppm"}, 300, 300, false, false, 80},
        {{"scene.scn", "--quality=100", "out.ppm", "--stats"}, 300, 300, false, false, 100, true},
        {{"--quality=1", "scene.scn", "out.ppm"}, 300, 300, false, false, 1},
        // After "--" every word is a file, even one named like an option.
        {{"--smooth", "--", "scene.scn", "out.ppm"}, 300, 300, true, false},
    };
    // ASSERT ends the test at the first case that does not render and prints its refusal message;
    // the file names are the same in every case.
    for (const Case& c : cases) {
        const CommandLine parsed = parse(c.args);
        ASSERT_EQ(parsed.action, CommandLine::Action::render) << parsed.message;
        EXPECT_EQ(parsed.width, c.width);
        EXPECT_EQ(parsed.height, c.height);
        EXPECT_EQ(parsed.smooth, c.smooth);
        EXPECT_EQ(parsed.watch, c.watch);
        EXPECT_EQ(parsed.image.jpegQuality, c.quality);
        EXPECT_EQ(parsed.stats, c.stats);
        EXPECT_EQ(parsed.dataFile, "scene.scn");
        EXPECT_EQ(parsed.imageFile, "out.ppm");
    }
    // After --, even --smooth is the data file and a lone - is the image file name; smooth stays
    // off because --smooth comes after --.
    const CommandLine dashed = parse({"--", "--smooth", "-"});
    ASSERT_EQ(dashed.action, CommandLine::Action::render);
    EXPECT_EQ(dashed.dataFile, "--smooth");
    EXPECT_EQ(dashed.imageFile, "-");
    EXPECT_FALSE(dashed.smooth);
}

TEST(CommandLine, BannerShowsTheSize) {
    // applyCommandLine prints the banner on standard output and sets imageWidth, imageHeight and
    // dataFileName, which resetRenderState afterwards clears.
    testing::internal::CaptureStdout();
    applyCommandLine(parse({"512", "a.scn", "b.ppm"}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Raytracing from file a.scn into b.ppm at [512x512]\n");
    EXPECT_EQ(imageWidth, 512);
    EXPECT_EQ(imageHeight, 512);
    EXPECT_STREQ(dataFileName, "a.scn");
    resetRenderState();
}

TEST(CommandLine, RefusedValues) {
    struct Case {
        std::vector<const char*> args;
        std::string message;
    };
    // 260 characters is one over the limit of 259, which the last check of this test accepts.
    const std::string longName(260, 'n');
    auto resolution = [](const std::string& r) {
        return "resolution '" + r +
               "' refused: it must be a whole number N (an N x N picture) or WxH, each from 2 to 16384, as 300 or "
               "640x360\n";
    };
    // The message's example covers the first half of the rows, (last + 1) / 2 − 1: the last row 63
    // gives 0-31, and 299, the last row of the default 300-row picture, gives 0-149.
    auto rows = [](const std::string& r, int last) {
        return "--rows '" + r + "' refused: it must be A-B, two whole numbers from 0 to the last row " +
               std::to_string(last) + ", A not after B, as 0-" + std::to_string((last + 1) / 2 - 1) + "\n";
    };
    // A misspelling close to an option gets a suggestion (--wacth gives --watch), a word far from
    // all of them (--frobnicate) gets none, and an unknown word with one dash gets the hint about
    // file names. A resolution must be digits only, with an optional x and more digits, so a sign,
    // a space, a fraction, an exponent or trailing text is refused.
    const Case cases[] = {
        // Options unknown, misspelt, or given a value they do not take.
        {{"--wacth", "a", "b"},
         "unknown option '--wacth'; did you mean '--watch'?; glimmer --help lists the options\n"},
        {{"a", "b", "--bounded"},
         "unknown option '--bounded'; did you mean '--bounded-shadows'?; glimmer --help lists the options\n"},
        {{"--frobnicate", "a", "b"}, "unknown option '--frobnicate'; glimmer --help lists the options\n"},
        {{"-x", "a", "b"},
         "unknown option '-x' (a file whose name starts with '-' is written ./-x or after --); glimmer --help "
         "lists the options\n"},
        {{"--smooth=yes", "a", "b"}, "option '--smooth' takes no value; glimmer --help lists the options\n"},
        {{"a", "b", "--quality"}, "option '--quality' needs a value; glimmer --help lists the options\n"},
        {{"--quality", "0", "a", "b"}, "--quality '0' refused: it must be a whole number from 1 to 100\n"},
        {{"--quality=101", "a", "b"}, "--quality '101' refused: it must be a whole number from 1 to 100\n"},
        {{"--quality=high", "a", "b"}, "--quality 'high' refused: it must be a whole number from 1 to 100\n"},
        {{"--quality=", "a", "b"}, "--quality '' refused: it must be a whole number from 1 to 100\n"},
        {{"1", "a", "b"}, resolution("1")},
        {{"16385", "a", "b"}, resolution("16385")},
        {{"-5", "a", "b"}, resolution("-5")},
        {{"abc", "a", "b"}, resolution("abc")},
        {{"99999999999999999999", "a", "b"}, resolution("99999999999999999999")},
        // Each of these used to render some other size.
        {{"300abc", "a", "b"}, resolution("300abc")},
        {{"640x360junk", "a", "b"}, resolution("640x360junk")},
        {{"3e2", "a", "b"}, resolution("3e2")},
        {{"0x5", "a", "b"}, resolution("0x5")},
        {{"300.5", "a", "b"}, resolution("300.5")},
        {{" 64", "a", "b"}, resolution(" 64")},
        {{"64x", "a", "b"}, resolution("64x")},
        {{"64x16385", "a", "b"}, resolution("64x16385")},
        // Rows of the picture, 0 to its height − 1, the first not after the last.
        {{"--rows", "10-5", "64", "a", "b"}, rows("10-5", 63)},
        {{"--rows=0-64", "64", "a", "b"}, rows("0-64", 63)},
        {{"--rows=0-300", "a", "b"}, rows("0-300", 299)},
        {{"--rows=5", "64", "a", "b"}, rows("5", 63)},
        {{"--rows=-1-5", "64", "a", "b"}, rows("-1-5", 63)},
        {{"--rows=1-2-3", "64", "a", "b"}, rows("1-2-3", 63)},
        {{"--rows= 1-2", "64", "a", "b"}, rows(" 1-2", 63)},
        {{longName.c_str(), "b"},
         "file name refused: it has 260 characters, at most 259 are allowed: " + longName + "\n"},
        {{"64", "a", longName.c_str()},
         "file name refused: it has 260 characters, at most 259 are allowed: " + longName + "\n"},
    };
    // Every refusal exits with status 2 and gives its message exactly as listed.
    for (const Case& c : cases) {
        const CommandLine parsed = parse(c.args);
        EXPECT_EQ(parsed.action, CommandLine::Action::refuse);
        EXPECT_EQ(parsed.exitStatus, 2);
        EXPECT_EQ(parsed.message, c.message);
    }
    // A data file name of 259 characters, with no resolution, renders.
    EXPECT_EQ(parse({std::string(259, 'n').c_str(), "b"}).action, CommandLine::Action::render);
}

// renderWorkerCount takes the variable's text (null when it is unset) and a fallback, here 2. A
// value outside 1..256, or one with trailing characters, falls back with a note, while an empty
// value falls back silently. A control byte in the value shows up in the note as a backslash, x
// and two hex digits.
TEST(CommandLine, RenderWorkersFromTheEnvironment) {
    struct Case {
        const char* setting;
        int workers;
        const char* note;
    };
    const Case cases[] = {
        {nullptr, 2, ""},
        {"1", 1, ""},
        {"256", 256, ""},
        {"0", 2, "GLIMMER_THREADS='0' ignored: it must be a whole number from 1 to 256; using 2"},
        {"257", 2, "GLIMMER_THREADS='257' ignored: it must be a whole number from 1 to 256; using 2"},
        {"4x", 2, "GLIMMER_THREADS='4x' ignored: it must be a whole number from 1 to 256; using 2"},
        {"", 2, ""},
        {"\x1b[2J", 2, "GLIMMER_THREADS='\\x1b[2J' ignored: it must be a whole number from 1 to 256; using 2"},
    };
    for (const Case& c : cases) {
        std::string note;
        EXPECT_EQ(renderWorkerCount(c.setting, 2, note), c.workers);
        EXPECT_EQ(note, c.note);
    }
}

// formatSeconds gives whole seconds, a dot and the milliseconds with their leading zeros dropped:
// 2005 ms is 2 and 5, shown as 2.5, while 1500 ms keeps its trailing zeros as 1.500, and 0 ms is
// 0.0.
TEST(Timing, SecondsAndMillisecondsWithoutLeadingZeros) {
    struct Case {
        uint32_t ms;
        const char* text;
    };
    const Case cases[] = {{2005, "2.5"}, {1062, "1.62"}, {1500, "1.500"}, {0, "0.0"}, {999, "0.999"}, {60000, "60.0"}};
    for (const Case& c : cases) EXPECT_EQ(formatSeconds(c.ms), c.text);
}

// The difference is taken in unsigned 32-bit arithmetic, so from 0xFFFFFF00 to 0x100 it is 0x100 +
// 0x100 = 0x200 even though the clock passed zero.
TEST(Timing, DifferencesSurviveTheClockWrapping) {
    EXPECT_EQ(elapsedMilliseconds(0xFFFFFF00u, 0x00000100u), 0x200u);
    EXPECT_EQ(elapsedMilliseconds(1000, 3005), 2005u);
}

// The fields are given by position in the order ProgressState declares them. The time is cut, not
// rounded, to tenths: 3249 ms shows as 3.2 s, and a pass of 4 is written 4×4.
TEST(Progress, LineShowsPassShareTimeAndTimeLeft) {
    struct Case {
        ProgressState state;
        const char* line;
    };
    const Case cases[] = {
        {{4, false, 10, 2250, 150, 150, 1500}, "pass 4×4: 10% of pixels, 1.5 s"},
        {{8, false, -1, 0, 150, 150, 3249}, "pass 8×8: 0% of pixels, 3.2 s"},
        // 500 pixels to redo took 1 s since the pass was first seen: 1000
        // more take 2 s.
        {{1, true, 100, 30000, 200, 200, 4000, 500, 1000, 1000},
         "anti-aliasing: row 100 of 200, 4.0 s, about 2.0 s left"},
        // No estimate before any work has been measured, nor after the last row.
        {{1, true, 20, 30000, 200, 200, 4000, 0, 100, 900}, "anti-aliasing: row 20 of 200, 4.0 s"},
        {{1, true, 200, 30000, 200, 200, 9000, 1200, 5000, 0}, "anti-aliasing: row 200 of 200, 9.0 s"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatProgress(c.state), c.line);
}

// The first result is 11 characters but 12 bytes, since × takes two bytes in UTF-8; a width of 0
// leaves the line whole.
TEST(Progress, LinesFitTheTerminal) {
    EXPECT_EQ(fitToWidth("pass 8×8: 10% of pixels, 1.5 s", 12), "pass 8×8: 1");
    EXPECT_EQ(fitToWidth("short", 40), "short");
    EXPECT_EQ(fitToWidth("no terminal", 0), "no terminal");
}

}  // namespace
