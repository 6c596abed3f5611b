#pragma once

#include <string>

// What the window tests do as other X clients, kept apart from the tests:
// Xlib's macros (None, Bool, Status) clash with GoogleTest's names.

// Asks the client that owns `window` on `display` to close it, as a window
// manager does (a WM_DELETE_WINDOW message). False when the display cannot
// be opened.
bool requestWindowClose(const std::string& display, unsigned long window);

// A connection to a display, held open while this lives: an X server
// resets itself whenever its last client leaves.
class HeldDisplay {
public:
    explicit HeldDisplay(const std::string& display);
    ~HeldDisplay();
    HeldDisplay(const HeldDisplay&) = delete;
    HeldDisplay& operator=(const HeldDisplay&) = delete;

private:
    void* display_;
};
