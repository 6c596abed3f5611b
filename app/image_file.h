#pragma once

#include <string>

// Where an image may be written, and writing it there without ever losing a
// user's file.
//
// A target is refused before anything is rendered when it is the scene file
// itself (the same file, whatever link leads to it), a name whose links loop
// or chain too deep, or an existing non-empty regular file that does not
// begin like an image (a PNM header "P1".."P6", white space and comment
// lines, a width and a height; or the PNG signature), so a forgotten
// argument cannot turn the scene, or any other document, into a picture.
// Earlier images and empty files are overwritten.

// The refusal line for writing the image of `sceneName` to `imageName`, or ""
// when the target is acceptable.
std::string imageTargetRefusal(const char* sceneName, const char* imageName);

// Writes `bytes` as the file `fileName`. A regular file is written as a
// temporary file in the folder of its final path (a link's target, not the
// link) and renamed into place, keeping an existing file's owner, group
// and permission bits, so a failed or interrupted write leaves any earlier
// file as it was (other hard links to it keep the earlier image). Where
// that folder is not writable but the file is, the file is written in
// place, with its space reserved first. An existing file the user could not
// open for writing is not replaced. Devices and pipes, and the file standard
// error is sent to, are written directly. When the file cannot be opened,
// created or replaced, prints "error opening file NAME" on standard output
// and the reason on standard error; when a write, close or rename fails
// after that, the reason on standard error. Names the file as given;
// returns false on any failure.
bool writeImageFile(const char* fileName, const std::string& bytes);

// Reports an image that could not be written: "error opening file NAME" on
// standard output, the reason on standard error. Returns false.
bool imageNotWritten(const char* fileName, const std::string& why);

// Removes the temporary file of a write under way, if there is one. Safe to
// call from a signal handler and from another thread.
void removeImageTemporary();

// For a signal handler: when an in-place write is under way, keeps the
// signal (the writer ends the process with 128 + it once the file is whole)
// and returns true.
bool deferSignalDuringWrite(int signal);

// Whether `fd` writes to the regular file `fileName` (as when standard
// output is redirected into the image).
bool isImageStream(const char* fileName, int fd);
