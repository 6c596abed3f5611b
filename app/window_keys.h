#pragma once

// What a key pressed in the window does: q and Esc close it (as its close
// button does), r renders again when watching; every other key redraws.
enum class KeyAction { redraw, close, rerender };
KeyAction keyAction(unsigned char key, bool watching);
