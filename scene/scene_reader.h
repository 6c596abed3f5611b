#pragma once

#include <cstddef>

// Reads a scene file into the scene tables and the texture table. Prints
// "error opening file ..." or "unrecognized keyword ..." and returns false
// when the file cannot be opened or a word is not a keyword (what was read
// stays); otherwise prints the "Read N objects; M lights" summary and
// returns true. Problems the format lets through silently (values that do
// not match their statement's punctuation, missing texture files) are
// reported on standard error as FILE:LINE: messages.
bool readScene(const char* fileName);

// The same for scene text already in memory; `sourceName` names it in
// diagnostics.
bool readSceneText(const char* text, size_t size, const char* sourceName);
