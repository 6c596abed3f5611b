#pragma once

#include <string>
#include <string_view>

// Text from a scene file or the command line as it may be shown on a
// terminal: control bytes (0x00–0x1F and 0x7F) are written as \xNN, so a
// word cannot move the cursor, retitle the window or clear the screen.
// Every other byte is kept as it is.
std::string printable(std::string_view text);
