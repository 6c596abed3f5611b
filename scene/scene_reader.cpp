#include "scene/scene_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "scene/file_contents.h"
#include "scene/printable.h"
#include "scene/scanner.h"
#include "scene/scene_tables.h"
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
    // The whole scene: its statements, then the summary and the warnings.
    bool run();

private:
    using Names = std::initializer_list<const char*>;

    bool statement(const std::string& word);
    void primitive(const std::string& keyword, ObjectType type);
    void eyeStatement();
    void translateStatement();
    void imageStatement();
    void comment();
    void material();
    void texture();
    void lightPosition();
    void include();

    // Applies one pattern; when it does not match completely, says where on
    // standard error (once per statement).
    void scan(const char* pattern, Names names, std::initializer_list<double*> out);
    void brace() { scan(" { ", {}, {}); }
    void reportMismatch(Names names, const Scanner::Match& m);
    std::string describeNext() const;
    void diagnose(size_t pos, const std::string& message);
    int statementLine() { return lines_.lineAt(scanner_.lastWordStart()); }
    std::string texturePath(const std::string& name) const;
    void warn(const Place& place, const std::string& message) const;
    void warnAboutThePicture() const;
    Place here() { return Place{shownName_, statementLine()}; }

    Scanner scanner_;
    LineCounter lines_;
    const char* sourceName_;
    std::string shownName_;  // sourceName_ as it may be printed
    std::string keyword_;
    bool statementReported_ = false;
    ReadingState& shared_;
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
    // A missing opening brace is harmless on its own; it gets its own line
    // and the values are still checked.
    const bool isBrace = m.failedAt[0] == '{';
    if (isBrace || !statementReported_) reportMismatch(names, m);
    if (!isBrace) statementReported_ = true;
}

bool SceneReader::readStatements() {
    std::string word;
    while (scanner_.readWord(word)) {
        keyword_ = word;
        statementReported_ = false;
        if (!statement(word)) {
            std::printf("unrecognized keyword %s\n", printable(word).c_str());
            diagnose(scanner_.lastWordStart(), "unrecognized keyword '" + shortened(word) + "': reading stops here");
            shared_.stopped = true;
        }
        if (shared_.stopped) return false;
        scanner_.skipLine(lineBufferSize);
    }
    return true;
}

bool SceneReader::run() {
    lightCount = 0;
    const bool complete = readStatements();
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

bool SceneReader::statement(const std::string& word) {
    // Every keyword the format knows: a primitive statement stores its kind;
    // the others are read by their own member (comments by none).
    struct Statement {
        std::string_view keyword;
        void (SceneReader::*read)();
        ObjectType kind;
    };
    static constexpr Statement statements[] = {
        {"eye", &SceneReader::eyeStatement, {}},
        {"translate", &SceneReader::translateStatement, {}},
        {"image", &SceneReader::imageStatement, {}},
        {"light_position", &SceneReader::lightPosition, {}},
        {"material", &SceneReader::material, {}},
        {"texture", &SceneReader::texture, {}},
        // Ours: the statements of another file, read in this one's place.
        {"include", &SceneReader::include, {}},
        {"sphere", nullptr, typeEllipsoid},
        {"squished_sphere", nullptr, typeEllipsoid},
        {"textured_sphere", nullptr, typeTexturedSphere},
        {"cylinder", nullptr, typeCylinder},
        {"cone", nullptr, typeCone},
        {"triangle", nullptr, typeTriangle},
        {"smooth_triangle", nullptr, typeSmoothTriangle},
        {"textured_triangle", nullptr, typeTexturedTriangle},
        {"smooth_textured_triangle", nullptr, typeSmoothTexturedTriangle},
        // Comments: the rest of the line is skipped like any statement's.
        {"#", &SceneReader::comment, {}},
        {"/*", &SceneReader::comment, {}},
    };
    for (const Statement& st : statements) {
        if (st.keyword != word) continue;
        if (st.read != nullptr) {
            (this->*st.read)();
        } else {
            primitive(word, st.kind);
        }
        return true;
    }
    return false;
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
        warn(here(), "comment longer than " + std::to_string(lineBufferSize - 1) + " characters after its '" +
                         keyword_ + "': the rest of the line is read as statements");
    }
}

void SceneReader::eyeStatement() {
    shared_.eye = here();
    brace();
    scan("%lf %lf %lf", {"x", "y", "z"}, {&eye.x, &eye.y, &eye.z});
}

void SceneReader::translateStatement() {
    brace();
    scan("%lf %lf %lf", {"x", "y", "z"}, {&shared_.translation.x, &shared_.translation.y, &shared_.translation.z});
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

void SceneReader::lightPosition() {
    Vector scratch;
    const bool full = lightCount >= maxLights;
    if (full && !shared_.lightsFullReported) {
        warn(here(), "too many lights: this light_position and later ones are not stored (at most " +
                         std::to_string(maxLights) + ")");
        shared_.lightsFullReported = true;
    }
    Vector& light = full ? scratch : lightPositions[lightCount];
    brace();
    scan("%lf %lf %lf", {"x", "y", "z"}, {&light.x, &light.y, &light.z});
    if (!full) ++lightCount;
}

void SceneReader::material() {
    Material scratch;
    const bool full = shared_.materialsRead >= maxMaterials;
    if (full && !shared_.materialsFullReported) {
        warn(here(), "too many materials: this material and later ones are not stored (at most " +
                         std::to_string(maxMaterials) + "); their primitives take the last one stored");
        shared_.materialsFullReported = true;
    }
    if (!full) shared_.currentMaterial = shared_.materialsRead;
    Material& m = full ? scratch : materials[shared_.materialsRead];
    brace();
    scan("<%lf %lf %lf> ", {"surface red", "surface green", "surface blue"},
         {&m.surfaceColor.r, &m.surfaceColor.g, &m.surfaceColor.b});
    scan("<%lf %lf %lf> ", {"specular red", "specular green", "specular blue"},
         {&m.specularColor.r, &m.specularColor.g, &m.specularColor.b});
    scan("<%lf %lf %lf %lf> ", {"ambient coefficient", "diffuse coefficient", "specular coefficient", "shininess"},
         {&m.ambient, &m.diffuse, &m.specular, &m.shininess});
    scan("%lf", {"transparency"}, {&m.transparency});
    scan(" <%lf %lf>", {"inside refraction index", "outside refraction index"}, {&m.insideIndex, &m.outsideIndex});
    if (!full) ++shared_.materialsRead;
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

void SceneReader::primitive(const std::string& keyword, ObjectType type) {
    if (shared_.firstPrimitive.line == 0) shared_.firstPrimitive = here();
    if ((type == typeSmoothTriangle || type == typeSmoothTexturedTriangle) && shared_.smoothTriangles++ == 0) {
        shared_.firstSmooth = here();
    }
    const bool full = objectCount >= maxObjects;
    if (full && !shared_.objectsFullReported) {
        warn(here(), "too many objects: this " + keyword + " and later primitives are not stored (at most " +
                         std::to_string(maxObjects) + ")");
        shared_.objectsFullReported = true;
    }
    // Past the table's capacity a statement is still read, into a record
    // that is then dropped.
    if (full) shared_.overflow = SceneObject();
    SceneObject& o = full ? shared_.overflow : objects[objectCount];
    o.type = type;
    o.material = shared_.currentMaterial;
    o.texture = isTextured(type) ? shared_.currentTexture : -1;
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
    if (full) return;
    applyTranslation(shared_.translation);
    ++objectCount;
}

}  // namespace

namespace {

bool readSceneFrom(const char* text, size_t size, const char* sourceName, const struct stat* identity) {
    ReadingState state;
    state.chain.push_back(ReadingState::Open{printable(sourceName), identity != nullptr,
                                             identity != nullptr ? identity->st_dev : 0,
                                             identity != nullptr ? identity->st_ino : 0});
    SceneReader reader(text, size, sourceName, state);
    return reader.run();
}

}  // namespace

bool readSceneText(const char* text, size_t size, const char* sourceName) {
    looked.clear();
    return readSceneFrom(text, size, sourceName, nullptr);
}

const std::vector<std::string>& sceneFilesLookedAt() { return looked; }

bool sceneFileOpened() { return opened; }

bool readScene(const char* fileName) {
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
    return readSceneFrom(text.data(), text.size(), fileName, identified ? &identity : nullptr);
}
