#pragma once

#include <string>

// Where an image may be written, and writing it there without ever losing a
// user's file.
//
// A target is refused before anything is rendered when it is the scene file
// itself (the same file, whatever link leads to it) or an existing non-empty
// regular file that does not begin like an image (a PNM "P1".."P6" or a
// PNG), so a forgotten argument cannot turn the scene, or any other
// document, into a picture. Earlier images and empty files are overwritten.

// The refusal line for writing the image of `sceneName` to `imageName`, or ""
// when the target is acceptable.
std::string imageTargetRefusal(const char* sceneName, const char* imageName);

// Writes `bytes` as the file `fileName`. A regular file is written as a
// temporary file in the folder of its final path (a link's target, not the
// link) and renamed into place, keeping an existing file's permission bits,
// so a failed or interrupted write leaves any earlier file as it was; where
// that folder is not writable but the file is, the file is written in place.
// Devices and pipes, and the file standard output or standard error is
// sent to, are written directly. On failure prints "error opening file NAME"
// on standard output and the reason on standard error, and returns false.
bool writeImageFile(const char* fileName, const std::string& bytes);

// Reports an image that could not be written: "error opening file NAME" on
// standard output, the reason on standard error. Returns false.
bool imageNotWritten(const char* fileName, const std::string& why);

// Removes the temporary file of a write under way, if there is one. Safe to
// call from a signal handler and from another thread.
void removeImageTemporary();
