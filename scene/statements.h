#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scene/scene_tables.h"

// The statements of the scene format, by keyword.

// After each statement the rest of its line is skipped as fgets would skip
// it into a buffer of this size: at most 131 characters, up to a line end.
constexpr size_t lineBufferSize = 132;

// How a statement is read. The first five read nothing but their own text
// and store into the tables and the reading state afterwards, so they can be
// read ahead (see reading_in_parts.h); the others look at files or write the
// camera as they are read.
enum class Form : uint8_t { primitive, material, translate, light, comment, eye, image, texture, include, options };

constexpr bool readsOnlyItsOwnText(Form form) { return form <= Form::comment; }

struct Statement {
    std::string_view keyword;
    Form form;
    ObjectType kind;  // of a primitive
};

// The statement a word begins (compared exactly, case and all), or null when
// the word is no keyword.
const Statement* statementFor(std::string_view word);

// Every keyword, in the order the reader tries them (the comments last).
std::vector<std::string_view> allKeywords();

// The words an options statement takes, each the same as a command-line
// option of glimmer's (smooth: --smooth).
const std::vector<std::string>& optionsWords();

// The keyword a mistyped word most likely meant ("spehre": "sphere"), or "".
std::string nearestKeyword(const std::string& word);
