#pragma once

// What a key pressed in the window does: q and Esc close it (as its close
// button does), r renders again when watching, c prints the camera shown
// (eye and image statements, to paste into the scene); every other key
// redraws. Home, a special key, returns to the file's camera.
enum class KeyAction { redraw, close, rerender, printCamera };
KeyAction keyAction(unsigned char key, bool watching);
