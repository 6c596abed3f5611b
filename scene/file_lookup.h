#pragma once

#include <functional>
#include <string>
#include <vector>

// Where the files a scene names are found, and every path a reading looked
// at or for, found or not (glimmer --watch watches them all, so creating a
// missing one counts).

// A texture name is looked up as given (relative to the working directory);
// a relative name that names nothing there is then looked up beside the file
// that names it, so a scene and its textures can be moved together. Both
// places are noted as looked at.
std::string findTexture(const std::string& namingFile, const std::string& name);

// An included file: a relative name is found beside the file that names it.
// Noted as looked at.
std::string findInclude(const std::string& namingFile, const std::string& name);

// The text an editor holds for a file it has open, unsaved, which an include
// of that file reads in place of what is on disk (the language server's
// buffers): a function giving it for a path as the reader found it, or null
// for none. Unset, every file is read from disk.
using UnsavedText = std::function<const std::string*(const std::string& path)>;
void setUnsavedText(UnsavedText source);
const std::string* unsavedTextOf(const std::string& path);

// Starts a new list of paths looked at, with `sceneFile` in it (none when
// null).
void startLookingFor(const char* sceneFile);

// Every path looked at or for since the last startLookingFor.
const std::vector<std::string>& sceneFilesLookedAt();

// Every texture and include name the scene and its includes gave since the
// last startLookingFor, as written, each once (the page places the files
// they name).
const std::vector<std::string>& sceneFilesNamed();
