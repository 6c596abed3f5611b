#pragma once

#include <string>
#include <string_view>

// Paths as plain text, split at their last '/': nothing here looks at the
// file system.

// The folder a path names its file in: "a/b.scn" → "a", "b.scn" → ".",
// "/b.scn" → "/".
std::string folderOf(std::string_view path);

// The last component: "a/b.scn" → "b.scn".
std::string_view baseName(std::string_view path);

// A relative `name` as written inside `file`, found beside it: "scenes/a.scn"
// and "t.bmp" give "scenes/t.bmp". An absolute name, or a file given without
// a folder, leaves `name` as it is (found from the working directory).
std::string besideFile(std::string_view file, std::string_view name);

// The extension of the last component in lower case, without its dot ("" when
// it has none): "Model.OBJ" → "obj".
std::string lowerExtension(std::string_view path);
