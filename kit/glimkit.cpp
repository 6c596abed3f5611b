/*
 * Runs the glimkit command line: runKit answers help and version, finds the verb in a table,
 * parses the remaining arguments against that verb's options and hands them to its function. mesh
 * converts a model with meshToScene, reports the files the model named but were not read, writes
 * the model's pictures, and then writes the statements to `out` or to `--output`. outputRefusal is
 * checked once before converting and again just before writing. camera turns vectors into a view
 * with lookAt and prints its statements. Every path returns a KitRun: status 0, 1 for a failed
 * conversion or write, or 2 from kitRefusal for a refused command line.
 */
#include "kit/glimkit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>

#include "kit/frame_verbs.h"
#include "kit/mesh_to_scene.h"
#include "render/look_at.h"
#include "util/command_options.h"
#include "util/file_contents.h"
#include "util/paths.h"
#include "util/printable.h"
#include "util/safe_file.h"

namespace {

// Printed after every refusal and at the head of the help, so each refusal ends with the ways the
// verbs are called.
constexpr const char* usage =
    "usage: glimkit mesh [--up y|z] [--fit X0,Y0,Z0,X1,Y1,Z1] [--smooth | --crease DEGREES] [--any-folder]\n"
    "                    [--output FILE] [--] MODEL\n"
    "       glimkit camera --eye X,Y,Z --look-at X,Y,Z [--up X,Y,Z] [--fov DEGREES] [--distance D] [--aspect W:H]\n"
    "       glimkit turntable --frames N [--degrees D] [--around X,Y,Z] [--elevation DEGREES] [FRAME OPTIONS] SCENE\n"
    "       glimkit path --keys FILE [--frames N] [FRAME OPTIONS] SCENE\n"
    "       glimkit --help | --version\n";

// Built when the program starts rather than as a literal, because it includes defaultCreaseDegrees
// cut to a whole number; runKit appends it to usage for --help.
const std::string helpText =
    "Scenes look along +z with +x on the right and +y up; models and cameras are made\n"
    "in that frame, and a model's front faces a camera that looks along +z.\n"
    "mesh    writes a model (OBJ, PLY, STL, glTF, FBX, ...) as triangle statements, to\n"
    "        place after your own material statement in a scene; a textured model's\n"
    "        pictures are named in texture statements (one it carries is written\n"
    "        beside the output as MODEL_1.png)\n"
    "  --up y|z                 which axis is up in the model; by default glTF, OBJ and PLY\n"
    "                           are read y-up, STL and Blender's PLY z-up, FBX as its header\n"
    "                           says (--z-up is --up z); every format at its file's size\n"
    "  --fit X0,Y0,Z0,X1,Y1,Z1  scales the model uniformly into this box, centred in x and\n"
    "                           z, its lowest point on the floor Y0\n"
    "  --smooth                 writes smooth_triangle statements with the model's normals\n"
    "                           where it has them (drawn by glimmer --smooth); where it has\n"
    "                           none, they are made, edges sharper than " +
    std::to_string(static_cast<int>(defaultCreaseDegrees)) +
    " degrees kept\n"
    "  --crease DEGREES         smooth_triangle statements whose normals are made from the\n"
    "                           faces, whatever the file holds, edges sharper than this kept\n"
    "  --any-folder             lets the model name files outside its own folder (textures,\n"
    "                           buffers, material libraries), which are refused otherwise\n"
    "  --output FILE            writes FILE (new or empty) instead of standard output\n"
    "  --force                  lets --output replace an existing scene file (never the\n"
    "                           model itself, nor a file that is not text), and the\n"
    "                           pictures an earlier conversion wrote\n"
    "camera  prints the eye and image statements of a view\n"
    "  --eye X,Y,Z              where the camera is\n"
    "  --look-at X,Y,Z          the point in the middle of the picture\n"
    "  --up X,Y,Z               the direction that is up in the picture (default 0,1,0)\n"
    "  --fov DEGREES            the horizontal field of view (default 45)\n"
    "  --distance D             from the eye to the image rectangle (default 1)\n"
    "  --aspect W:H             the picture's width to its height (default 1:1); render\n"
    "                           with glimmer WxH of the same shape\n"
    "turntable  writes the frames of a turn about the scene: DIR/frame_0001.scn, ... each\n"
    "        including SCENE, with its camera turned as the window's orbit turns it (the\n"
    "        first frame is the scene's own view)\n"
    "  --frames N               how many frames (2 to 100000)\n"
    "  --degrees D              how far the whole turn goes (default 360: the last frame\n"
    "                           one step short of the first, so the turn loops)\n"
    "  --around X,Y,Z           the point turned about (default where the view's centre\n"
    "                           meets the scene, as the window's orbit)\n"
    "  --elevation DEGREES      raises the view about that point first (lowers it when\n"
    "                           negative)\n"
    "path    writes the frames of a flight through key cameras on a smooth curve\n"
    "  --keys FILE              a key a line: EYE TARGET [TIME], as 0,1,-6 0,1,0 0; the\n"
    "                           scene's own view gives the field of view and shape\n"
    "  --frames N               how many frames, from the first key to the last (default 60)\n"
    "frame options:\n"
    "  --output-dir DIR         where the frames go (default frames; made when missing)\n"
    "  --size WxH               the size the printed command and the job scripts render at\n"
    "  --slurm FILE             also writes a Slurm array job that renders the frames\n"
    "                           (sbatch FILE)\n"
    "  --kubernetes FILE        also writes a Kubernetes Indexed Job that renders them\n"
    "  --force                  replaces the frames and job files of an earlier run\n"
    "The frames render as any scene: glimmer SIZE DIR/frame_0001.scn DIR/frame_0001.png;\n"
    "the command printed renders them all with GNU parallel, again only those missing or\n"
    "failed when run again.\n"
    "Options come anywhere after the verb (before --, which ends them), a value as\n"
    "--fov 60 or --fov=60.\n"
    "Exit status: 0 done, 1 the model could not be converted or a file not written, 2\n"
    "command line refused.\n";

}  // namespace

// Only a count of exactly 1 is singular: countOf(0, "triangle") gives "0 triangles" and countOf(1,
// "triangle") gives "1 triangle".
std::string countOf(int count, const std::string& thing) {
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

// Every refusal has the same shape: status 2, the reason prefixed with "glimkit: " on one line,
// and then the whole usage.
KitRun kitRefusal(const std::string& why) {
    KitRun r;
    r.status = 2;
    r.errors = "glimkit: " + why + "\n" + usage;
    return r;
}

namespace {

// The table that parseOptions checks mesh's arguments against; help and version are included so
// that runKit can answer them after parsing.
const std::vector<KnownOption> meshOptions = {
    {"up", true},   {"z-up"},         {"fit", true}, {"smooth"},           {"crease", true},
    {"any-folder"}, {"output", true}, {"force"},     {"help", false, 'h'}, {"version", false, 'V'},
};
// camera's own table: here --up takes a direction X,Y,Z rather than mesh's y or z.
const std::vector<KnownOption> cameraOptions = {
    {"eye", true},      {"look-at", true}, {"up", true},         {"fov", true},
    {"distance", true}, {"aspect", true},  {"help", false, 'h'}, {"version", false, 'V'},
};

// How much of a model is searched for the name of a file it wants.
constexpr size_t maxModelTextScan = size_t{64} << 20;

// Where in the model a file is named: "MODEL:LINE" for the first line of a
// model that holds its name, the model alone when it is too large to search,
// or "" when it does not hold the name (a name the import library tried on
// its own).
std::string namingPlace(const std::string& model, const std::string& file) {
    // Holds the whole model when it fits maxModelTextScan; any read result other than ok makes the
    // model itself the place.
    std::vector<char> text;
    // Too large to search: the model itself is the place.
    if (readFileContents(model.c_str(), maxModelTextScan, text) != FileRead::ok) return model;
    // Only the last path component is searched for. With no '/', rfind gives npos and npos + 1 is
    // 0, so the whole name is kept; a name ending in '/' leaves nothing to search for.
    const std::string base = file.substr(file.rfind('/') + 1);
    if (base.empty()) return "";
    // The name whole, not a part of a longer one.
    const auto partOfName = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '_' || c == '-';
    };
    // Each match is tested in turn, starting one byte past the last. For example, "wood.png"
    // inside "darkwood.png" is passed over because the 'k' before it is part of a name.
    for (auto at = text.begin(); (at = std::search(at, text.end(), base.begin(), base.end())) != text.end(); ++at) {
        const auto after = at + static_cast<long>(base.size());
        if ((at == text.begin() || !partOfName(at[-1])) && (after == text.end() || !partOfName(*after))) {
            // The line is 1 plus the newlines before the match, so a name on the model's third
            // line gives "MODEL:3".
            return model + ":" + std::to_string(1 + std::count(text.begin(), at, '\n'));
        }
    }
    return "";
}

// The lines that say which files the model named were not read, and why,
// from the import's notes (RegularFilesOnly::refused): each file once,
// though the import library asks for it under several paths, and not as
// missing when it was found outside the folder under another.
std::string notReadLines(const std::string& model, const std::vector<std::string>& notes) {
    // Each note is split at its tabs into kind, file and real path. When there is no second tab,
    // real is the file itself. A note with no tab at all becomes its own kind and file.
    struct NotRead {
        std::string kind, file, real;
    };
    std::vector<NotRead> all;
    std::set<std::string> outside;
    for (const std::string& note : notes) {
        const size_t tab = note.find('\t');
        const std::string rest = note.substr(tab + 1);
        const size_t second = rest.find('\t');
        NotRead n{note.substr(0, tab), rest.substr(0, second), ""};
        n.real = second == std::string::npos ? n.file : rest.substr(second + 1);
        // Outside files are keyed by base name, so a "missing" note for the same base under
        // another path is not reported as missing.
        if (n.kind == "outside") outside.insert(std::string(baseName(n.file)));
        all.push_back(n);
    }
    std::string lines;
    std::set<std::string> said;
    for (const NotRead& n : all) {
        const std::string base(baseName(n.file));
        // One line per kind and base name: "missing" notes for "tex/wood.png" and "wood.png" give
        // a single line.
        if (!said.insert(n.kind + "\t" + base).second) continue;
        // Reads the model once for each distinct kind and base name.
        const std::string place = namingPlace(model, n.file);
        if (n.kind == "missing") {
            // A name the import library tried on its own (a fallback) is no
            // concern of the user's.
            if (place.empty() || outside.count(base) > 0) continue;
            lines += printable(place) + ": " + printable(base) + " is missing; the model is read without it\n";
        } else {
            // An outside file is reported even when the model does not hold its name, then at the
            // model alone. The resolved path follows in parentheses only when it differs from the
            // name.
            lines += (place.empty() ? printable(model) : printable(place)) + ": not read: " + printable(n.file) +
                     (n.real != n.file ? " (" + printable(n.real) + ")" : "") +
                     " lies outside the model's folder; --any-folder reads it\n";
        }
    }
    return lines;
}

// Reads the options in the order given, so a later one wins (for example, "--up y --z-up" reads
// z-up). It then converts the model, writes the pictures and then the statements, each write able
// to end the run with status 1 or 2.
KitRun mesh(const ParsedCommandLine& parsed, ByteSink& out) {
    MeshOptions options;
    std::string output;
    bool outputGiven = false;
    bool force = false;
    for (const GivenOption& option : parsed.options) {
        const std::string& a = option.name;
        const std::string& value = option.value;
        if (a == "z-up") {
            options.up = UpAxis::z;
        } else if (a == "up") {
            if (value != "y" && value != "z") return kitRefusal("--up wants y or z");
            options.up = value == "y" ? UpAxis::y : UpAxis::z;
        } else if (a == "smooth") {
            options.smooth = true;
        } else if (a == "crease") {
            // The range 0 to 180 includes both ends; readFiniteNumber refuses anything that is not
            // a finite number.
            if (!readFiniteNumber(value, options.creaseDegrees) ||
                !(options.creaseDegrees >= 0 && options.creaseDegrees <= 180)) {
                return kitRefusal("--crease wants a number of degrees from 0 to 180");
            }
            // Normals made from the geometry: smooth triangles, whatever
            // normals the file has.
            options.smooth = true;
            options.remakeNormals = true;
        } else if (a == "fit") {
            double box[6];
            if (!readFiniteNumbers(value, box, 6)) return kitRefusal("--fit wants six numbers X0,Y0,Z0,X1,Y1,Z1");
            // Every axis needs its low corner strictly below its high one, so a flat box such as
            // 0,0,0,1,0,1 is refused on y.
            for (int k = 0; k < 3; ++k) {
                options.fitLow[k] = box[k];
                options.fitHigh[k] = box[k + 3];
                if (!(box[k] < box[k + 3]))
                    return kitRefusal("--fit wants a box whose low corner lies below its high one");
            }
            options.fit = true;
        } else if (a == "any-folder") {
            options.anyFolder = true;
        } else if (a == "output") {
            output = value;
            outputGiven = true;
        } else if (a == "force") {
            force = true;
        }
    }
    // Only one operand is taken; a second is named in the refusal.
    if (parsed.operands.size() > 1) {
        return kitRefusal("mesh takes one model file, not also '" + printable(parsed.operands[1]) + "'");
    }
    const std::string model = parsed.operands.empty() ? "" : parsed.operands[0];
    if (model.empty()) return kitRefusal("mesh wants a model file");
    // Checked before the conversion, so a refused output costs no import.
    if (outputGiven) {
        if (const std::string why = outputRefusal(output, force, model); !why.empty()) return kitRefusal(why);
    }
    // The output's folder goes to meshToScene as outputFolder, so the pictures are placed for the
    // scene file's folder rather than the current one.
    if (outputGiven) options.outputFolder = folderOf(output);
    KitRun r;
    const MeshResult converted = meshToScene(model, options);
    // The notes and texture warnings come before any failure line, so the user sees them even when
    // the conversion fails.
    r.errors += notReadLines(model, converted.refused);
    r.errors += converted.textures.warnings;
    if (!converted.ok) {
        r.status = 1;
        r.errors += printable(model) + ": " + printable(converted.problem) + "\n";
        return r;
    }
    // For example, "chair.obj: 120 triangles, 3 without area dropped (they are never hit)".
    r.errors += printable(model) + ": " + countOf(converted.triangles, "triangle");
    if (converted.degenerate > 0) {
        r.errors += ", " + std::to_string(converted.degenerate) + " without area dropped (they are never hit)";
    }
    r.errors += "\n";
    // The pictures first, so no scene names a file that is not there.
    for (const SceneTexture& texture : converted.textures.textures) {
        if (texture.writeTo.empty()) continue;
        // sceneFile false: a picture may replace only a file that is not text, even with --force.
        // A refusal here gives status 2 without the usage.
        if (const std::string why = outputRefusal(texture.writeTo, force, model, false); !why.empty()) {
            r.status = 2;
            r.errors += "glimkit: the model's texture: " + why + "\n";
            return r;
        }
        // The loop stops at the first picture that fails; pictures already written stay on disk.
        const FileWriteResult written = writeFileSafely(texture.writeTo.c_str(), texture.bytes);
        if (!written.written) {
            r.status = 1;
            r.errors += "glimkit: " + printable(texture.writeTo) + ": " + written.why + "\n";
            return r;
        }
        r.errors += printable(model) + ": wrote its texture as " + printable(texture.writeTo) + "\n";
    }
    if (!outputGiven) {
        writeMeshStatements(converted, out);
        return r;
    }
    // The file may have appeared while the model was converted.
    if (const std::string why = outputRefusal(output, force, model); !why.empty()) {
        r.status = 2;
        r.errors += "glimkit: " + why + "\n";
        return r;
    }
    // The statements are written only while the writer is good; finish gives the outcome either
    // way.
    SafeFileWriter writer(output.c_str());
    if (writer.good()) writeMeshStatements(converted, writer);
    const FileWriteResult written = writer.finish();
    if (!written.written) {
        r.status = 1;
        r.errors += "glimkit: " + printable(output) + ": " + written.why + "\n";
    }
    return r;
}

// Takes options only. Names get "--" added, so checks and messages spell each option as the user
// typed it.
KitRun camera(const ParsedCommandLine& parsed, ByteSink& out) {
    LookAtRequest request;
    bool haveEye = false, haveTarget = false;
    if (!parsed.operands.empty()) {
        return kitRefusal("camera takes no file or value of its own: '" + printable(parsed.operands[0]) + "'");
    }
    for (const GivenOption& option : parsed.options) {
        const std::string a = "--" + option.name;
        const std::string& value = option.value;
        double v[3];
        // All three share one parser for three finite numbers; an --up not given keeps the
        // request's default of 0,1,0.
        if (a == "--eye" || a == "--look-at" || a == "--up") {
            if (!readFiniteNumbers(value, v, 3)) return kitRefusal(a + " wants three finite numbers X,Y,Z");
            const Vector point(v[0], v[1], v[2]);
            if (a == "--eye") {
                request.eye = point;
                haveEye = true;
            } else if (a == "--look-at") {
                request.target = point;
                haveTarget = true;
            } else {
                request.up = point;
            }
        } else if (a == "--fov") {
            // Only finiteness is checked here; lookAt refuses a field of view outside (0, 180) and
            // a distance that is not positive.
            if (!readFiniteNumber(value, request.fieldOfView)) return kitRefusal("--fov wants a number of degrees");
        } else if (a == "--distance") {
            if (!readFiniteNumber(value, request.distance)) return kitRefusal("--distance wants a finite number");
        } else if (a == "--aspect") {
            // Split at the first colon; both sides must be finite and above zero. For example,
            // 16:9 gives width 16 and height 9, while 16:0 or 16 alone is refused.
            const size_t colon = value.find(':');
            if (colon == std::string::npos || !readFiniteNumber(value.substr(0, colon), request.aspectWidth) ||
                !readFiniteNumber(value.substr(colon + 1), request.aspectHeight) || !(request.aspectWidth > 0) ||
                !(request.aspectHeight > 0)) {
                return kitRefusal("--aspect wants two positive numbers W:H, as 16:9");
            }
        }
    }
    if (!haveEye || !haveTarget) return kitRefusal("camera wants --eye and --look-at");
    Camera view;
    std::string problem;
    // lookAt's reason becomes a status-2 refusal, so an impossible view counts as a bad command
    // line.
    if (!lookAt(request, view, problem)) return kitRefusal("no view: " + problem);
    const std::string statements = cameraStatements(view);
    out.write(statements.data(), statements.size());
    return KitRun{};
}

}  // namespace

namespace {

// Whether a file's first bytes are text (no NUL, few control characters):
// a scene file --force may replace, not a picture or a model.
bool looksLikeText(const std::string& file) {
    std::vector<char> head;
    std::string problem;
    // A file that does not open as a regular file counts as not text.
    const int fd = openRegularFile(file.c_str(), problem);
    if (fd < 0) return false;
    // Only the first 4096 bytes are judged; an empty file has no bad byte and counts as text.
    head.resize(4096);
    const ssize_t n = read(fd, head.data(), head.size());
    close(fd);
    if (n < 0) return false;
    for (ssize_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(head[static_cast<size_t>(i)]);
        // Newline, carriage return, tab and form feed are the only control bytes allowed. Bytes
        // from 0x80 pass, so UTF-8 text counts as text, while an ESC byte does not.
        if (c == 0 || (c < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f')) return false;
    }
    return true;
}

}  // namespace

// A first argument of --help, -h, --version or -V is answered before any verb is looked up; any
// other argument in first place must be a verb.
KitRun runKit(const std::vector<std::string>& args, ByteSink& out) {
    auto print = [&](const std::string& text) {
        out.write(text.data(), text.size());
        return KitRun{};
    };
    const std::string help = usage + helpText;
    const std::string version =
        "glimkit (Glintbox) " GLINTBOX_VERSION
        "\nCopyright (c) the Glintbox authors. MIT licence: you may use, copy, change and share it freely.\n";
    if (args.empty()) return kitRefusal("no verb given");
    const std::string& verb = args[0];
    if (verb == "--help" || verb == "-h") return print(help);
    if (verb == "--version" || verb == "-V") return print(version);
    // Ties a verb's name to its option table and its function, so that parsing and dispatch share
    // one list.
    struct Verb {
        const char* name;
        const std::vector<KnownOption>& options;
        KitRun (*run)(const ParsedCommandLine&, ByteSink&);
    };
    const Verb verbs[] = {{"mesh", meshOptions, mesh},
                          {"camera", cameraOptions, camera},
                          {"turntable", turntableOptions, turntable},
                          {"path", pathOptions, keyPath}};
    const Verb* chosen = nullptr;
    for (const Verb& v : verbs) {
        if (verb == v.name) chosen = &v;
    }
    if (chosen == nullptr) {
        // A first argument starting with '-' gets a hint that the verb comes first, rather than
        // "not a verb".
        if (verb.rfind("-", 0) == 0) return kitRefusal("the verb comes first: glimkit mesh …, glimkit camera …");
        return kitRefusal("'" + printable(verb) + "' is not a verb: mesh, camera, turntable or path");
    }
    const ParsedCommandLine parsed =
        parseOptions(std::vector<std::string>(args.begin() + 1, args.end()), chosen->options);
    if (!parsed.error.empty()) return kitRefusal(parsed.error);
    // Help and version win over the verb wherever they appear. This is checked only after parsing
    // succeeds, so a bad option is refused even beside --help.
    for (const GivenOption& option : parsed.options) {
        if (option.name == "help") return print(help);
        if (option.name == "version") return print(version);
    }
    return chosen->run(parsed, out);
}

// Runs with a string sink and moves its bytes into the result's `out`.
KitRun runKit(const std::vector<std::string>& args) {
    StringSink out;
    KitRun r = runKit(args, out);
    r.out = std::move(out.bytes);
    return r;
}

// Checks in order: empty name, a system file system, whether the file exists, then folder, regular
// and non-empty, the model itself, force, and finally text versus picture. Anything that passes
// returns "".
std::string outputRefusal(const std::string& output, bool force, const std::string& model, bool sceneFile) {
    if (output.empty()) return "--output wants a file name";
    if (const std::string system = systemFileSystemOf(output.c_str()); !system.empty()) {
        return printable(output) + " belongs to " + system + ", not a file to write a scene into";
    }
    struct stat info;
    // A path that cannot be stat'ed is treated as a new file and allowed.
    if (stat(output.c_str(), &info) != 0) return "";
    if (S_ISDIR(info.st_mode)) return printable(output) + " is a folder";
    // A regular file that is empty may be written without --force, as may a file that is not
    // regular, such as a device or pipe.
    if (!S_ISREG(info.st_mode) || info.st_size == 0) return "";
    struct stat modelInfo;
    // Compared by the stat information of both paths, so another name for the model is caught too.
    if (!model.empty() && stat(model.c_str(), &modelInfo) == 0 && sameFile(info, modelInfo)) {
        return printable(output) + " is the model itself; not overwritten";
    }
    if (!force) return printable(output) + " exists and is not empty; not overwritten (--force replaces it)";
    // A scene replaces only text, a picture only what is not.
    if (sceneFile && !looksLikeText(output)) {
        return printable(output) + " is not a text file; not overwritten, even with --force";
    }
    if (!sceneFile && looksLikeText(output)) {
        return printable(output) + " is a text file, not a picture; not overwritten, even with --force";
    }
    return "";
}
