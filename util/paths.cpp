/*
 * Each function finds the last '/' with rfind and cuts the text there. lowerExtension goes through
 * baseName, so a dot in a folder name is never taken as the extension.
 */
#include "util/paths.h"

#include <cctype>

std::string folderOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::string_view baseName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string besideFile(std::string_view file, std::string_view name) {
    const size_t slash = file.rfind('/');
    if (name.empty() || name[0] == '/' || slash == std::string_view::npos) return std::string(name);
    return std::string(file.substr(0, slash + 1)) + std::string(name);
}

std::string lowerExtension(std::string_view path) {
    const std::string_view base = baseName(path);
    // For "a.b/c" the base "c" has no dot, so the result is ""; a name ending in '.' gives "" too,
    // and ".profile" gives "profile".
    const size_t dot = base.rfind('.');
    if (dot == std::string_view::npos) return "";
    std::string extension(base.substr(dot + 1));
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}
