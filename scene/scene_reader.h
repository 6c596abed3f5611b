#pragma once

#include <cstddef>

#include "scene/scene_warnings.h"

// Reads a scene file into the scene tables and the texture table. Prints
// "error opening file ..." or "unrecognized keyword ..." and returns false
// when the file cannot be opened or a word is not a keyword (what was read
// stays); otherwise prints the "Read N objects; M lights" summary and
// returns true. Problems the format lets through silently (values that do
// not match their statement's punctuation, missing texture files) are
// reported on standard error as FILE:LINE: messages. A large scene is read
// on up to `workers` threads, with the same outcome as on one. The paths it
// looked at are in sceneFilesLookedAt() (scene/file_lookup.h).
bool readScene(const char* fileName, int workers = 1);

// Whether the last readScene could open and read its file.
bool sceneFileOpened();

// The switches the last reading's options statements asked for.
const RenderSwitches& sceneSwitches();

// Whether the last reading stopped because a table of the scene could not
// grow in the memory available (said at the statement): such a scene is not
// rendered.
bool sceneRefusedForMemory();

// Where the last reading found the image statement (line 0: nowhere), for
// warnings about the image rectangle.
const Place& imageStatementPlace();

// Where a statement stands in the scene file: from its keyword to the end
// of its line (byte offsets), when the file itself holds it.
struct StatementSpan {
    bool found = false;
    size_t start = 0;
    size_t end = 0;
};

// The scene file's own last eye, image, light_position and include
// statements, as the last reading found them (an eye set by an included
// file is not the scene file's): where a camera moved by hand is written
// back.
struct CameraSpans {
    StatementSpan eye, image, light, include;
};
const CameraSpans& cameraSpans();

// The same for scene text already in memory; `sourceName` names it in
// diagnostics and is the folder its includes and textures are found from.
// With `parts` > 1 the text is read in that many parts, each after the
// first read ahead on a thread of its own, whatever its size (so tests can
// compare it with reading on one thread).
bool readSceneText(const char* text, size_t size, const char* sourceName, int parts = 1);

// Our statement `include { FILE }`: the statements of FILE, found beside
// the file that names it, read as if they stood in its place (the current
// material, texture and translation carry in and back out). A missing,
// unreadable or non-regular file, a cycle or too deep a nesting is a
// FILE:LINE diagnostic; reading goes on after the statement and returns
// false. A reader without it would stop at the unknown word, so no scene
// that reads without it reads differently.
