/*
 * Keeps module-wide lists, reset by startLookingFor, of every path looked at and every name given,
 * which findTexture and findInclude append to as they resolve names with besideFile; also holds
 * the unsaved-text source that unsavedTextOf asks.
 */
#include "scene/file_lookup.h"

#include <sys/stat.h>

#include <set>

#include "util/paths.h"

namespace {

std::vector<std::string> lookedAt;
std::vector<std::string> named;
// Used only to drop repeats, while `named` keeps the order names were first given.
std::set<std::string> namedOnce;

void noteNamed(const std::string& name) {
    if (namedOnce.insert(name).second) named.push_back(name);
}

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

}  // namespace

std::string findTexture(const std::string& namingFile, const std::string& name) {
    noteNamed(name);
    lookedAt.push_back(name);
    const std::string beside = besideFile(namingFile, name);
    // When the beside path is the name itself, one place is looked at and only it is noted.
    if (beside == name) return name;
    lookedAt.push_back(beside);
    // The name as given wins over the one beside; when neither exists the name as written is
    // returned.
    if (exists(name)) return name;
    return exists(beside) ? beside : name;
}

std::string findInclude(const std::string& namingFile, const std::string& name) {
    noteNamed(name);
    std::string path = besideFile(namingFile, name);
    lookedAt.push_back(path);
    return path;
}

void startLookingFor(const char* sceneFile) {
    lookedAt.clear();
    named.clear();
    namedOnce.clear();
    if (sceneFile != nullptr) lookedAt.emplace_back(sceneFile);
}

const std::vector<std::string>& sceneFilesLookedAt() { return lookedAt; }

const std::vector<std::string>& sceneFilesNamed() { return named; }

namespace {

UnsavedText unsavedSource;

}  // namespace

void setUnsavedText(UnsavedText source) { unsavedSource = std::move(source); }

// With no source set, every path gives null.
const std::string* unsavedTextOf(const std::string& path) { return unsavedSource ? unsavedSource(path) : nullptr; }
