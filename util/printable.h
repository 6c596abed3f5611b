#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text from a scene file or the command line as it may be shown on a
// terminal: control bytes (0x00–0x1F and 0x7F), C1 control characters
// (U+0080–U+009F) and bytes that are not well-formed UTF-8 are written as
// \xNN, so a word cannot move the cursor, retitle the window or clear the
// screen. Every other character is kept as it is.
std::string printable(std::string_view text);

// printable(text), cut after about `longest` characters with a note of the
// text's size, for diagnostics that echo words of any length.
std::string shortened(std::string_view text, size_t longest = 80);
