// Reading a scene in parts, later parts read ahead on helper threads, must
// give exactly what reading it on one thread gives: the same tables to the
// bit, the same lines on standard output and standard error, the same
// result. Compared on the examples, on texts made to put every statement,
// message and capacity on a part's edge, and on seeded random damage.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "scene/scene_reader.h"
#include "scene/scene_tables.h"
#include "test_support.h"

namespace {

struct Reading {
    bool result = false;
    std::string out, err, tables;
};

Reading readInParts(const std::string& text, const std::string& name, int parts) {
    resetAll();
    Reading r;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    r.result = readSceneText(text.data(), text.size(), name.c_str(), parts);
    std::fflush(stdout);
    r.err = testing::internal::GetCapturedStderr();
    r.out = testing::internal::GetCapturedStdout();
    r.tables = sceneTablesAsBytes();
    return r;
}

void expectSameInParts(const std::string& text, const std::string& name, std::initializer_list<int> partCounts) {
    const Reading one = readInParts(text, name, 1);
    for (const int parts : partCounts) {
        SCOPED_TRACE(name + " in " + std::to_string(parts) + " parts");
        const Reading many = readInParts(text, name, parts);
        ASSERT_EQ(many.out, one.out);
        ASSERT_EQ(many.err, one.err);
        ASSERT_EQ(many.result, one.result);
        ASSERT_TRUE(many.tables == one.tables);
    }
}

// Every statement, line ending, message and capacity, many times over, so
// that the parts' edges fall everywhere.
std::string everyKindOfStatement() {
    std::string text = "# made for the reading-in-parts test\r\neye { 0 1 -8 }\n";
    text += "image { <-2 2 -4> <2 2 -4>\n <2 -1 -4> <-2 -1 -4> }\n";
    for (int i = 0; i < 14; ++i) {
        const std::string n = std::to_string(i);
        text += "material { <0." + n + " 0.5 1." + n + "> <1 1 1> <0.1 0.7 0.2 " + n + "> 0 <1 1.5> }\n";
        text += "translate { " + n + " -" + n + ".5 1e-3 }\n";
        text += "light_position { " + n + " 9 -9 }\n";
        text += "sphere { <0, 0, " + n + ">, 1 }\n\n";
        text += "squished_sphere { <1, 2, 3>, <1, 2, 0.5> }\n";
        text += "cylinder { <1, 0, 2>, 0.5, 2 }\r\n";
        text += "cone { <1, 0, 2>, 0.5, 2 }\n";
        text += "triangle { <0, 0, 0>, <1, 0, 0>,\n  <0, 1, 0> }\n";
        text += "smooth_triangle { <0, 0, 0>, <0, 0, -1>, <1, 0, 0>, <0, 0, -1>, <0, 1, 0>, <0, 0, -1> }\n";
        text += "textured_triangle { <0, 0, 0>, <0, 0>, <1, 0, 0>, <1, 0>, <0, 1, 0>, <0, 1> }\n";
        text +=
            "smooth_textured_triangle { <0, 0, 0>, <0, 0, -1>, <0 0>, <1, 0, 0>, <0, 0, -1>, <1 0>, "
            "<0, 1, 0>, <0, 0, -1>, <0 1> }\n";
        text += "textured_sphere { <0, 2, 0>, 1 }  trailing words on the line\n";
        // The rest of a comment past 131 characters is read as statements.
        text += "/* a comment */\n# " + std::string(130, 'x') + " sphere { <9, 9, 9>, 9 }\n";
        text += "sphere <0, 0, 0>, 1 }\n";     // no brace: said, read on
        text += "sphere { <0, 0, 0> 1 }\n";    // a missing comma
        text += "cone { <1, 2, x>, 1, 1 }\n";  // not a number
        if (i % 5 == 2) text += "texture { no-such-texture-" + n + ".ppm }\n";
        if (i % 7 == 3) text += "include { no-such-include.scn }\n";
        text += "   \t\n";
    }
    text += "sphere { <0, 0, 0>, 2 }";  // no line end
    return text;
}

}  // namespace

TEST(ReadingInParts, ExamplesReadAsOnOneThread) {
    for (const char* name : {"glass", "mirrors", "model", "shapes", "showcase"}) {
        const std::string path = sourcePath("examples/scenes/") + name + ".scn";
        expectSameInParts(readFile(path), path, {2, 3, 8});
    }
}

TEST(ReadingInParts, EveryStatementMessageAndCapacity) {
    const std::string text = everyKindOfStatement();
    expectSameInParts(text, "test.scn", {2, 3, 4, 7, 16, 64});
    // Reading stops at a word that is no keyword, wherever it stands.
    expectSameInParts(text.substr(0, text.size() / 3) + "\nfrobnicate { 1 }\n" + text.substr(text.size() / 3),
                      "test.scn", {2, 3, 5});
}

TEST(ReadingInParts, PastTheObjectTable) {
    std::string text;
    for (int i = 0; i < 100050; ++i) text += "sphere { <" + std::to_string(i) + ", 0, 0>, 1 }\n";
    text += "light_position { 1 2 3 }\n";
    expectSameInParts(text, "test.scn", {2, 5});
}

// Damage that leaves the keywords alone, so reading goes on through every
// part: numbers, punctuation and line ends lost or added.
TEST(ReadingInParts, DamagedTexts) {
    const std::string base = everyKindOfStatement();
    std::mt19937 random(20261213);
    const std::string pieces = "<>{},.; \n\r\t-+0123456789";
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '#'; };
    for (int round = 0; round < 60; ++round) {
        std::string text = base;
        for (int edit = 0; edit < 12;) {
            const size_t at = 1 + random() % (text.size() - 1);
            if (isLetter(text[at - 1]) || isLetter(text[at])) continue;
            if (random() % 2 == 0) {
                if (text[at] == ' ' || text[at] == '\t') continue;
                text.erase(at, 1);
            } else {
                text.insert(at, 1, pieces[random() % pieces.size()]);
            }
            ++edit;
        }
        expectSameInParts(text, "test.scn", {2, 3, 6});
        if (HasFatalFailure()) return;
    }
}
