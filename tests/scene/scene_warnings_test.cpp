// What the reader says on standard error about scenes that read without a
// complaint but surely render wrong, and about words that hold control
// characters.
#include <string>

#include <gtest/gtest.h>

#include "scene/scene_tables.h"
#include "test_support.h"
#include "util/printable.h"

namespace {

const std::string camera = "eye { 0 1 -6 }\nimage { <-2 3 -2> <2 3 -2> <2 -1 -2> <-2 -1 -2> }\n";
const std::string light = "light_position { -3 5 -5 }\n";
const std::string material = "material { <0.9 0.2 0.2> <1 1 1> <0.2 0.7 0.5 30> 0 <1 1> }\n";
const std::string sphere = "sphere { <0, 1, 2>, 1 }\n";
const std::string smooth = "smooth_triangle { <0, 0, 0>, <0, 0, 1>, <1, 0, 0>, <0, 0, 1>, <0, 1, 0>, <0, 0, 1> }\n";

std::string stderrOf(const std::string& scene) {
    testing::internal::CaptureStderr();
    loadScene(scene);
    return testing::internal::GetCapturedStderr();
}

TEST(SceneWarnings, PicturesThatAreSurelyWrong) {
    struct Case {
        const char* name;
        std::string scene;
        std::string warnings;
    };
    const Case cases[] = {
        {"a complete scene", camera + light + material + sphere, ""},
        {"an empty scene has nothing to light", camera, ""},
        {"no material", camera + light + "\n" + sphere,
         "test.scn:5: warning: no material statement: every primitive uses an all-zero material and renders black; "
         "put a material before the primitives\n"},
        {"no light", camera + material + sphere,
         "test.scn: warning: no light_position: only the ambient term lights the scene\n"},
        {"no camera", light + material + sphere,
         "test.scn: warning: no eye statement: the camera looks from (0, 0, 0)\n"
         "test.scn: warning: no image statement: the camera has no image rectangle and the picture will be one "
         "colour\n"},
        {"coinciding corners",
         "eye { 0 0 0 }\nimage { <-1 1 1> <1 1 1> <1 1 1> <-1 -1 1> }\n" + light + material + sphere,
         "test.scn:2: warning: image: corners 2 and 3 coincide, so the picture is squashed\n"},
        {"a corner that is not a number",
         "eye { 0 0 0 }\nimage { <-1 1 1> <1 1 1> <1 -1 nan> <-1 -1 1> }\n" + light + material + sphere,
         "test.scn:2: warning: image: corner 3 is not a finite point\n"},
        {"an eye at infinity", "eye { 0 inf 0 }\nimage { <-1 1 1> <1 1 1> <1 -1 1> <-1 -1 1> }\n" + light + material,
         "test.scn:1: warning: eye: the eye point is not a finite point; the picture will be black\n"},
        {"smooth triangles", camera + light + material + sphere + smooth + smooth,
         "test.scn:6: warning: 2 smooth triangles are stored but never drawn (the first here); glimmer --smooth draws "
         "them\n"},
        {"warned also when reading stops early", camera + material + sphere + "oops\n",
         "test.scn:5: unrecognized keyword 'oops': reading stops here\n"
         "test.scn: warning: no light_position: only the ambient term lights the scene\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stderrOf(c.scene), c.warnings);
    }
}

// What a statement's line holds past its values is skipped, as it always
// was; anything there but blanks, one brace and a comment is said.
TEST(SceneWarnings, TextSkippedAfterAStatement) {
    struct Case {
        const char* line;
        std::string warning;  // "" when none
        int objects;          // what is read, as before
    };
    const Case cases[] = {
        {"sphere { <0, 1, 2>, 1 }", "", 1},
        {"sphere { <0, 1, 2>, 1 }   ", "", 1},
        {"sphere { <0, 1, 2>, 1 } # a ball", "", 1},
        {"sphere { <0, 1, 2>, 1 }#ball", "", 1},
        {"sphere { <0, 1, 2>, 1 } /* a ball", "", 1},
        {"sphere { <0, 1, 2>, 1 }\r", "", 1},
        // Read completely, as before (the missing brace is said as always).
        {"sphere <0, 1, 2>, 1", "test.scn:5: sphere: expected '{' after sphere, found '<0,'", 1},
        {"triangle { <0, 0, 0>, <1, 0, 0>, <0, 1, 0>\n}", "", 1},
        {"sphere { <0, 1, 2>, 1 } sphere { <2, 1, 2>, 1 }",
         "test.scn:5: warning: sphere: '} sphere { <2, 1, 2>, 1 }' after it is skipped unread: one statement is read "
         "per line; put each on a line of its own",
         1},
        {"sphere { <0, 1, 2>, 1 }}", "test.scn:5: warning: sphere: '}}' after it is skipped unread", 1},
        {"sphere { <0, 1, 2>, 1x }", "test.scn:5: warning: sphere: 'x }' after it is skipped unread", 1},
        {"sphere { <0, 1, 2>, 1 } // a ball", "test.scn:5: warning: sphere: '} // a ball' after it is skipped unread",
         1},
        {"cylinder { <0, 0, 0>, 1, 2, 3 }", "test.scn:5: warning: cylinder: ', 3 }' after it is skipped unread", 1},
        {"light_position { 1 2 3 4 }", "test.scn:5: warning: light_position: '4 }' after it is skipped unread", 0},
        // A triangle whose brace is missing takes the next line for its rest.
        {"triangle { <0, 0, 0>, <1, 0, 0>, <0, 1, 0>\nsphere { <0, 1, 2>, 1 }",
         "test.scn:5: warning: triangle: 'sphere { <0, 1, 2>, 1 }' after it is skipped unread: one statement is read "
         "per line; put each on a line of its own",
         1},
        // A mismatch is said once, not again for what follows it.
        {"sphere { <0, 1, 2> 1 }", "test.scn:5: sphere: expected ',' right after the centre z, found a blank", 1},
    };
    const std::string head = camera + light;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        testing::internal::CaptureStderr();
        const std::string out = loadScene(head + material + c.line + "\n");
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors, c.warning.empty() ? "" : c.warning + "\n");
        EXPECT_EQ(out, "Read " + std::to_string(c.objects) + " objects; " + (c.objects == 0 ? "2" : "1") + " lights\n");
    }
}

TEST(Printable, ControlBytesAreEscaped) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"plain.scn", "plain.scn"},
        {"\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"tab\there\nnewline\r\x7f", "tab\\x09here\\x0anewline\\x0d\\x7f"},
        {"caf\xc3\xa9 \\x41 ~", "caf\xc3\xa9 \\x41 ~"},
        // C1 controls (U+009B is a terminal's CSI), as UTF-8 or as a lone
        // byte, and bytes that are no UTF-8 at all.
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},
        {"\x9b"
         "2J",
         "\\x9b2J"},
        {"\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xe2\x82",
         "\\xc0\\xaf \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80 \\xe2\\x82"},
        {"\xe2\x82\xac \xf0\x9f\x8e\xa8", "\xe2\x82\xac \xf0\x9f\x8e\xa8"},
    };
    for (const Case& c : cases) EXPECT_EQ(printable(c.text), c.shown);
    EXPECT_EQ(shortened(std::string(2000000, 'w'), 10), "wwwwwwwwww... (2000000 bytes)");
    EXPECT_EQ(shortened("\x1b\x1b\x1b", 6), "\\x1b... (3 bytes)");
}

// The comment cut at the line buffer's end is warned about on standard
// error (standard output keeps the reader's own lines only); a fourth light
// is stored like the others, without a word.
TEST(SceneWarnings, LightsPastThreeAndLongComments) {
    std::string lights;
    for (int i = 0; i < 4; ++i) lights += "light_position { 1 2 3 }\n";
    const std::string longComment = "# " + std::string(140, 'c') + " tail\n";
    testing::internal::CaptureStderr();
    EXPECT_EQ(loadScene(camera + lights + material + sphere + longComment), "unrecognized keyword cccccccccc\n");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find("too many"), std::string::npos) << errors;
    EXPECT_EQ(lightCount, 4);
    EXPECT_NE(errors.find("test.scn:9: warning: comment longer than 131 characters after its '#': the rest of the "
                          "line is read as statements"),
              std::string::npos)
        << errors;
}

TEST(SceneWarnings, ControlCharactersNeverReachTheTerminal) {
    const std::string word = "\x1b]0;owned\x07\x1b[2J";
    testing::internal::CaptureStderr();
    EXPECT_EQ(loadScene(word + " { }\n"), "unrecognized keyword \\x1b]0;owned\\x07\\x1b[2J\n");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("'\\x1b]0;owned\\x07\\x1b[2J'"), std::string::npos) << errors;
    EXPECT_EQ(errors.find('\x1b'), std::string::npos);
    // A value that does not match its pattern is quoted in a diagnostic.
    EXPECT_EQ(stderrOf(camera + light + material + "sphere { <0, 0, \x1b[2J>, 1 }\n").find('\x1b'), std::string::npos);
}

}  // namespace
