#pragma once

// The preview window: a GLUT window of exactly the image's size, titled
// "Glintbox", showing the frame buffer while it fills. runPreview never
// returns; the process ends when the window is closed (its close button, q
// or Esc, or the window destroyed from outside). `watching`: the r key
// renders again.
void runPreview(int argc, char** argv, bool watching);

// Whether an X display with OpenGL can be opened; without one, glimmer
// renders in batch mode.
bool displayAvailable();
