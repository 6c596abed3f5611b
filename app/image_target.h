#pragma once

#include <string>

// Where glimmer may write its image. A target is refused before anything is
// rendered when it is the scene file itself (the same file, whatever link
// leads to it), a name whose links loop or chain too deep, or an existing
// non-empty regular file that does not begin like an image (see
// beginsLikeAnImage), so a forgotten argument cannot turn the scene, or any
// other document, into a picture. Earlier images and empty files are
// overwritten.

// The refusal line for writing the image of `sceneName` to `imageName`, or ""
// when the target is acceptable.
std::string imageTargetRefusal(const char* sceneName, const char* imageName);

// Whether the image goes where standard output goes: the name "-", or a name
// for what standard output is open to (/dev/stdout, a pipe's /proc/self/fd/1,
// or the file standard output is redirected into). The console lines then go
// to standard error, so the image comes alone.
bool imageIsStandardOutput(const char* imageName);

// The file the image is written to: /dev/stdout for "-", else the name.
const char* imagePath(const char* imageName);
