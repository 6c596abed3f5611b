/*
 * Scene texts are read through loadScene, which returns what was printed on standard output and
 * can report the result. The global tables (objects, materials, lightPositions, eye, imagePlane,
 * textures) are then checked directly, so each check must run right after its own load, before
 * another load changes them. A table of ReaderCase entries pins the statement quirks and the
 * summary line. Other tests capture standard error to check diagnostics, table growth, texture
 * slot limits, byte order marks and spelling hints.
 */
#include "scene/scene_reader.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "scene/scene_tables.h"
#include "scene/texture_table.h"
#include "test_support.h"

namespace {

// Turns the Triple into a Vector so that the same expectVector comparison serves stored centres
// and radii.
void expectTriple(const Triple& v, double x, double y, double z) { expectVector(Vector(v.x, v.y, v.z), x, y, z); }

// One reading case: name labels failures through SCOPED_TRACE, stdoutText is the whole expected
// standard output, result is the expected return, and check inspects the tables the load left
// behind.
struct ReaderCase {
    const char* name;
    std::string text;
    std::string stdoutText;
    bool result;
    std::function<void()> check;
};

// Ends in a newline so it can follow any other statement; several cases add it last to show that
// reading went on to it.
const std::string sphereLine = "sphere { <0, 0, -5>, 1 }\n";

TEST(SceneReader, StatementsQuirksAndMessages) {
    const ReaderCase cases[] = {
        {"empty file", "", "Read 0 objects; 0 lights\n", true, [] { EXPECT_EQ(objectCount, 0); }},
        {"only comments", "# a comment\n/* another\n#\n", "Read 0 objects; 0 lights\n", true, [] {}},
        {"sphere", sphereLine, "Read 1 objects; 0 lights\n", true,
         [] {
             // A sphere is stored as an ellipsoid with three equal radii, and it has no texture
             // (-1) because none was set.
             EXPECT_EQ(objects[0].type, typeEllipsoid);
             EXPECT_EQ(objects[0].texture, -1);
             expectTriple(objects[0].center, 0, 0, -5);
             EXPECT_EQ(objects[0].radius, 1);
             expectTriple(objects[0].radii, 1, 1, 1);
         }},
        {"brace on its own line stops the reader", "sphere { <0, 0, -5>, 1\n}\n", "unrecognized keyword }\n", false,
         [] { EXPECT_EQ(objectCount, 1); }},
        {"triangle brace may stand on the next line",
         "triangle { <0, 0, 0>, <1, 0, 0>, <0, 1, 0>\n} this line is skipped\nsphere { <0, 0, 0>, 2 }\n",
         "Read 2 objects; 0 lights\n", true,
         [] {
             // The triangle finds its closing brace on the next line and skips the rest of that
             // line, so the sphere on line three becomes object 1. The normal is (1,0,0) x (0,1,0)
             // = (0,0,1).
             EXPECT_EQ(objects[0].type, typeTriangle);
             expectVector(objects[0].vertices[2], 0, 1, 0);
             expectVector(objects[0].faceNormal, 0, 0, 1);
             EXPECT_EQ(objects[1].radius, 2);
         }},
        {"blank before the comma leaves the height 0", "cylinder { <0, 0, 0>, 1 , 2 }\n", "Read 1 objects; 0 lights\n",
         true,
         [] {
             // The blank before the comma ends the statement early, yet the cylinder is still
             // stored and the result stays true.
             EXPECT_EQ(objects[0].type, typeCylinder);
             EXPECT_EQ(objects[0].radius, 1);
             EXPECT_EQ(objects[0].height, 0);
         }},
        {"missing opening brace is tolerated", "sphere <0, 0, 0>, 1\n", "Read 1 objects; 0 lights\n", true,
         [] { EXPECT_EQ(objects[0].radius, 1); }},
        {"brace glued to the keyword", "sphere{ <0, 0, 0>, 1 }\n", "unrecognized keyword sphere{\n", false,
         [] { EXPECT_EQ(objectCount, 0); }},
        {"keyword case matters", "Sphere { <0, 0, 0>, 1 }\n", "unrecognized keyword Sphere\n", false, [] {}},
        {"comment needs a blank after the hash", "#ball\n", "unrecognized keyword #ball\n", false, [] {}},
        {"trailing comment", "sphere { <0, 0, 0>, 1 } # ball\n", "Read 1 objects; 0 lights\n", true, [] {}},
        {"a /* comment covers one line only", "/* first line\nsecond line */\n", "unrecognized keyword second\n", false,
         [] {}},
        {"25-character word is no keyword", "smooth_textured_triangleX { }\n",
         "unrecognized keyword smooth_textured_triangleX\n", false, [] {}},
        {"squished sphere takes its largest radius", "squished_sphere { <1, 2, 3>, <1, 3, 2> }\n",
         "Read 1 objects; 0 lights\n", true,
         [] {
             // The bounding radius is the largest of the three radii: max(1, 3, 2) = 3.
             expectTriple(objects[0].radii, 1, 3, 2);
             EXPECT_EQ(objects[0].radius, 3);
         }},
        {"cone is stored by its apex", "translate { 1 0 0 }\ncone { <0, 1, 0>, 1, 2 }\n", "Read 1 objects; 0 lights\n",
         true,
         [] {
             // The base (0,1,0) is moved by the translate to (1,1,0), and the stored centre is the
             // apex 2 higher at y = 3. The height is kept as -2, pointing back down to the base.
             expectTriple(objects[0].center, 1, 3, 0);
             EXPECT_EQ(objects[0].height, -2);
             EXPECT_EQ(objects[0].radius, 1);
         }},
        {"translate moves primitives only, and replaces",
         "translate { 5 5 5 }\ntranslate { 1 0 0 }\nlight_position { 0 0 0 }\neye { 0 0 0 }\n"
         "sphere { <0, 0, 0>, 1 }\ntriangle { <0, 0, 0>, <1, 0, 0>, <0, 1, 0> }\n",
         "Read 2 objects; 1 lights\n", true,
         [] {
             // The second translate (1,0,0) replaces the first instead of adding to it, so the
             // sphere sits at (1,0,0), not (6,5,5). The light and the eye stay at the origin. The
             // triangle's vertices move, but its normal does not change.
             expectVector(lightPositions[0], 0, 0, 0);
             expectVector(eye, 0, 0, 0);
             expectTriple(objects[0].center, 1, 0, 0);
             expectVector(objects[1].vertices[0], 1, 0, 0);
             expectVector(objects[1].faceNormal, 0, 0, 1);
         }},
        {"degenerate triangle keeps a zero normal", "triangle { <1, 1, 1>, <1, 1, 1>, <1, 1, 1> }\n",
         "Read 1 objects; 0 lights\n", true, [] { expectVector(objects[0].faceNormal, 0, 0, 0); }},
        {"eye and image", "eye { 0 1 -6 }\nimage { <-2 3 -2> <2 3 -2>\n <2 -1 -2> <-2 -1 -2> }\n",
         "Read 0 objects; 0 lights\n", true,
         [] {
             // The four image corners are kept in the order they were written.
             expectVector(eye, 0, 1, -6);
             expectVector(imagePlane.corner0, -2, 3, -2);
             expectVector(imagePlane.corner1, 2, 3, -2);
             expectVector(imagePlane.corner2, 2, -1, -2);
             expectVector(imagePlane.corner3, -2, -1, -2);
         }},
        {"material fills its entry and becomes current",
         "material { <0.5 0.6 0.7> <1 0.9 0.8> <0.1 0.2 0.3 40> 0.25 <1.5 1.1> }\n"
         "material { <2 0 0> <0 0 0> <0 0 0 0> 0 <1 1> }\n" +
             sphereLine,
         "Read 1 objects; 0 lights\n", true,
         [] {
             // The groups are read in order: surface colour (alpha left at 1), specular colour,
             // then ambient, diffuse, specular and shininess, then transparency, then the inside
             // and outside indices.
             const Material& m = materials[0];
             EXPECT_EQ(m.surfaceColor.r, 0.5);
             EXPECT_EQ(m.surfaceColor.b, 0.7);
             EXPECT_EQ(m.surfaceColor.alpha, 1.0);
             EXPECT_EQ(m.specularColor.g, 0.9);
             EXPECT_EQ(m.ambient, 0.1);
             EXPECT_EQ(m.diffuse, 0.2);
             EXPECT_EQ(m.specular, 0.3);
             EXPECT_EQ(m.shininess, 40);
             EXPECT_EQ(m.transparency, 0.25);
             EXPECT_EQ(m.insideIndex, 1.5);
             EXPECT_EQ(m.outsideIndex, 1.1);
             EXPECT_EQ(materials[1].surfaceColor.r, 2.0);  // stored as read, not clamped
             EXPECT_EQ(objects[0].material, 1);
         }},
        {"primitive before any material uses material 0", sphereLine, "Read 1 objects; 0 lights\n", true,
         [] { EXPECT_EQ(objects[0].material, 0); }},
        {"material line ending early swallows the next line",
         "material { <1 1 1> <1 1 1> <0.1 0.2 0.3 4>\nsphere { <0, 0, 0>, 1 }\n" + sphereLine,
         "Read 1 objects; 0 lights\n", true,
         [] {
             // The material's line ends after shininess, so its reading goes on into the next line
             // and stops at the word sphere. Transparency and insideIndex stay 0, and that sphere
             // line is used up. Only the sphereLine after it gives the object at (0,0,-5).
             EXPECT_EQ(materials[0].shininess, 4);
             EXPECT_EQ(materials[0].transparency, 0);
             EXPECT_EQ(materials[0].insideIndex, 0);
             expectTriple(objects[0].center, 0, 0, -5);
         }},
        {"smooth textured triangle with commas in its u-v pair",
         "smooth_textured_triangle { <1, 2, 3>, <0, 0, 1>, <0.5, 0.5>, <4, 5, 6>, <0, 0, 1>, <1 1>, "
         "<7, 8, 9>, <0, 0, 1>, <0 1> }\n" +
             sphereLine,
         "Read 2 objects; 0 lights\n", true,
         [] {
             // Because of the comma inside the first u-v pair, texV stays 0 and vertices[1] stays
             // zero. Even so, the statement is counted and the sphere after it is still read.
             const SceneObject& o = objects[0];
             EXPECT_EQ(o.type, typeSmoothTexturedTriangle);
             expectVector(o.vertices[0], 1, 2, 3);
             expectVector(o.normals[0], 0, 0, 1);
             EXPECT_EQ(o.texU[0], 0.5);
             EXPECT_EQ(o.texV[0], 0);
             expectVector(o.vertices[1], 0, 0, 0);
             EXPECT_EQ(objects[1].radius, 1);
         }},
        {"every triangle kind",
         "smooth_triangle { <0, 0, 0>, <0, 0, 1>, <1, 0, 0>, <0, 0, 1>, <0, 1, 0>, <0, 0, 1> }\n"
         "textured_triangle { <0, 0, 0>, <0, 0>, <1, 0, 0>, <1, 0>, <0, 1, 0>, <0, 1> }\n"
         "smooth_textured_triangle { <0, 0, 0>, <0, 0, 1>, <0 0>, <1, 0, 0>, <0, 0, 1>, <1 0>, "
         "<0, 1, 0>, <0, 0, 1>, <0 1> }\n",
         "Read 3 objects; 0 lights\n", true,
         [] {
             // All three kinds take their face normal from the vertices, here (0,0,1), whatever
             // normals are written.
             EXPECT_EQ(objects[0].type, typeSmoothTriangle);
             EXPECT_EQ(objects[1].type, typeTexturedTriangle);
             // No texture has been read yet, so this triangle records -1.
             EXPECT_EQ(objects[1].texture, -1);
             EXPECT_EQ(objects[1].texU[1], 1);
             EXPECT_EQ(objects[1].texV[2], 1);
             EXPECT_EQ(objects[2].type, typeSmoothTexturedTriangle);
             expectVector(objects[2].normals[2], 0, 0, 1);
             for (int i = 0; i < 3; ++i) expectVector(objects[i].faceNormal, 0, 0, 1);
         }},
        {"textured objects keep the texture current when read",
         "texture { no-such-file-1.bmp }\ntextured_sphere { <0, 0, 0>, 1 }\n"
         "textured_sphere { <0, 0, 0>, 2 }\ntexture { no-such-file-2.bmp }\n"
         "textured_triangle { <0, 0, 0>, <0, 0>, <1, 0, 0>, <1, 0>, <0, 1, 0>, <0, 1> }\nsphere { <0, 0, 0>, 1 }\n",
         "Read 4 objects; 0 lights\n", true,
         [] {
             // An object takes the texture that is current when it is read. Both textured spheres
             // get 0, the triangle after the second texture gets 1, and the plain sphere gets -1.
             // Each missing file still takes a slot, giving a count of 2.
             EXPECT_EQ(objects[0].type, typeTexturedSphere);
             EXPECT_EQ(objects[0].texture, 0);
             expectTriple(objects[1].radii, 2, 2, 2);
             EXPECT_EQ(objects[1].texture, 0);
             EXPECT_EQ(objects[2].texture, 1);
             EXPECT_EQ(objects[3].texture, -1);
             EXPECT_EQ(textures.count, 2);
         }},
        {"texture name keeps a touching brace", "texture { wood.bmp}\n", "Read 0 objects; 0 lights\n", true,
         [] { EXPECT_STREQ(textures.fileNames[0], "wood.bmp}"); }},
        {"a long line leaves its remainder to be read as words",
         "sphere { <0, 0, 0>, 1 }" + std::string(140, ' ') + "extra\n", "unrecognized keyword extra\n", false,
         [] { EXPECT_EQ(objectCount, 1); }},
        {"end of file inside a statement still counts", "light_position { 1 2", "Read 0 objects; 1 lights\n", true,
         [] { expectVector(lightPositions[0], 1, 2, 0); }},
        {"a fourth and a fifth light are stored too",
         "light_position { 1 0 0 }\nlight_position { 2 0 0 }\nlight_position { 3 0 0 }\n"
         "light_position { 4 0 0 }\nlight_position { 5 0 0 }\n" +
             sphereLine,
         "Read 1 objects; 5 lights\n", true, [] { expectVector(lightPositions[4], 5, 0, 0); }},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected value, so the check passes only if loadScene
        // actually set it.
        bool result = !c.result;
        EXPECT_EQ(loadScene(c.text, &result), c.stdoutText);
        EXPECT_EQ(result, c.result);
        // Runs before the next case is loaded, because the next load changes the same global
        // tables.
        c.check();
    }
}

// The tables grow as the scene is read: past the first definition's
// capacities (10 materials, 3 lights, 100000 primitives) every statement is
// stored, without a word.
TEST(SceneReader, TablesGrowPastTheOldCapacities) {
    std::string text;
    // Twelve materials, five lights and 100002 spheres go past the old limits of 10, 3 and 100000.
    for (int i = 0; i < 12; ++i) text += "material { <" + std::to_string(i) + " 0 0> <0 0 0> <0 0 0 0> 0 <1 1> }\n";
    for (int i = 0; i < 5; ++i) text += "light_position { " + std::to_string(i) + " 2 3 }\n";
    for (int i = 0; i < 100002; ++i) text += "sphere { <0, 0, 0>, 1 }\n";
    testing::internal::CaptureStderr();
    EXPECT_EQ(loadScene(text), "Read 100002 objects; 5 lights\n");
    // Growth is silent: no "too many" message may appear on standard error.
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("too many"), std::string::npos);
    EXPECT_EQ(materials[11].surfaceColor.r, 11);
    // The last sphere refers to the twelfth material, index 11, which lies beyond the old limit of
    // ten.
    EXPECT_EQ(objects[100001].material, 11);
    expectVector(lightPositions[4], 4, 2, 3);
}

TEST(SceneReader, OpenErrorChangesNothing) {
    resetAll();
    objectCount = 0;
    // lightCount is set to a nonzero value so that any change made by the failed open would show.
    lightCount = 2;
    testing::internal::CaptureStdout();
    const bool ok = readScene("/no/such/dir/scene.scn");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ok);
    EXPECT_EQ(printed, "error opening file /no/such/dir/scene.scn\n");
    EXPECT_EQ(lightCount, 2);
    // Set back to 0 so that later tests do not start with two lights.
    lightCount = 0;
}

// Standard error without the warnings about the picture (no lights, no
// camera, ...), which the small scenes of these tests all earn.
std::string withoutWarnings(const std::string& errors) {
    std::string kept;
    size_t start = 0;
    // Splits the text into lines and keeps every line that does not contain ": warning: ".
    while (start < errors.size()) {
        size_t end = errors.find('\n', start);
        // The end is moved past the newline so each kept line keeps it. A last line without a
        // newline runs to the end of the text.
        end = end == std::string::npos ? errors.size() : end + 1;
        const std::string line = errors.substr(start, end - start);
        if (line.find(": warning: ") == std::string::npos) kept += line;
        start = end;
    }
    return kept;
}

TEST(SceneReader, DiagnosticsNameFileLineAndValue) {
    struct Case {
        std::string text;
        std::string diagnostic;
    };
    const Case cases[] = {
        {sphereLine, ""},
        {"# ok\ncylinder { <0, 0, 0>, 1 , 2 }\n",
         "test.scn:2: cylinder: expected ',' right after the radius, found a blank\n"},
        {"sphere <0, 0, 0>, 1\n", "test.scn:1: sphere: expected '{' after sphere, found '<0,'\n"},
        {"\n\nmaterial { <1 1 1> <1 1 1> <0.1 0.2 0.3 4>\nsphere { <0, 0, 0>, 1 }\n",
         "test.scn:4: material: expected a number for the transparency, found 'sphere'\n"},
        {"sphere { <0, 0 0>, 1 }\n", "test.scn:1: sphere: expected ',' right after the centre y, found a blank\n"},
        {"\nfoo\n", "test.scn:2: unrecognized keyword 'foo': reading stops here\n"},
        {"texture { missing-texture.bmp }\n",
         "test.scn:1: texture 'missing-texture.bmp': No such file or directory; the slot stays empty and its "
         "primitives show their material's colour\n"},
        {"light_position { 1 2",
         "test.scn:1: light_position: expected a number for the z, found the end of the file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testing::internal::CaptureStderr();
        // The expected messages name test.scn, which is the name loadScene gives the text.
        loadScene(c.text);
        EXPECT_EQ(withoutWarnings(testing::internal::GetCapturedStderr()), c.diagnostic);
    }
}

TEST(SceneReader, ReportsTheWordAsRead) {
    const std::string longWord(300, 'q');
    // A 300-character word is printed whole, not cut to any line capacity.
    EXPECT_EQ(loadScene(longWord + " { }\n"), "unrecognized keyword " + longWord + "\n");
}

TEST(SceneReader, TooLongTextureNameLeavesAnEmptySlot) {
    const std::string name(200, 'n');
    testing::internal::CaptureStderr();
    // A 200-character name is too long for the 131-character limit. It still takes slot 0, which
    // has no image, and the textured sphere points at that slot.
    EXPECT_EQ(loadScene("texture { " + name + " }\ntextured_sphere { <0, 0, 0>, 1 }\n"), "Read 1 objects; 0 lights\n");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("longer than 131"), std::string::npos);
    EXPECT_EQ(textures.count, 1);
    EXPECT_FALSE(textures.hasImage(0));
    EXPECT_EQ(objects[0].texture, 0);
}

TEST(SceneReader, EleventhTextureIsRefused) {
    std::string text;
    for (int i = 0; i < 11; ++i) text += "texture { none" + std::to_string(i) + ".bmp }\n";
    text += "textured_sphere { <0, 0, 0>, 1 }\n";
    testing::internal::CaptureStderr();
    EXPECT_EQ(loadScene(text), "Read 1 objects; 0 lights\n");
    const std::string errors = testing::internal::GetCapturedStderr();
    // The eleventh texture is refused with a message, so the table keeps 10 entries.
    EXPECT_NE(errors.find("Error, too many textures\n"), std::string::npos);
    EXPECT_EQ(textures.count, 10);
    // The sphere read after the refused texture still records index 10.
    EXPECT_EQ(objects[0].texture, 10);
}

}  // namespace

namespace {

// A byte order mark at the start of a scene or an included file is skipped
// silently: the tables are those of the same text without it.
TEST(SceneReader, AByteOrderMarkIsSkipped) {
    const std::string scene = "eye { 0 1 -6 }\nlight_position { 1 2 3 }\n" + sphereLine;
    // The three bytes of the UTF-8 byte order mark.
    const std::string bom = "\xEF\xBB\xBF";
    // Standard error is captured across all three loads, so any message from any of them is seen.
    testing::internal::CaptureStderr();
    const std::string plainOut = loadScene(scene);
    const std::string plain = sceneTablesAsBytes();
    const std::string markedOut = loadScene(bom + scene);
    const std::string marked = sceneTablesAsBytes();
    const std::string dir = makeTempDir();
    // The mark is placed at the start of an included file as well as at the start of the scene.
    writeFile(dir + "/part.inc", bom + "light_position { 4 5 6 }\n");
    const std::string includedOut = loadScene("include { " + dir + "/part.inc }\n" + sphereLine);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(markedOut, plainOut);
    EXPECT_EQ(marked, plain);
    EXPECT_EQ(includedOut, "Read 1 objects; 1 lights\n");
    // If the mark were read as part of the first word, that word would be reported as
    // unrecognized.
    EXPECT_EQ(errors.find("unrecognized"), std::string::npos) << errors;
}

// A misspelled keyword: the diagnostic on standard error ends with the
// keyword meant; the defined line on standard output stays as it is.
TEST(SceneReader, AMisspelledKeywordGetsAHint) {
    struct Case {
        const char* word;
        // The hint is expected right after "reading stops here".
        const char* hint;  // "" for none
    };
    const Case cases[] = {
        {"spehre", "; did you mean 'sphere'?"},
        {"light_positon", "; did you mean 'light_position'?"},
        {"trinagle", "; did you mean 'triangle'?"},
        {"banana", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        testing::internal::CaptureStderr();
        const std::string out = loadScene(std::string(c.word) + " { <0, 0, 0>, 1 }\n");
        const std::string errors = testing::internal::GetCapturedStderr();
        // Standard output stays the plain unrecognized-keyword line; the hint appears only on
        // standard error. A word close to no keyword, like banana, gets no hint.
        EXPECT_EQ(out, "unrecognized keyword " + std::string(c.word) + "\n");
        EXPECT_NE(errors.find("test.scn:1: unrecognized keyword '" + std::string(c.word) + "': reading stops here" +
                              c.hint + "\n"),
                  std::string::npos)
            << errors;
    }
}

}  // namespace
