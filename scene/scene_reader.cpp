#include "scene/scene_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "scene/file_contents.h"
#include "scene/printable.h"
#include "scene/scanner.h"
#include "scene/scene_tables.h"
#include "scene/startup_table.h"
#include "scene/texture_table.h"

namespace {

// "fgets" skips the rest of a statement's line with a buffer of this size.
constexpr size_t lineBufferSize = 132;
// The longest texture file name a statement may give.
constexpr size_t maxTextureName = 131;
// A full table written out takes some 30 MB; anything far beyond that is not
// a scene (an endless device, say).
constexpr size_t maxSceneFileBytes = size_t{256} << 20;
// Included files nest at most this deep (the scene itself is the first).
constexpr size_t maxIncludeDepth = 16;
// The longest file name an include statement may give.
constexpr size_t maxIncludeName = 4095;
// A scene is read in parts on several threads only when each part has at
// least this many bytes; smaller ones read faster than a thread starts.
constexpr size_t minPartBytes = size_t{256} << 10;
// The reader's own part (the first) is this many times as long as a
// helper's: a helper reads into fresh memory, which costs it more per
// statement than the reader pays for reading into its tables and then
// storing what the helpers read.
constexpr double readerShare = 1.2;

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

// Where something was first seen: a file as it may be printed and a line
// (0: never).
struct Place {
    std::string file;
    int line = 0;
};

// What reading a scene carries from statement to statement, across the files
// it includes: the current translation, material and texture, the tables'
// fill, and what the warnings need.
struct ReadingState {
    Vector translation;
    int32_t currentTexture = -1;
    int32_t materialsRead = 0;
    int32_t currentMaterial = 0;
    char textureName[maxTextureName + 1] = "";
    SceneObject overflow;
    bool objectsFullReported = false;
    bool materialsFullReported = false;
    bool lightsFullReported = false;

    Place firstPrimitive;
    Place firstSmooth;
    int smoothTriangles = 0;
    Place eye;
    Place image;

    // The files being read, outermost first, each as shown and as identified
    // on its file system, so an include that leads back is seen.
    struct Open {
        std::string shown;
        bool known = false;  // whether device and inode are
        dev_t device = 0;
        ino_t inode = 0;
    };
    std::vector<Open> chain;
    bool includeFailed = false;
    bool stopped = false;  // a word that is no keyword: reading stops everywhere
};

// Every path the last reading looked at or for.
std::vector<std::string> looked;
bool opened = false;

// How a statement is read. The first five read nothing but their own text
// and store into the tables and reading state afterwards, so they can be
// read ahead (below); the others look at files or write the camera as they
// read.
enum class Form : uint8_t { primitive, material, translate, light, comment, eye, image, texture, include };

struct Statement {
    std::string_view keyword;
    Form form;
    ObjectType kind;  // of a primitive
};

// Every keyword the format knows.
constexpr Statement statements[] = {
    {"eye", Form::eye, {}},
    {"translate", Form::translate, {}},
    {"image", Form::image, {}},
    {"light_position", Form::light, {}},
    {"material", Form::material, {}},
    {"texture", Form::texture, {}},
    // Ours: the statements of another file, read in this one's place.
    {"include", Form::include, {}},
    {"sphere", Form::primitive, typeEllipsoid},
    {"squished_sphere", Form::primitive, typeEllipsoid},
    {"textured_sphere", Form::primitive, typeTexturedSphere},
    {"cylinder", Form::primitive, typeCylinder},
    {"cone", Form::primitive, typeCone},
    {"triangle", Form::primitive, typeTriangle},
    {"smooth_triangle", Form::primitive, typeSmoothTriangle},
    {"textured_triangle", Form::primitive, typeTexturedTriangle},
    {"smooth_textured_triangle", Form::primitive, typeSmoothTexturedTriangle},
    // Comments: the rest of the line is skipped like any statement's.
    {"#", Form::comment, {}},
    {"/*", Form::comment, {}},
};

const Statement* statementFor(const std::string& word) {
    for (const Statement& st : statements) {
        if (st.keyword == word) return &st;
    }
    return nullptr;
}

// Reading a large scene in parts. A statement's reading depends only on
// where in the text it begins: its keyword, its values, where it ends and
// what it reports are the same whatever came before (only storing it
// depends on the state: the current material, the translation, the tables'
// fill). So a helper thread can read the statements of a later part of the
// text ahead, guessing that one begins at the start of the part's first line
// and again after each line it cannot read ahead. The reader, arriving at a
// position where a helper read a statement, is in step with it from there:
// it stores the statements read ahead, one after the other, exactly as if it
// had read them itself. A guess that was wrong is simply never arrived at.
// What a helper cannot read ahead (the statements that open files or write
// the camera, and any statement that would report something) it leaves to
// the reader.
struct AheadStatement {
    size_t start;      // where reading it began (before the blanks ahead of its keyword)
    size_t wordStart;  // its keyword
    size_t end;        // where the next statement's reading begins
    const Statement* statement;
    uint32_t value;  // its values: which of the part's objects, materials or points
};

struct AheadPart {
    size_t begin = 0, end = 0;  // statements beginning in [begin, end) are read ahead
    std::vector<AheadStatement> statements;
    std::vector<SceneObject> objects;
    std::vector<Material> materials;
    std::vector<Vector> points;
    std::thread helper;
    void finish() {
        if (helper.joinable()) helper.join();
    }
};

// The parts of one text, and how far the reader has come through their
// statements.
struct AheadReading {
    std::vector<AheadPart> parts;
    size_t part = 0;  // the first part the reader has not passed
    size_t next = 0;  // the first of its statements not behind the reader
    ~AheadReading() {
        for (AheadPart& p : parts) p.finish();
    }
};

// A statement read ahead was read completely, so making its slot a copy of
// its record gives the slot the values reading in place would have given it
// (a slot holds its start-up contents until its statement is read). A copy
// is constructed, not assigned: assigning a Color cuts components above 1,
// reading them in place does not.
template <typename Record>
void storeRecord(Record& slot, const Record& record) {
    std::destroy_at(&slot);
    std::construct_at(&slot, record);
}

class SceneReader {
public:
    SceneReader(const char* text, size_t size, const char* sourceName, ReadingState& shared)
        : scanner_(text, size),
          lines_(scanner_),
          sourceName_(sourceName),
          shownName_(printable(sourceName)),
          shared_(shared) {}

    // Reads every statement; false when a word is not a keyword (reading
    // stops, in this file and in those that include it).
    bool readStatements();
    // The whole scene: its statements, then the summary and the warnings;
    // in `parts` parts, each after the first read ahead by a helper thread.
    bool run(int parts);
    // On a helper thread: reads ahead the statements beginning in the part.
    void readAhead(AheadPart& part);

private:
    using Names = std::initializer_list<const char*>;

    // Reads a statement and stores it; with `part`, stores the one a helper
    // read ahead there (its values at `value`).
    void statement(const Statement& st, const AheadPart* part = nullptr, uint32_t value = 0);
    // Each statement that can be read ahead: stores the given values, or
    // reads them first when none are given.
    void primitive(std::string_view keyword, ObjectType type, const SceneObject* ahead);
    void translateStatement(const Vector* ahead);
    void material(const Material* ahead);
    void lightPosition(const Vector* ahead);
    void comment();
    // Reading alone, into the given record.
    void readPrimitive(std::string_view keyword, ObjectType type, SceneObject& o);
    void readMaterial(Material& m);
    void readPoint(Vector& v);
    bool readOneAhead(const Statement& st, AheadPart& part, uint32_t& value);
    // Stores the statements read ahead that begin where the reader stands.
    void catchUp();
    void eyeStatement();
    void imageStatement();
    void texture();
    void include();

    // Applies one pattern; when it does not match completely, says where on
    // standard error (once per statement).
    void scan(const char* pattern, Names names, std::initializer_list<double*> out);
    void brace() { scan(" { ", {}, {}); }
    void reportMismatch(Names names, const Scanner::Match& m);
    std::string describeNext() const;
    void diagnose(size_t pos, const std::string& message);
    int statementLine() { return lines_.lineAt(statementStart_); }
    std::string texturePath(const std::string& name) const;
    void warn(const Place& place, const std::string& message) const;
    void warnAboutThePicture() const;
    Place here() { return Place{shownName_, statementLine()}; }

    Scanner scanner_;
    LineCounter lines_;
    const char* sourceName_;
    std::string shownName_;  // sourceName_ as it may be printed
    std::string keyword_;
    size_t statementStart_ = 0;  // the current statement's keyword
    bool statementReported_ = false;
    ReadingState& shared_;
    AheadReading* ahead_ = nullptr;  // the statements helpers read ahead
    bool readingAhead_ = false;      // on a helper: nothing is reported or stored
    bool failed_ = false;            // a statement read ahead did not match its pattern
};

void SceneReader::diagnose(size_t pos, const std::string& message) {
    std::fprintf(stderr, "%s:%d: %s\n", shownName_.c_str(), lines_.lineAt(pos), message.c_str());
}

std::string SceneReader::describeNext() const {
    const int c = scanner_.peek();
    if (c < 0) return "the end of the file";
    if (c == '\n' || c == '\r') return "the end of the line";
    if (isScanSpace(c)) return "a blank";
    std::string token;
    for (size_t p = scanner_.position(); p < scanner_.size() && token.size() < 16; ++p) {
        const char ch = scanner_.text()[p];
        if (isScanSpace(static_cast<unsigned char>(ch)) || ch == '\0') break;
        token.push_back(ch);
    }
    return "'" + printable(token) + "'";
}

void SceneReader::reportMismatch(Names names, const Scanner::Match& m) {
    std::string message = keyword_ + ": ";
    const char* const* name = names.begin();
    if (m.failedAt[0] == '%') {
        message += "expected a number for the " + std::string(name[m.stored]);
    } else {
        message += "expected '" + std::string(1, m.failedAt[0]) + "'";
        const bool valueBefore = m.stored > 0;
        if (m.failedAt[0] == '{') {
            message += " after " + keyword_;
        } else if (valueBefore) {
            message += " right after the " + std::string(name[m.stored - 1]);
        } else if (m.stored < static_cast<int>(names.size())) {
            message += " before the " + std::string(name[m.stored]);
        }
    }
    message += ", found " + describeNext();
    diagnose(scanner_.position(), message);
}

void SceneReader::scan(const char* pattern, Names names, std::initializer_list<double*> out) {
    const Scanner::Match m = scanner_.scan(pattern, out.begin());
    if (m.complete) return;
    if (readingAhead_) {
        failed_ = true;
        return;
    }
    // A missing opening brace is harmless on its own; it gets its own line
    // and the values are still checked.
    const bool isBrace = m.failedAt[0] == '{';
    if (isBrace || !statementReported_) reportMismatch(names, m);
    if (!isBrace) statementReported_ = true;
}

bool SceneReader::readStatements() {
    std::string word;
    while (true) {
        if (ahead_ != nullptr) catchUp();
        if (!scanner_.readWord(word)) break;
        keyword_ = word;
        statementStart_ = scanner_.lastWordStart();
        statementReported_ = false;
        if (const Statement* st = statementFor(word)) {
            statement(*st);
        } else {
            std::printf("unrecognized keyword %s\n", printable(word).c_str());
            diagnose(statementStart_, "unrecognized keyword '" + shortened(word) + "': reading stops here");
            shared_.stopped = true;
        }
        if (shared_.stopped) return false;
        scanner_.skipLine(lineBufferSize);
    }
    return true;
}

void SceneReader::catchUp() {
    AheadReading& a = *ahead_;
    while (a.part < a.parts.size()) {
        AheadPart& part = a.parts[a.part];
        const size_t at = scanner_.position();
        if (at < part.begin) return;
        part.finish();
        const std::vector<AheadStatement>& read = part.statements;
        while (a.next < read.size() && read[a.next].start < at) ++a.next;
        if (a.next == read.size()) {
            ++a.part;
            a.next = 0;
            continue;
        }
        if (read[a.next].start != at) return;
        // In step: the statements that follow one another from here.
        do {
            const AheadStatement& s = read[a.next];
            statementStart_ = s.wordStart;
            statement(*s.statement, &part, s.value);
        } while (++a.next < read.size() && read[a.next].start == read[a.next - 1].end);
        scanner_.moveTo(read[a.next - 1].end);
    }
}

// Reads one statement's values into the part's tables; false when it cannot
// be read ahead.
bool SceneReader::readOneAhead(const Statement& st, AheadPart& part, uint32_t& value) {
    switch (st.form) {
    case Form::primitive:
        value = static_cast<uint32_t>(part.objects.size());
        readPrimitive(st.keyword, st.kind, part.objects.emplace_back());
        break;
    case Form::material:
        value = static_cast<uint32_t>(part.materials.size());
        readMaterial(part.materials.emplace_back());
        break;
    case Form::translate:
    case Form::light:
        value = static_cast<uint32_t>(part.points.size());
        readPoint(part.points.emplace_back());
        break;
    case Form::comment:
        comment();
        break;
    default:
        return false;
    }
    return !failed_;
}

void SceneReader::readAhead(AheadPart& part) {
    readingAhead_ = true;
    // Room for every object the part could hold, in huge pages where the
    // system gives them (thousands of small page faults would cost as much as
    // the reading).
    part.objects.reserve(std::min<size_t>(maxObjects, (part.end - part.begin) / 16 + 1));
    preferHugePages(part.objects.data(), part.objects.capacity() * sizeof(SceneObject));
    const char* const text = scanner_.text();
    std::string word;
    size_t at = part.begin;
    while (at < part.end) {
        scanner_.moveTo(at);
        if (!scanner_.readWord(word)) break;
        AheadStatement s{at, scanner_.lastWordStart(), 0, statementFor(word), 0};
        failed_ = false;
        const size_t objects = part.objects.size(), materials = part.materials.size(), points = part.points.size();
        if (s.statement == nullptr || !readOneAhead(*s.statement, part, s.value)) {
            // Not read ahead: take up the next line.
            part.objects.resize(objects);
            part.materials.resize(materials);
            part.points.resize(points);
            const void* nl = std::memchr(text + s.wordStart, '\n', scanner_.size() - s.wordStart);
            at = nl != nullptr ? static_cast<size_t>(static_cast<const char*>(nl) - text) + 1 : scanner_.size();
            continue;
        }
        scanner_.skipLine(lineBufferSize);
        s.end = scanner_.position();
        part.statements.push_back(s);
        at = s.end;
    }
}

bool SceneReader::run(int parts) {
    lightCount = 0;
    // Each part after the first begins at a line start; a helper reads it
    // ahead with a reader of its own.
    AheadReading ahead;
    const char* const text = scanner_.text();
    const size_t size = scanner_.size();
    const double shares = readerShare + (parts - 1);
    for (int k = 1; k < parts; ++k) {
        const size_t cut = static_cast<size_t>(static_cast<double>(size) * (readerShare + (k - 1)) / shares);
        const void* nl = std::memchr(text + cut, '\n', size - cut);
        const size_t begin = nl != nullptr ? static_cast<size_t>(static_cast<const char*>(nl) - text) + 1 : size;
        if (begin >= size) break;
        if (!ahead.parts.empty()) {
            if (begin <= ahead.parts.back().begin) continue;
            ahead.parts.back().end = begin;
        }
        AheadPart& part = ahead.parts.emplace_back();
        part.begin = begin;
        part.end = size;
    }
    for (AheadPart& part : ahead.parts) {
        try {
            part.helper = std::thread([&part, text, size] {
                try {
                    ReadingState unused;
                    SceneReader helper(text, size, "", unused);
                    helper.readAhead(part);
                } catch (const std::bad_alloc&) {
                    part.statements.clear();  // out of memory: the reader reads it all
                }
            });
        } catch (const std::system_error&) {
            // No thread: the reader reads this part itself.
        }
    }
    if (!ahead.parts.empty()) ahead_ = &ahead;
    const bool complete = readStatements();
    ahead_ = nullptr;
    if (complete) std::printf("Read %d objects; %d lights\n", objectCount, lightCount);
    warnAboutThePicture();
    return complete && !shared_.includeFailed;
}

void SceneReader::warn(const Place& place, const std::string& message) const {
    if (place.line > 0) {
        std::fprintf(stderr, "%s:%d: warning: %s\n", place.file.c_str(), place.line, message.c_str());
    } else {
        std::fprintf(stderr, "%s: warning: %s\n", shownName_.c_str(), message.c_str());
    }
}

namespace {

bool samePoint(const Vector& a, const Vector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// What is wrong with the image rectangle, or "" when nothing is.
std::string imagePlaneProblem() {
    const Vector* corners[4] = {&imagePlane.corner0, &imagePlane.corner1, &imagePlane.corner2, &imagePlane.corner3};
    for (int i = 0; i < 4; ++i) {
        if (!isFinite(*corners[i])) return "corner " + std::to_string(i + 1) + " is not a finite point";
    }
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            if (samePoint(*corners[i], *corners[j])) {
                return "corners " + std::to_string(i + 1) + " and " + std::to_string(j + 1) +
                       " coincide, so the picture is squashed";
            }
        }
    }
    return "";
}

}  // namespace

// Scenes that read without a complaint but surely render wrong: said on
// standard error, the rendering goes on.
void SceneReader::warnAboutThePicture() const {
    const ReadingState& r = shared_;
    if (r.firstPrimitive.line > 0 && r.materialsRead == 0) {
        warn(r.firstPrimitive,
             "no material statement: every primitive uses an all-zero material and renders "
             "black; put a material before the primitives");
    }
    if (r.firstPrimitive.line > 0 && lightCount == 0) {
        warn(Place{}, "no light_position: only the ambient term lights the scene");
    }
    if (r.eye.line == 0) {
        warn(Place{}, "no eye statement: the camera looks from (0, 0, 0)");
    } else if (!isFinite(eye)) {
        warn(r.eye, "eye: the eye point is not a finite point; the picture will be black");
    }
    if (r.image.line == 0) {
        warn(Place{}, "no image statement: the camera has no image rectangle and the picture will be one colour");
    } else if (const std::string problem = imagePlaneProblem(); !problem.empty()) {
        warn(r.image, "image: " + problem);
    }
    if (r.smoothTriangles > 0 && !drawSmoothTriangles) {
        warn(r.firstSmooth, std::to_string(r.smoothTriangles) +
                                (r.smoothTriangles == 1 ? " smooth triangle is" : " smooth triangles are") +
                                " stored but never drawn (the first here); glimmer --smooth draws them");
    }
}

void SceneReader::statement(const Statement& st, const AheadPart* part, uint32_t value) {
    switch (st.form) {
    case Form::primitive:
        primitive(st.keyword, st.kind, part != nullptr ? &part->objects[value] : nullptr);
        break;
    case Form::material:
        material(part != nullptr ? &part->materials[value] : nullptr);
        break;
    case Form::translate:
        translateStatement(part != nullptr ? &part->points[value] : nullptr);
        break;
    case Form::light:
        lightPosition(part != nullptr ? &part->points[value] : nullptr);
        break;
    case Form::comment:
        if (part == nullptr) comment();  // one read ahead had nothing to say
        break;
    case Form::eye:
        eyeStatement();
        break;
    case Form::image:
        imageStatement();
        break;
    case Form::texture:
        texture();
        break;
    case Form::include:
        include();
        break;
    }
}

// A comment runs to the end of its line only as far as the rest of a line is
// skipped: a longer one's tail is read as statements. Said where it happens,
// so the "unrecognized keyword" that usually follows is explained.
void SceneReader::comment() {
    const char* text = scanner_.text();
    const size_t at = scanner_.position();
    const void* end = std::memchr(text + at, '\n', scanner_.size() - at);
    const size_t rest =
        end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - (text + at)) + 1 : scanner_.size() - at;
    if (rest > lineBufferSize - 1) {
        if (readingAhead_) {
            failed_ = true;
            return;
        }
        warn(here(), "comment longer than " + std::to_string(lineBufferSize - 1) + " characters after its '" +
                         keyword_ + "': the rest of the line is read as statements");
    }
}

void SceneReader::eyeStatement() {
    shared_.eye = here();
    brace();
    scan("%lf %lf %lf", {"x", "y", "z"}, {&eye.x, &eye.y, &eye.z});
}

void SceneReader::readPoint(Vector& v) {
    brace();
    scan("%lf %lf %lf", {"x", "y", "z"}, {&v.x, &v.y, &v.z});
}

void SceneReader::translateStatement(const Vector* ahead) {
    if (ahead != nullptr) {
        storeRecord(shared_.translation, *ahead);
    } else {
        readPoint(shared_.translation);
    }
}

void SceneReader::imageStatement() {
    shared_.image = here();
    brace();
    Vector* corners[4] = {&imagePlane.corner0, &imagePlane.corner1, &imagePlane.corner2, &imagePlane.corner3};
    for (int i = 0; i < 4; ++i) {
        Vector& c = *corners[i];
        scan(i < 3 ? "<%lf %lf %lf> " : "<%lf %lf %lf>", {"corner's x", "corner's y", "corner's z"},
             {&c.x, &c.y, &c.z});
    }
}

void SceneReader::lightPosition(const Vector* ahead) {
    Vector scratch;
    const bool full = lightCount >= maxLights;
    if (full && !shared_.lightsFullReported) {
        warn(here(), "too many lights: this light_position and later ones are not stored (at most " +
                         std::to_string(maxLights) + ")");
        shared_.lightsFullReported = true;
    }
    Vector& light = full ? scratch : lightPositions[lightCount];
    if (ahead != nullptr) {
        storeRecord(light, *ahead);
    } else {
        readPoint(light);
    }
    if (!full) ++lightCount;
}

void SceneReader::material(const Material* ahead) {
    Material scratch;
    const bool full = shared_.materialsRead >= maxMaterials;
    if (full && !shared_.materialsFullReported) {
        warn(here(), "too many materials: this material and later ones are not stored (at most " +
                         std::to_string(maxMaterials) + "); their primitives take the last one stored");
        shared_.materialsFullReported = true;
    }
    if (!full) shared_.currentMaterial = shared_.materialsRead;
    Material& m = full ? scratch : materials[shared_.materialsRead];
    if (ahead != nullptr) {
        storeRecord(m, *ahead);
    } else {
        readMaterial(m);
    }
    if (!full) ++shared_.materialsRead;
}

void SceneReader::readMaterial(Material& m) {
    brace();
    scan("<%lf %lf %lf> ", {"surface red", "surface green", "surface blue"},
         {&m.surfaceColor.r, &m.surfaceColor.g, &m.surfaceColor.b});
    scan("<%lf %lf %lf> ", {"specular red", "specular green", "specular blue"},
         {&m.specularColor.r, &m.specularColor.g, &m.specularColor.b});
    scan("<%lf %lf %lf %lf> ", {"ambient coefficient", "diffuse coefficient", "specular coefficient", "shininess"},
         {&m.ambient, &m.diffuse, &m.specular, &m.shininess});
    scan("%lf", {"transparency"}, {&m.transparency});
    scan(" <%lf %lf>", {"inside refraction index", "outside refraction index"}, {&m.insideIndex, &m.outsideIndex});
}

// A texture name is looked up as given (relative to the working directory);
// a relative name that names nothing there is then looked up in the scene
// file's folder, so a scene and its textures can be moved together.
std::string SceneReader::texturePath(const std::string& name) const {
    struct stat info;
    const char* slash = std::strrchr(sourceName_, '/');
    looked.push_back(name);
    if (name.empty() || name[0] == '/' || slash == nullptr) return name;
    const std::string besideScene = std::string(sourceName_, static_cast<size_t>(slash - sourceName_) + 1) + name;
    looked.push_back(besideScene);
    if (stat(name.c_str(), &info) == 0) return name;
    return stat(besideScene.c_str(), &info) == 0 ? besideScene : name;
}

// include { FILE }: FILE's statements are read as if they stood here, with
// the current material, texture and translation going in and coming back
// out. A relative FILE is found in the folder of the file that names it.
// Nothing blocks (only regular files are opened, without waiting) and
// nothing loops (a file already being read, or too deep a nesting, is
// refused); a refused include is skipped and makes the reading fail.
void SceneReader::include() {
    brace();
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
    std::string path = name;
    const char* slash = std::strrchr(sourceName_, '/');
    if (name[0] != '/' && slash != nullptr) {
        path = std::string(sourceName_, static_cast<size_t>(slash - sourceName_) + 1) + name;
    }
    looked.push_back(path);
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
    std::vector<char> text;
    const FileRead read = readDescriptorContents(fd, maxSceneFileBytes, text);
    close(fd);
    if (read != FileRead::ok) {
        refuse(read == FileRead::tooLarge ? "larger than " + std::to_string(maxSceneFileBytes >> 20) + " MiB"
                                          : std::string(std::strerror(errno)));
        return;
    }
    shared_.chain.push_back(ReadingState::Open{shownPath, identified, info.st_dev, info.st_ino});
    SceneReader inner(text.data(), text.size(), path.c_str(), shared_);
    inner.readStatements();
    shared_.chain.pop_back();
}

void SceneReader::texture() {
    shared_.currentTexture = textures.count;
    brace();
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
    const std::string path = texturePath(shared_.textureName);
    const TextureLoad loaded = textures.load(path.c_str());
    const std::string shown = "texture '" + printable(path) + "': ";
    if (loaded.tableFull) {
        diagnose(nameStart, shown + loaded.problem +
                                ", so it is not loaded and textured primitives after it show "
                                "their material's colour");
    } else if (!loaded.loaded) {
        diagnose(nameStart, shown + loaded.problem +
                                "; the slot stays empty and its primitives show their "
                                "material's colour");
    }
}

void SceneReader::primitive(std::string_view keyword, ObjectType type, const SceneObject* ahead) {
    if (shared_.firstPrimitive.line == 0) shared_.firstPrimitive = here();
    if ((type == typeSmoothTriangle || type == typeSmoothTexturedTriangle) && shared_.smoothTriangles++ == 0) {
        shared_.firstSmooth = here();
    }
    const bool full = objectCount >= maxObjects;
    if (full && !shared_.objectsFullReported) {
        warn(here(), "too many objects: this " + std::string(keyword) +
                         " and later primitives are not stored (at most " + std::to_string(maxObjects) + ")");
        shared_.objectsFullReported = true;
    }
    // Past the table's capacity a statement is still read, into a record
    // that is then dropped.
    if (full) shared_.overflow = SceneObject();
    SceneObject& o = full ? shared_.overflow : objects[objectCount];
    if (ahead != nullptr) {
        if (!full) storeRecord(o, *ahead);
    } else {
        readPrimitive(keyword, type, o);
    }
    o.material = shared_.currentMaterial;
    o.texture = isTextured(type) ? shared_.currentTexture : -1;
    if (full) return;
    applyTranslation(shared_.translation);
    ++objectCount;
}

void SceneReader::readPrimitive(std::string_view keyword, ObjectType type, SceneObject& o) {
    o.type = type;
    brace();

    const Names centre = {"centre x", "centre y", "centre z"};
    auto sphere = [&] {
        scan("<%lf, %lf, %lf>, ", centre, {&o.center.x, &o.center.y, &o.center.z});
        scan("%lf", {"radius"}, {&o.radius});
        o.radii = Triple{o.radius, o.radius, o.radius};
    };
    auto upright = [&](Names base) {
        scan("<%lf, %lf, %lf>, ", base, {&o.center.x, &o.center.y, &o.center.z});
        scan("%lf, %lf", {"radius", "height"}, {&o.radius, &o.height});
    };
    const Names vertex = {"corner's x", "corner's y", "corner's z"};
    const Names normal = {"normal's x", "normal's y", "normal's z"};
    const Names uv = {"texture u", "texture v"};
    auto point = [&](const char* pattern, Names names, Vector& v) { scan(pattern, names, {&v.x, &v.y, &v.z}); };
    // Corners 0 and 1 end in ", ", corner 2 in a blank (so the brace may
    // stand on a later line).
    auto corners = [&](auto&& corner) {
        for (int i = 0; i < 3; ++i) corner(i, i == 2);
        triangleNormal(o.vertices[0], o.vertices[1], o.vertices[2], o.faceNormal);
    };
    switch (type) {
    case typeEllipsoid:
        if (keyword == "sphere") {
            sphere();
        } else {  // squished_sphere
            scan("<%lf, %lf, %lf>, ", centre, {&o.center.x, &o.center.y, &o.center.z});
            scan("<%lf, %lf, %lf>", {"x radius", "y radius", "z radius"}, {&o.radii.x, &o.radii.y, &o.radii.z});
            auto larger = [](double a, double b) { return a > b ? a : b; };
            o.radius = larger(o.radii.x, larger(o.radii.y, o.radii.z));
        }
        break;
    case typeTexturedSphere:
        sphere();
        break;
    case typeCylinder:
        upright(centre);
        break;
    case typeCone:
        // Stored in apex form: the centre moves up to the apex and the height
        // points back down to the base.
        upright({"base x", "base y", "base z"});
        o.center.y += o.height;
        o.height *= -1.0;
        break;
    case typeTriangle:
        corners(
            [&](int i, bool last) { point(last ? "<%lf, %lf, %lf> " : "<%lf, %lf, %lf>, ", vertex, o.vertices[i]); });
        break;
    case typeSmoothTriangle:
        corners([&](int i, bool last) {
            point("<%lf, %lf, %lf>, ", vertex, o.vertices[i]);
            point(last ? "<%lf, %lf, %lf> " : "<%lf, %lf, %lf>, ", normal, o.normals[i]);
        });
        break;
    case typeTexturedTriangle:
        corners([&](int i, bool last) {
            point("<%lf, %lf, %lf>, ", vertex, o.vertices[i]);
            scan(last ? "<%lf, %lf> " : "<%lf, %lf>, ", uv, {&o.texU[i], &o.texV[i]});
        });
        break;
    case typeSmoothTexturedTriangle:
        // Its u and v have no comma between them.
        corners([&](int i, bool last) {
            point("<%lf, %lf, %lf>, ", vertex, o.vertices[i]);
            point("<%lf, %lf, %lf>, ", normal, o.normals[i]);
            scan(last ? "<%lf %lf> " : "<%lf %lf>, ", uv, {&o.texU[i], &o.texV[i]});
        });
        break;
    }
}

}  // namespace

namespace {

bool readSceneFrom(const char* text, size_t size, const char* sourceName, const struct stat* identity, int parts) {
    ReadingState state;
    state.chain.push_back(ReadingState::Open{printable(sourceName), identity != nullptr,
                                             identity != nullptr ? identity->st_dev : 0,
                                             identity != nullptr ? identity->st_ino : 0});
    SceneReader reader(text, size, sourceName, state);
    return reader.run(parts);
}

}  // namespace

bool readSceneText(const char* text, size_t size, const char* sourceName, int parts) {
    looked.clear();
    return readSceneFrom(text, size, sourceName, nullptr, parts);
}

const std::vector<std::string>& sceneFilesLookedAt() { return looked; }

bool sceneFileOpened() { return opened; }

bool readScene(const char* fileName, int workers) {
    looked.assign(1, fileName);
    std::vector<char> text;
    const FileRead read = readFileContents(fileName, maxSceneFileBytes, text);
    opened = read == FileRead::ok;
    if (read != FileRead::ok) {
        const std::string shown = printable(fileName);
        std::printf("error opening file %s\n", shown.c_str());
        if (read == FileRead::tooLarge) {
            std::fprintf(stderr, "%s: cannot read: larger than %zu MiB\n", shown.c_str(), maxSceneFileBytes >> 20);
        } else {
            std::fprintf(stderr, "%s: cannot open: %s\n", shown.c_str(), std::strerror(errno));
        }
        return false;
    }
    struct stat identity;
    const bool identified = stat(fileName, &identity) == 0;
    const int parts = static_cast<int>(std::clamp<size_t>(text.size() / minPartBytes, 1, std::max(workers, 1)));
    return readSceneFrom(text.data(), text.size(), fileName, identified ? &identity : nullptr, parts);
}
