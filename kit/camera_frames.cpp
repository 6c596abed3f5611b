/*
 * Builds the cameras of an animation and the text of the files that render it. turntableCameras
 * turns the scene's camera about a pivot. readKeyCameras parses key lines, and pathCameras runs
 * the eye and the target through them on Catmull-Rom curves, handing each pair to lookAt with the
 * scene camera's field of view and aspect. frameFileName, frameScene and includeRefusal shape the
 * small scene written for each frame. parallelCommand, slurmScript and kubernetesManifest produce
 * commands, scripts and manifests that name frames as frameFileName does, counting from 1.
 */
#include "kit/camera_frames.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <tuple>

#include "render/camera_moves.h"
#include "render/look_at.h"
#include "util/command_options.h"
#include "util/printable.h"

namespace {

constexpr double pi = 3.14159265358979323846;
// The longest name an include statement takes.
constexpr size_t longestIncludeName = 131;

// Degrees to radians, the unit handed to turnedCamera: 90 gives pi / 2.
double radians(double degrees) { return degrees * pi / 180; }

// A point on the Catmull-Rom curve through p[1] and p[2] (p[0] and p[3] its
// neighbours) at time t between times[1] and times[2], by Barry and
// Goldman's pyramid: each level blends the one below linearly in time, so
// the curve passes each key at its own time and its speed follows the
// keys' spacing in time.
Vector catmullRom(const Vector (&p)[4], const double (&times)[4], double t) {
    // Linear interpolation in time: t = ta gives a, t = tb gives b, and t outside [ta, tb]
    // extrapolates. With strictly increasing times, which readKeyCameras enforces and the mirrored
    // ends keep, tb - ta is never zero.
    auto blend = [&](const Vector& a, const Vector& b, double ta, double tb) {
        return a * ((tb - t) / (tb - ta)) + b * ((t - ta) / (tb - ta));
    };
    const Vector a1 = blend(p[0], p[1], times[0], times[1]);
    const Vector a2 = blend(p[1], p[2], times[1], times[2]);
    const Vector a3 = blend(p[2], p[3], times[2], times[3]);
    const Vector b1 = blend(a1, a2, times[0], times[2]);
    const Vector b2 = blend(a2, a3, times[1], times[3]);
    // At t = times[1], a1, a2 and b1 all equal p[1], and this last blend weighs b1 fully, so the
    // result is p[1] exactly; likewise p[2] at times[2].
    return blend(b1, b2, times[1], times[2]);
}

// X,Y,Z.
bool readPoint(const std::string& text, Vector& point) {
    double v[3];
    // On failure `point` is left untouched, since it is assigned only after all three numbers are
    // read.
    if (!readFiniteNumbers(text, v, 3)) return false;
    point = Vector(v[0], v[1], v[2]);
    return true;
}

// 'text' for a shell, quoted whole.
std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    // Each single quote becomes '\'' (close the quote, an escaped quote, reopen), so it's becomes
    // 'it'\''s'; nothing else is special inside single quotes.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// "text" for YAML, its backslashes and quotes escaped.
std::string yamlQuoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        // a"b\c becomes "a\"b\\c".
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// True when the text has no blank, quote, backslash, dollar or backquote, so it can stand unquoted
// where quoting is impossible, as in an #SBATCH directive.
bool plainWord(const std::string& text) { return text.find_first_of(" \t\n'\"\\$`") == std::string::npos; }

// "800x600" becomes "800x600 " so it joins the next argument with one space, while "" adds
// nothing, not even a space.
std::string withSize(const std::string& size) { return size.empty() ? "" : size + " "; }

}  // namespace

std::vector<Camera> turntableCameras(const Camera& start, const Vector& pivot, int frames, double degrees,
                                     double elevation) {
    // The elevation is applied once, to the start, with no turn in the other angle; every frame
    // then turns this raised camera by its own angle only.
    const Camera raised = turnedCamera(start, pivot, 0, radians(elevation));
    std::vector<Camera> cameras;
    // With 4 frames and 360 degrees the angles are 0, 90, 180 and 270: the last frame stops one
    // step short of the start, so a looping playback shows no repeated picture.
    for (int k = 0; k < frames; ++k) {
        // Each frame's angle from the start, not a step from the last: no
        // error gathers over the turn.
        cameras.push_back(turnedCamera(raised, pivot, radians(degrees * k / frames), 0));
    }
    return cameras;
}

bool readKeyCameras(const std::string& text, std::vector<KeyCamera>& keys, std::string& problem) {
    std::istringstream lines(text);
    std::string line;
    // Counts every line, blank and comment lines too, so the number in a message matches the file.
    int number = 0;
    int timed = -1;  // unknown yet: whether the keys have times
    // Cleared first, so after a failure `keys` holds only the lines read before the bad one.
    keys.clear();
    while (std::getline(lines, line)) {
        ++number;
        // Everything from the first '#' on is dropped before the line is split on whitespace.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string w; words >> w;) fields.push_back(w);
        if (fields.empty()) continue;
        const std::string where = std::to_string(number) + ": ";
        KeyCamera key;
        if (fields.size() < 2 || fields.size() > 3) {
            problem = where + "a key is EYE TARGET [TIME], as 0,1,-6 0,1,0 2.5";
            return false;
        }
        if (!readPoint(fields[0], key.eye) || !readPoint(fields[1], key.target)) {
            problem = where + "the eye and the target are each three numbers X,Y,Z";
            return false;
        }
        const bool hasTime = fields.size() == 3;
        // The first key sets `timed`; every later key must agree with it.
        if (timed >= 0 && hasTime != (timed == 1)) {
            problem = where + "either every key has a time or none has";
            return false;
        }
        timed = hasTime ? 1 : 0;
        // Untimed keys take their index as time: 0, 1, 2, ...
        key.time = static_cast<double>(keys.size());
        if (hasTime) {
            char* end = nullptr;
            key.time = std::strtod(fields[2].c_str(), &end);
            // strtod must consume the whole field: "2.5s" stops at 's' and is refused, and
            // isfinite refuses "inf" and "nan".
            if (*end != '\0' || !std::isfinite(key.time)) {
                problem = where + "the time '" + printable(fields[2]) + "' is not a number";
                return false;
            }
            // Written as !(a > b) so that an equal time is refused too: 1 followed by 1 fails. The
            // first key's time is compared with nothing.
            if (!keys.empty() && !(key.time > keys.back().time)) {
                problem = where + "the times must increase from key to key";
                return false;
            }
        }
        keys.push_back(key);
    }
    if (keys.size() < 2) {
        // No line number here; the leading space keeps the caller's "FILE:" prefix apart from the
        // text.
        problem = " a path needs at least two keys";
        return false;
    }
    return true;
}

bool pathCameras(const std::vector<KeyCamera>& keys, int frames, const Camera& shape, std::vector<Camera>& cameras,
                 std::string& problem) {
    // The scene's own camera gives the shape: its field of view, aspect and
    // distance to the rectangle.
    const ImagePlane& p = shape.plane;
    // The rectangle's centre is the mean of its four corners; its distance from the eye becomes
    // every frame's distance.
    const Vector centre = (p.corner0 + p.corner1 + p.corner2 + p.corner3) * 0.25;
    LookAtRequest request;
    const double width = (p.corner1 - p.corner0).length(), height = (p.corner0 - p.corner3).length();
    request.distance = (centre - shape.eye).length();
    // The !(x > 0) form refuses NaN as well as zero.
    if (!(width > 0) || !(height > 0) || !(request.distance > 0)) {
        problem = "the scene's image rectangle gives no field of view to keep";
        return false;
    }
    // Horizontal field of view in degrees: a width of 2 at distance 1 gives 2 * atan(1) = 90.
    request.fieldOfView = 2 * std::atan(width / 2 / request.distance) * 180 / pi;
    request.aspectWidth = width;
    request.aspectHeight = height;
    // Needs at least two keys, as readKeyCameras guarantees: the mirrored ends read keys[1] and
    // keys[last - 1].
    const size_t last = keys.size() - 1;
    // The neighbours beyond the ends are the ends mirrored, in place and time.
    auto key = [&](long i, bool eye) {
        const auto at = [&](size_t k) { return eye ? keys[k].eye : keys[k].target; };
        // Keys at times 0 and 1 with eyes A and B give the neighbour 2A - B at time -1, so the end
        // segments still have four points with increasing times.
        if (i < 0) return std::make_pair(at(0) * 2 - at(1), 2 * keys[0].time - keys[1].time);
        if (static_cast<size_t>(i) > last) {
            return std::make_pair(at(last) * 2 - at(last - 1), 2 * keys[last].time - keys[last - 1].time);
        }
        return std::make_pair(at(static_cast<size_t>(i)), keys[static_cast<size_t>(i)].time);
    };
    cameras.clear();
    const double first = keys.front().time, end = keys.back().time;
    for (int f = 0; f < frames; ++f) {
        // Times are evenly spaced from the first key to the last; the last frame takes `end`
        // itself rather than a rounded product, and a single frame takes the first time. Keys at 0
        // and 3 with 4 frames give 0, 1, 2, 3.
        const double t = frames == 1 ? first : f == frames - 1 ? end : first + (end - first) * f / (frames - 1);
        size_t segment = 0;
        while (segment + 1 < last && t >= keys[segment + 1].time) ++segment;
        Vector points[2];
        for (int which = 0; which < 2; ++which) {
            const bool eye = which == 0;
            const auto exact = [&](size_t k) { return eye ? keys[k].eye : keys[k].target; };
            // A frame falling exactly on a key takes the key itself, so keys are hit without the
            // curve's rounding.
            if (t == keys[segment].time) {
                points[which] = exact(segment);
            } else if (t == keys[segment + 1].time) {
                points[which] = exact(segment + 1);
            } else {
                Vector p4[4];
                double t4[4];
                // The four points around the segment, indices segment - 1 to segment + 2, with
                // mirrored points beyond either end.
                for (int k = 0; k < 4; ++k) std::tie(p4[k], t4[k]) = key(static_cast<long>(segment) + k - 1, eye);
                points[which] = catmullRom(p4, t4, t);
            }
        }
        // Eye and target follow separate curves in the same times; the request keeps the distance,
        // field of view and aspect set above.
        request.eye = points[0];
        request.target = points[1];
        Camera view;
        if (!lookAt(request, view, problem)) {
            problem = "frame " + std::to_string(f + 1) + ": " + problem;
            return false;
        }
        cameras.push_back(view);
    }
    return true;
}

std::string frameFileName(int frame) {
    char name[32];
    // %04d pads to four digits: 7 gives frame_0007.scn, 12345 gives frame_12345.scn; 32 bytes
    // holds any int.
    std::snprintf(name, sizeof name, "frame_%04d.scn", frame);
    return name;
}

std::string frameScene(const std::string& includePath, const Camera& camera, const std::string& comment) {
    // The comment follows "# " on a single line, then the include of includePath in braces, then
    // the camera's statements.
    return "# " + comment + "\ninclude { " + includePath + " }\n" + cameraStatements(camera);
}

std::string includeRefusal(const std::string& path) {
    if (path.size() > longestIncludeName) {
        return "its path " + printable(path) + " is longer than the " + std::to_string(longestIncludeName) +
               " characters an include statement takes";
    }
    for (char c : path) {
        const auto b = static_cast<unsigned char>(c);
        // Space, every control byte and DEL are refused; bytes from 0x80 up pass.
        if (b <= 0x20 || b == 0x7f)
            return "its path " + printable(path) + " has blanks, which an include statement cannot";
    }
    return "";
}

std::string parallelCommand(const std::string& folder, const std::string& size) {
    // The shell expands frame_*.scn outside the quotes. For each file, {} is its name and {.} the
    // name without .scn, so frame_0001.scn renders into frame_0001.png. The job log together with
    // --resume-failed lets a rerun do only the frames that failed or never ran.
    return "parallel --bar --joblog " + shellQuoted(folder + "/render.log") + " --resume-failed glimmer " +
           withSize(size) + "{} {.}.png ::: " + shellQuoted(folder) + "/frame_*.scn";
}

std::string slurmScript(const std::string& folder, int frames, const std::string& size) {
    // Array tasks 1 to frames match frame numbers from 1, and printf with %04d rebuilds
    // frameFileName's name from the task id. GLIMMER, when set, names the program run in place of
    // glimmer.
    return "#!/bin/sh\n"
           "# Renders the frames in " +
           folder +
           ", one array task a frame: sbatch THIS FILE.\n"
           "#SBATCH --job-name=glintbox-frames\n"
           "#SBATCH --array=1-" +
           std::to_string(frames) + "\n" +
           // A directive cannot quote: a folder with blanks keeps Slurm's own log place.
           (plainWord(folder) ? "#SBATCH --output=" + folder + "/slurm-%A_%a.log\n" : std::string()) + "cd " +
           shellQuoted(folder) +
           " || exit 1\n"
           "# Task 7 renders frame_0007.scn into frame_0007.png, never in a window.\n"
           "frame=$(printf 'frame_%04d' \"$SLURM_ARRAY_TASK_ID\")\n"
           "unset DISPLAY\n"
           "exec \"${GLIMMER:-glimmer}\" " +
           withSize(size) + "\"$frame.scn\" \"$frame.png\"\n";
}

std::string kubernetesManifest(const std::string& folder, const std::string& mount, int frames,
                               const std::string& size) {
    const std::string count = std::to_string(frames);
    // Completion indices count from 0, hence JOB_COMPLETION_INDEX + 1 in the command. At most 16
    // pods run at once, and the job allows twice the frame count in retries. workingDir, mountPath
    // and the shell line are all yamlQuoted, so the shell's own quotes reach sh escaped.
    return "# Renders the frames in " + folder +
           ", one indexed completion a frame: kubectl apply -f THIS FILE.\n"
           "# The image must have glimmer installed (the Debian package); the volume\n"
           "# claim glintbox-frames holds " +
           mount +
           " as it is here, the scene and\n"
           "# its files included, and receives the pictures.\n"
           "apiVersion: batch/v1\n"
           "kind: Job\n"
           "metadata:\n"
           "  name: glintbox-frames\n"
           "spec:\n"
           "  completions: " +
           count +
           "\n"
           "  parallelism: " +
           std::to_string(std::min(frames, 16)) +
           "\n"
           "  completionMode: Indexed\n"
           "  backoffLimit: " +
           std::to_string(frames * 2) +
           "\n"
           "  template:\n"
           "    spec:\n"
           "      restartPolicy: Never\n"
           "      containers:\n"
           "        - name: glimmer\n"
           "          image: glintbox:latest\n"
           "          workingDir: " +
           yamlQuoted(folder) +
           "\n"
           "          # Completion 6 renders frame_0007.scn into frame_0007.png.\n"
           "          command:\n"
           "            - sh\n"
           "            - -c\n"
           "            - " +
           yamlQuoted("f=$(printf 'frame_%04d' $((JOB_COMPLETION_INDEX + 1))) && exec glimmer " + withSize(size) +
                      "\"$f.scn\" \"$f.png\"") +
           "\n"
           "          volumeMounts:\n"
           "            - name: frames\n"
           "              mountPath: " +
           yamlQuoted(mount) +
           "\n"
           "      volumes:\n"
           "        - name: frames\n"
           "          persistentVolumeClaim:\n"
           "            claimName: glintbox-frames\n";
}
