#include "scene/scene_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "scene/file_lookup.h"
#include "scene/reading_in_parts.h"
#include "scene/scanner.h"
#include "scene/scene_tables.h"
#include "scene/scene_warnings.h"
#include "scene/statement_values.h"
#include "scene/statements.h"
#include "scene/texture_table.h"
#include "util/command_options.h"
#include "util/file_contents.h"
#include "util/printable.h"
#include "util/report.h"

namespace {

// The longest texture file name a statement may give.
constexpr size_t maxTextureName = 131;
// A full table written out takes some 30 MB; anything far beyond that is not
// a scene (an endless device, say). The scene and the files it includes
// share this budget: what they hold at once, the files being read nested
// in one another, stays within it.
constexpr size_t maxSceneInputBytes = size_t{256} << 20;
// A budget in words: "256 MiB", "1.5 MiB".
std::string bytesInMiB(size_t bytes) {
    char text[32];
    const double mib = static_cast<double>(bytes) / (1 << 20);
    std::snprintf(text, sizeof text, mib == static_cast<double>(bytes >> 20) ? "%.0f MiB" : "%.1f MiB", mib);
    return text;
}

// Included files nest at most this deep (the scene itself is the first).
constexpr size_t maxIncludeDepth = 16;
// The longest file name an include statement may give.
constexpr size_t maxIncludeName = 4095;
// A scene is read in parts on several threads only when each part has at
// least this many bytes; smaller ones read faster than a thread starts.
constexpr size_t minPartBytes = size_t{256} << 10;
// UTF-8's byte order mark.
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
// Words longer than this get no "did you mean" (no keyword is near them).
constexpr size_t maxHintedWord = 40;

// Tells which line of the text a position is on; positions must be asked in
// increasing order, so counting stays one pass over the text.
class LineCounter {
public:
    explicit LineCounter(const Scanner& s) : scanner_(s) {}
    int lineAt(size_t pos) {
        const char* text = scanner_.text();
        while (counted_ < pos) {
            const void* nl = std::memchr(text + counted_, '\n', pos - counted_);
            if (nl == nullptr) {
                counted_ = pos;
                break;
            }
            counted_ = static_cast<size_t>(static_cast<const char*>(nl) - text) + 1;
            ++line_;
        }
        return line_;
    }

private:
    const Scanner& scanner_;
    size_t counted_ = 0;
    int line_ = 1;
};

// What reading a scene carries from statement to statement, across the files
// it includes: the current translation, material and texture, the tables'
// fill, and what the warnings need.
struct ReadingState {
    Vector translation;
    int32_t currentTexture = -1;
    int32_t currentMaterial = 0;
    char textureName[maxTextureName + 1] = "";
    bool outOfMemory = false;  // a table could not grow: the scene is refused
    ReadingFacts facts;

    // The files being read, outermost first, each as shown and as identified
    // on its file system, so an include that leads back is seen.
    struct Open {
        std::string shown;
        bool known = false;  // whether device and inode are
        dev_t device = 0;
        ino_t inode = 0;
    };
    std::vector<Open> chain;
    // What is left of maxSceneInputBytes while the files of `chain` are held.
    size_t bytesLeft = maxSceneInputBytes;
    bool includeFailed = false;
    bool stopped = false;  // a word that is no keyword: reading stops everywhere
};

// Whether the last readScene could open and read its file.
bool sceneOpened = false;
bool refusedForMemory = false;
RenderSwitches switchesAsked;
// Where the last reading found the image statement.
Place imagePlace;
// Where the scene file's own camera statements stand.
CameraSpans spans;

// A statement read from a copy of its record: a copy is constructed, not
// assigned, since assigning a Color cuts components above 1 and reading them
// in place does not. A slot holds its start-up contents until its statement
// is read, so the copy gives it the values reading in place would have.
template <typename Record>
void storeRecord(Record& slot, const Record& record) {
    std::destroy_at(&slot);
    std::construct_at(&slot, record);
}

// Reads the statements of one file into the tables, one after the other.
// Each statement is read where it stands (its values straight into their
// table slot) or, in a large scene, stored from what a helper read ahead.
class SceneReader : private StatementValues::Listener {
public:
    SceneReader(const char* text, size_t size, const char* sourceName, ReadingState& shared)
        : text_(text, size),
          scanner_(text, size),
          lines_(scanner_),
          sourceName_(sourceName),
          shownName_(printable(sourceName)),
          shared_(shared) {}

    // Reads every statement; false when a word is not a keyword (reading
    // stops, in this file and in those that include it). `ahead`, when
    // given, holds the statements helpers read ahead in this text.
    bool readStatements(ReadingInParts* ahead = nullptr);

private:
    // Reads a statement and stores it; with values read ahead, stores those.
    void statement(const Statement& st, const AheadValues* ahead = nullptr);
    void primitive(const Statement& st, const SceneObject* ahead);
    void translateStatement(const Statement& st, const Vector* ahead);
    void material(const Statement& st, const Material* ahead);
    void lightPosition(const Statement& st, const Vector* ahead);
    void comment(const Statement& st);
    // The rest of a statement's line is skipped: said when it holds more
    // than a closing brace and a comment.
    void warnOfSkippedText(const Statement& st);
    // Notes where the scene file's own camera statements and the ones they
    // follow stand (the statement ends at `end`).
    void noteSpan(const Statement& st, size_t end);
    void eyeStatement(const Statement& st);
    void imageStatement(const Statement& st);
    void texture(const Statement& st);
    void include(const Statement& st);

    StatementValues valuesOf(const Statement& st) { return StatementValues(scanner_, st.keyword, *this); }
    // A pattern that did not match completely, said where it happened (once
    // per statement; a missing brace gets its own line).
    void mismatch(const StatementValues& values, StatementValues::Names names, const Scanner::Match& m) override;
    void diagnose(size_t pos, const std::string& message);
    void warn(const std::string& message) { warnAt(here(), shownName_, message); }
    void optionsStatement();
    // A table that cannot grow: the scene is refused and reading stops.
    void refuseForMemory(const char* what) {
        diagnose(statementStart_, std::string("no memory for more ") + what + " (" + std::to_string(objectCount) +
                                      " primitives read): the scene does not fit in the memory available, so it is "
                                      "not rendered");
        shared_.outOfMemory = true;
        shared_.stopped = true;
        statementReported_ = true;
    }
    Place here() { return Place{shownName_, lines_.lineAt(statementStart_)}; }

    bool startsWithByteOrderMark() const { return text_.substr(0, byteOrderMark.size()) == byteOrderMark; }

    std::string_view text_;
    Scanner scanner_;
    LineCounter lines_;
    const char* sourceName_;
    std::string shownName_;      // sourceName_ as it may be printed
    size_t statementStart_ = 0;  // the current statement's keyword
    bool statementReported_ = false;
    ReadingState& shared_;
};

void SceneReader::diagnose(size_t pos, const std::string& message) {
    reportNote(shownName_ + ":" + std::to_string(lines_.lineAt(pos)) + ": " + message);
}

void SceneReader::mismatch(const StatementValues& values, StatementValues::Names names, const Scanner::Match& m) {
    // A missing opening brace is harmless on its own; it gets its own line
    // and the values are still checked.
    const bool isBrace = m.failedAt[0] == '{';
    if (isBrace || !statementReported_) diagnose(scanner_.position(), values.describe(names, m));
    if (!isBrace) statementReported_ = true;
}

bool SceneReader::readStatements(ReadingInParts* ahead) {
    const ReadingInParts::Store storeAhead = [&](const Statement& st, size_t wordStart, size_t end,
                                                 const AheadValues& values) {
        statementStart_ = wordStart;
        statement(st, &values);
        noteSpan(st, end);
    };
    std::string word;
    // A byte order mark (as Notepad saves UTF-8) is no text of the scene:
    // skipped, silently.
    if (scanner_.position() == 0 && startsWithByteOrderMark()) scanner_.moveTo(byteOrderMark.size());
    for (;;) {
        if (ahead != nullptr) scanner_.moveTo(ahead->storeFrom(scanner_.position(), storeAhead));
        if (!scanner_.readWord(word)) break;
        statementStart_ = scanner_.lastWordStart();
        statementReported_ = false;
        const Statement* st = statementFor(word);
        if (st != nullptr) {
            statement(*st);
            if (st->form != Form::comment && !statementReported_) warnOfSkippedText(*st);
        } else {
            reportConsole("unrecognized keyword " + printable(word));
            const std::string near = word.size() <= maxHintedWord ? nearestKeyword(word) : "";
            diagnose(statementStart_, "unrecognized keyword '" + shortened(word) + "': reading stops here" +
                                          (near.empty() ? "" : "; did you mean '" + near + "'?"));
            shared_.stopped = true;
        }
        if (shared_.stopped) return false;
        scanner_.skipLine(lineBufferSize);
        noteSpan(*st, scanner_.position());
    }
    return true;
}

void SceneReader::noteSpan(const Statement& st, size_t end) {
    if (shared_.chain.size() != 1) return;  // an included file's
    StatementSpan* span = st.form == Form::eye       ? &spans.eye
                          : st.form == Form::image   ? &spans.image
                          : st.form == Form::light   ? &spans.light
                          : st.form == Form::include ? &spans.include
                                                     : nullptr;
    if (span != nullptr) *span = StatementSpan{true, statementStart_, end};
}

void SceneReader::statement(const Statement& st, const AheadValues* ahead) {
    switch (st.form) {
    case Form::primitive:
        primitive(st, ahead != nullptr ? ahead->object : nullptr);
        break;
    case Form::material:
        material(st, ahead != nullptr ? ahead->material : nullptr);
        break;
    case Form::translate:
        translateStatement(st, ahead != nullptr ? ahead->point : nullptr);
        break;
    case Form::light:
        lightPosition(st, ahead != nullptr ? ahead->point : nullptr);
        break;
    case Form::comment:
        if (ahead == nullptr) comment(st);  // one read ahead had nothing to say
        break;
    case Form::eye:
        eyeStatement(st);
        break;
    case Form::image:
        imageStatement(st);
        break;
    case Form::texture:
        texture(st);
        break;
    case Form::include:
        include(st);
        break;
    case Form::options:
        optionsStatement();
        break;
    }
}

// options { WORD ... }: the switches the scene asks for, each as its
// command-line option; on one line. An unknown word is said at its line
// with the nearest known one.
void SceneReader::optionsStatement() {
    const char* text = scanner_.text();
    const size_t start = scanner_.position();
    size_t end = start;
    while (end < scanner_.size() && text[end] != '\n') ++end;
    std::istringstream words(std::string(text + start, end - start));
    const std::vector<std::string>& known = optionsWords();
    RenderSwitches& asked = shared_.facts.asked;
    std::string word;
    bool opened = false;
    while (words >> word) {
        if (word == "{" && !opened) {
            opened = true;
        } else if (word == "}") {
            break;
        } else if (word == "smooth") {
            asked.smooth = true;
        } else if (word == "bounded_shadows") {
            asked.boundedShadows = true;
        } else if (word == "closed_edges") {
            asked.closedEdges = true;
        } else {
            const std::string near = nearestWord(word, known);
            diagnose(statementStart_, "options: unknown word '" + shortened(word) + "'" +
                                          (near.empty() ? "" : "; did you mean '" + near + "'?") +
                                          " (the words are smooth, bounded_shadows, closed_edges)");
            statementReported_ = true;
        }
    }
    scanner_.moveTo(end);
}

void SceneReader::warnOfSkippedText(const Statement& st) {
    const std::string skipped = skippedAfterStatement(scanner_);
    if (skipped.empty()) return;
    // A second statement on the line, after the first one's brace?
    size_t at = skipped[0] == '}' ? 1 : 0;
    while (at < skipped.size() && isScanSpace(static_cast<unsigned char>(skipped[at]))) ++at;
    size_t end = at;
    while (end < skipped.size() && !isScanSpace(static_cast<unsigned char>(skipped[end]))) ++end;
    const bool secondStatement = statementFor(std::string_view(skipped).substr(at, end - at)) != nullptr;
    warn(std::string(st.keyword) + ": '" + shortened(skipped) + "' after it is skipped unread" +
         (secondStatement ? ": one statement is read per line; put each on a line of its own" : ""));
}

// A comment runs to the end of its line only as far as the rest of a line is
// skipped: a longer one's tail is read as statements. Said where it happens,
// so the "unrecognized keyword" that usually follows is explained.
void SceneReader::comment(const Statement& st) {
    if (!commentOutrunsItsLine(scanner_)) return;
    warn("comment longer than " + std::to_string(lineBufferSize - 1) + " characters after its '" +
         std::string(st.keyword) + "': the rest of the line is read as statements");
}

void SceneReader::eyeStatement(const Statement& st) {
    shared_.facts.eye = here();
    valuesOf(st).readPoint(eye);
}

void SceneReader::translateStatement(const Statement& st, const Vector* ahead) {
    if (ahead != nullptr) {
        storeRecord(shared_.translation, *ahead);
    } else {
        valuesOf(st).readPoint(shared_.translation);
    }
}

void SceneReader::imageStatement(const Statement& st) {
    shared_.facts.image = here();
    valuesOf(st).readImageCorners(imagePlane);
}

void SceneReader::lightPosition(const Statement& st, const Vector* ahead) {
    if (!lightPositions.makeRoom(static_cast<size_t>(lightCount))) return refuseForMemory("lights");
    Vector& light = lightPositions[lightCount];
    if (ahead != nullptr) {
        storeRecord(light, *ahead);
    } else {
        valuesOf(st).readPoint(light);
    }
    ++lightCount;
}

void SceneReader::material(const Statement& st, const Material* ahead) {
    int& materialsRead = shared_.facts.materialsRead;
    if (!materials.makeRoom(static_cast<size_t>(materialsRead))) return refuseForMemory("materials");
    shared_.currentMaterial = materialsRead;
    Material& m = materials[materialsRead];
    if (ahead != nullptr) {
        storeRecord(m, *ahead);
    } else {
        valuesOf(st).readMaterial(m);
    }
    ++materialsRead;
}

void SceneReader::primitive(const Statement& st, const SceneObject* ahead) {
    ReadingFacts& facts = shared_.facts;
    if (facts.firstPrimitive.line == 0) facts.firstPrimitive = here();
    if ((st.kind == typeSmoothTriangle || st.kind == typeSmoothTexturedTriangle) && facts.smoothTriangles++ == 0) {
        facts.firstSmooth = here();
    }
    if (!objects.makeRoom(static_cast<size_t>(objectCount))) return refuseForMemory("primitives");
    SceneObject& o = objects[objectCount];
    if (ahead != nullptr) {
        storeRecord(o, *ahead);
    } else {
        valuesOf(st).readPrimitive(st.kind, o);
    }
    o.material = shared_.currentMaterial;
    o.texture = isTextured(st.kind) ? shared_.currentTexture : -1;
    applyTranslation(shared_.translation);
    ++objectCount;
}

void SceneReader::texture(const Statement& st) {
    shared_.currentTexture = textures.count;
    valuesOf(st).brace();
    const size_t nameStart = scanner_.position();
    std::string name;
    const bool gotName = scanner_.readWord(name);
    if (!gotName) {
        diagnose(scanner_.position(), "texture: expected a file name, found the end of the file");
    } else if (name.size() > maxTextureName) {
        diagnose(nameStart, "texture: file name longer than 131 characters; the slot stays empty");
        textures.load(nullptr);
        return;
    } else {
        std::memcpy(shared_.textureName, name.c_str(), name.size() + 1);
    }
    const std::string path = findTexture(sourceName_, shared_.textureName);
    const TextureLoad loaded = textures.load(path.c_str());
    const std::string shown = "texture '" + printable(path) + "': ";
    if (loaded.tableFull) {
        diagnose(nameStart, shown + loaded.problem +
                                ", so it is not loaded and textured primitives after it show "
                                "their material's colour");
    } else if (!loaded.loaded && !loaded.stopped) {
        diagnose(nameStart, shown + loaded.problem +
                                "; the slot stays empty and its primitives show their "
                                "material's colour");
    } else if (!loaded.warning.empty()) {
        warn(shown + loaded.warning);
    }
}

// include { FILE }: FILE's statements are read as if they stood here, with
// the current material, texture and translation going in and coming back
// out. A relative FILE is found in the folder of the file that names it.
// Nothing blocks (only regular files are opened, without waiting) and
// nothing loops (a file already being read, or too deep a nesting, is
// refused); a refused include is skipped and makes the reading fail.
void SceneReader::include(const Statement& st) {
    valuesOf(st).brace();
    const size_t nameStart = scanner_.position();
    std::string name;
    if (!scanner_.readWord(name)) {
        diagnose(scanner_.position(), "include: expected a file name, found the end of the file");
        shared_.includeFailed = true;
        return;
    }
    if (name.size() > maxIncludeName) {
        diagnose(nameStart, "include: file name longer than " + std::to_string(maxIncludeName) +
                                " characters; its statements are not read");
        shared_.includeFailed = true;
        return;
    }
    const std::string path = findInclude(sourceName_, name);
    const std::string shownPath = printable(path);
    auto chainText = [&] {
        std::string text;
        for (const ReadingState::Open& open : shared_.chain) text += open.shown + " includes ";
        return text + shownPath;
    };
    auto refuse = [&](const std::string& why) {
        diagnose(nameStart, "include '" + shownPath + "': " + why + "; its statements are not read");
        shared_.includeFailed = true;
    };
    if (shared_.chain.size() >= maxIncludeDepth) {
        refuse("includes nest deeper than " + std::to_string(maxIncludeDepth) + " files (" + chainText() + ")");
        return;
    }
    std::string problem;
    const int fd = openRegularFile(path.c_str(), problem);
    if (fd < 0) {
        refuse(problem);
        return;
    }
    struct stat info;
    const bool identified = fstat(fd, &info) == 0;
    for (const ReadingState::Open& open : shared_.chain) {
        if (identified && open.known && open.device == info.st_dev && open.inode == info.st_ino) {
            close(fd);
            refuse("it is already being read, a cycle (" + chainText() + ")");
            return;
        }
    }
    // An editor's unsaved text of the file, when it has one, in place of
    // what is on disk (the file is opened all the same: it is who it is).
    std::vector<char> text;
    FileRead read = FileRead::ok;
    int error = 0;
    if (const std::string* unsaved = unsavedTextOf(path)) {
        read = unsaved->size() > shared_.bytesLeft ? FileRead::tooLarge : FileRead::ok;
        if (read == FileRead::ok) text.assign(unsaved->begin(), unsaved->end());
    } else {
        read = readDescriptorContents(fd, shared_.bytesLeft, text);
        error = errno;
    }
    close(fd);
    if (read == FileRead::tooLarge) {
        refuse("larger than what is left (" + bytesInMiB(shared_.bytesLeft) + ") of the " +
               bytesInMiB(maxSceneInputBytes) + " the scene and its includes may hold at once");
        return;
    }
    if (read != FileRead::ok) {
        refuse(std::strerror(error));
        return;
    }
    shared_.chain.push_back(ReadingState::Open{shownPath, identified, info.st_dev, info.st_ino});
    shared_.bytesLeft -= text.size();
    SceneReader inner(text.data(), text.size(), path.c_str(), shared_);
    inner.readStatements();
    shared_.bytesLeft += text.size();
    shared_.chain.pop_back();
}

// A whole scene: its statements (in `parts` parts, each after the first read
// ahead by a helper thread), then the summary and the warnings.
bool readWholeScene(const char* text, size_t size, const char* sourceName, const struct stat* identity, int parts) {
    lightCount = 0;
    ReadingState state;
    state.bytesLeft = maxSceneInputBytes - std::min(size, maxSceneInputBytes);
    state.chain.push_back(ReadingState::Open{printable(sourceName), identity != nullptr,
                                             identity != nullptr ? identity->st_dev : 0,
                                             identity != nullptr ? identity->st_ino : 0});
    bool complete;
    {
        ReadingInParts ahead(text, size, parts);
        SceneReader reader(text, size, sourceName, state);
        complete = reader.readStatements(ahead.active() ? &ahead : nullptr);
    }
    if (complete) {
        reportConsole("Read " + std::to_string(objectCount) + " objects; " + std::to_string(lightCount) + " lights");
    }
    refusedForMemory = state.outOfMemory;
    switchesAsked = state.facts.asked;
    if (!refusedForMemory) warnAboutThePicture(state.facts, printable(sourceName));
    imagePlace = state.facts.image;
    return complete && !state.includeFailed;
}

}  // namespace

bool readSceneText(const char* text, size_t size, const char* sourceName, int parts) {
    refusedForMemory = false;
    switchesAsked = RenderSwitches{};
    startLookingFor(nullptr);
    imagePlace = Place{};
    spans = CameraSpans{};
    return readWholeScene(text, size, sourceName, nullptr, parts);
}

bool sceneFileOpened() { return sceneOpened; }

bool sceneRefusedForMemory() { return refusedForMemory; }

const RenderSwitches& sceneSwitches() { return switchesAsked; }

const Place& imageStatementPlace() { return imagePlace; }

const CameraSpans& cameraSpans() { return spans; }

bool readScene(const char* fileName, int workers) {
    refusedForMemory = false;
    switchesAsked = RenderSwitches{};
    startLookingFor(fileName);
    imagePlace = Place{};
    spans = CameraSpans{};
    // A regular file only, opened without waiting: a pipe in the scene's
    // place is refused at once instead of waiting for a writer.
    std::string problem;
    const int fd = openRegularFile(fileName, problem);
    std::vector<char> text;
    FileRead read = FileRead::cannotOpen;
    if (fd >= 0) {
        read = readDescriptorContents(fd, maxSceneInputBytes, text);
        if (read == FileRead::readError) problem = std::strerror(errno);
    }
    struct stat identity;
    const bool identified = fd >= 0 && fstat(fd, &identity) == 0;
    if (fd >= 0) close(fd);
    sceneOpened = read == FileRead::ok;
    if (read != FileRead::ok) {
        const std::string shown = printable(fileName);
        reportConsole("error opening file " + shown);
        switch (read) {
        case FileRead::tooLarge:
            reportNote(shown + ": cannot read: larger than " + std::to_string(maxSceneInputBytes >> 20) + " MiB");
            break;
        case FileRead::readError:
            reportNote(shown + ": cannot read: " + problem);
            break;
        default:
            reportNote(shown + ": cannot open: " + problem);
            break;
        }
        return false;
    }
    const int parts = static_cast<int>(std::clamp<size_t>(text.size() / minPartBytes, 1, std::max(workers, 1)));
    return readWholeScene(text.data(), text.size(), fileName, identified ? &identity : nullptr, parts);
}
