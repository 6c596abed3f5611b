#pragma once

#include <string>

// Asks the client that owns `window` on `display` to close it, as a window
// manager does (a WM_DELETE_WINDOW message). False when the display cannot
// be opened.
bool requestWindowClose(const std::string& display, unsigned long window);
