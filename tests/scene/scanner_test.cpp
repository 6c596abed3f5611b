// The scanner must accept and reject exactly what the C library's fscanf
// does with the same patterns. These tests run both on the same text and
// compare what each converted and where each stopped.
#include "scene/scanner.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "scan_comparison.h"

namespace {

void expectSame(const char* pattern, const std::string& text) {
    ASSERT_EQ(scanDifference(pattern, text), "") << "pattern \"" << pattern << "\" on \"" << text << "\"";
}

TEST(Scanner, MatchesTheLibraryOnTheFormatsQuirks) {
    const char* const texts[] = {
        "<0, 0, -5>, 1 }",
        "<0,0,-5>, 1",
        "< 0 , 0, 0>, ",
        "1 , 2 }",
        "1, 2 }",
        "1e5x",
        "1e",
        "1e+",
        "1e-3,",
        "-",
        "-x",
        "+.5",
        ".",
        ".e5",
        "5.",
        "0x1p3 ",
        "0x",
        "0x1g",
        "0X1P-2",
        "nan",
        "nanx",
        "na",
        "nx",
        "inf",
        "infinity",
        "infin",
        "INF,",
        "-infinityx",
        "  \n 3.25\n",
        "{ 1 2 3 }",
        " {\n <",
        "{<",
        "<1 2 3>\n<4",
        "<1 2 3 4> 0.5\n <1.5 1>",
        "0.5\nsphere",
        "00012",
        "1.2.3",
        "1e5e5",
        "0e",
        "0.e1",
        "<1, 2>, <3",
        "<1 2>",
        "",
        "   ",
        "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
    };
    for (int p = 0; p < statementPatternCount; ++p) {
        for (const char* text : texts) expectSame(statementPatterns[p], text);
    }
}

TEST(Scanner, MatchesTheLibraryOnRandomText) {
    const char alphabet[] = "0123456789.eE+-xXpPnNaAiIfFtTy,<>{} \n\t";
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> length(0, 14);
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 2);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int n = length(random);
        for (int i = 0; i < n; ++i) text.push_back(alphabet[pick(random)]);
        expectSame(statementPatterns[round % statementPatternCount], text);
        if (HasFatalFailure()) return;
    }
}

// Decimal numbers of every shape the fast conversions take (short and long
// mantissas, the edges of the exact-double path, halfway cases, huge and
// tiny exponents, subnormals), against fscanf.
TEST(Scanner, ReadsDecimalNumbersAsTheLibraryDoes) {
    std::mt19937_64 random(4242);
    const char* fixed[] = {"0.1",
                           "+0.1",
                           "-0.0",
                           "9007199254740993",
                           "2.2250738585072011e-308",
                           "4.9e-324",
                           "2.4703282292062327e-324",
                           "1.7976931348623157e308",
                           "1.7976931348623159e308",
                           "1e400",
                           "1e-400",
                           ".5",
                           "5.",
                           "-.5e+2",
                           "123456789012345678901234567890e-10",
                           "0.30000000000000001665334536937734810635447502136230468750",
                           "9007199254740992",
                           "9007199254740992e22",
                           "9007199254740992e-22",
                           "9007199254740992e23",
                           "1e22",
                           "1e23",
                           "1e-22",
                           "1e-23",
                           "0.0000000000000000000001",
                           "0.00000000000000000000001",
                           "000000000000000000000000000000001.25",
                           "1.0000000000000000000000000000",
                           "-0",
                           "-0e400",
                           "0e-99999999999999999999",
                           "-12.5e-00000000000000000000001"};
    for (const char* text : fixed) expectSame("%lf", text);
    for (int round = 0; round < 20000; ++round) {
        std::string text = round % 3 == 0 ? "-" : round % 7 == 0 ? "+" : "";
        const int digits = 1 + static_cast<int>(random() % 25);
        for (int i = 0; i < digits; ++i) text.push_back(static_cast<char>('0' + random() % 10));
        if (round % 2 == 0) text.insert(text.size() - random() % text.size(), ".");
        if (round % 4 == 0) text += "e" + std::to_string(static_cast<int>(random() % 700) - 350);
        if (round % 4 == 1) text += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
        expectSame("%lf", text);
        if (HasFatalFailure()) return;
    }
}

TEST(Scanner, WordsAndLineSkipping) {
    const std::string text = "  sphere{ rest of line\nnext";
    Scanner s(text.data(), text.size());
    std::string word;
    ASSERT_TRUE(s.readWord(word));
    EXPECT_EQ(word, "sphere{");
    EXPECT_EQ(s.lastWordStart(), 2u);
    s.skipLine(132);
    ASSERT_TRUE(s.readWord(word));
    EXPECT_EQ(word, "next");
    EXPECT_FALSE(s.readWord(word));

    // A line skip takes at most capacity - 1 characters.
    const std::string longLine = std::string(140, 'a') + "\nz";
    Scanner l(longLine.data(), longLine.size());
    l.skipLine(132);
    EXPECT_EQ(l.position(), 131u);

    // An embedded NUL ends the word as a C string would.
    const std::string withNul("eye\0junk { 1", 12);
    Scanner z(withNul.data(), withNul.size());
    ASSERT_TRUE(z.readWord(word));
    EXPECT_EQ(word, "eye");
}

}  // namespace
