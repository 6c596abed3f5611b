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

// Whether `fd` writes to the regular file `fileName` (as when standard
// output is redirected into the image).
bool isImageStream(const char* fileName, int fd);
