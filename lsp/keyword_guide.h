#pragma once

#include <string>
#include <vector>

// What the guide (docs/scene-format.md, built into the server) says of each
// statement: its keyword, its form and its meaning, from the guide's table
// of statements; and what each number of a statement stands for.

struct KeywordEntry {
    std::string keyword;  // "sphere", "#"
    std::string form;     // "sphere { <x, y, z>, radius }"
    std::string meaning;  // plain text (the guide's links and emphasis dropped)
};

// Every row of the guide's table of statements, in its order.
const std::vector<KeywordEntry>& keywordGuide();

// The row of `word`, or null.
const KeywordEntry* keywordEntry(const std::string& word);

// The form as a snippet to insert: each value a tab stop
// ("sphere { <${1:x}, ${2:y}, ${3:z}>, ${4:radius} }").
std::string snippetOf(const KeywordEntry& entry);

// What the numbers of a statement stand for, in their order ("centre x",
// ..., "radius"); empty for statements without numbers.
std::vector<std::string> numberRoles(const std::string& keyword);

// Parses a guide's table of statements (exposed for the tests).
std::vector<KeywordEntry> parseKeywordTable(const std::string& guide);
