/*
 * Implements the turntable and path verbs. Each verb reads the shared options through
 * readFrameJob, then its own options, reads the scene, builds one camera a frame with the
 * camera_frames functions, and passes the cameras with a per-frame comment to writeFrames.
 * writeFrames makes every refusal check before writing anything, then creates the folder, writes
 * the frame scenes and any job files, and tells `out` how to render them. Refusals return through
 * kitRefusal; failures after the checks set status 1 and append to errors.
 */
#include "kit/frame_verbs.h"

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

#include "kit/camera_frames.h"
#include "render/camera_moves.h"
#include "render/image_format.h"
#include "render/render_state.h"
#include "scene/scene_reader.h"
#include "trace/prepare.h"
#include "util/file_contents.h"
#include "util/printable.h"
#include "util/safe_file.h"
#include "util/shortest.h"

namespace fs = std::filesystem;

// The options each verb accepts. readFrameJob reads the shared ones, and each verb reads its own
// from the same parsed list.
const std::vector<KnownOption> turntableOptions = {
    {"frames", true},        {"degrees", true}, {"around", true},     {"elevation", true}, {"output-dir", true},
    {"size", true},          {"slurm", true},   {"kubernetes", true}, {"force"},           {"help", false, 'h'},
    {"version", false, 'V'},
};
const std::vector<KnownOption> pathOptions = {
    {"keys", true},       {"frames", true}, {"output-dir", true}, {"size", true},          {"slurm", true},
    {"kubernetes", true}, {"force"},        {"help", false, 'h'}, {"version", false, 'V'},
};

namespace {

// The most frames one run writes.
constexpr int maxFrames = 100000;
// The largest key file read.
constexpr size_t maxKeyFileBytes = size_t{16} << 20;

// What both verbs share: where the frames go and what renders them.
struct FrameJob {
    // The scene is the single operand as typed. The folder is relative by default and made
    // absolute only where the job scripts need it. The size is kept as typed. The slurm and
    // kubernetes fields name the job files to write, "" for none.
    std::string scene;
    std::string folder = "frames";
    std::string size;
    std::string slurm, kubernetes;
    bool force = false;
};

// Reads the options both verbs share; "" or why they are refused.
std::string readFrameJob(const ParsedCommandLine& parsed, FrameJob& job) {
    // A later occurrence overrides an earlier one; options not shared are left to the verb.
    for (const GivenOption& option : parsed.options) {
        if (option.name == "output-dir") job.folder = option.value;
        if (option.name == "slurm") job.slurm = option.value;
        if (option.name == "kubernetes") job.kubernetes = option.value;
        if (option.name == "force") job.force = true;
        if (option.name == "size") {
            int width = 0, height = 0;
            // The size is only checked here; the text itself is kept, so the scripts give glimmer
            // exactly what was typed.
            if (!readResolution(option.value.c_str(), width, height)) {
                return "--size wants a picture size as glimmer takes it: N or WxH, each from " +
                       std::to_string(minPictureSide) + " to " + std::to_string(maxPictureSide);
            }
            job.size = option.value;
        }
    }
    // Options are checked before operands, so a bad option is reported first.
    if (parsed.operands.empty()) return "which scene? glimkit turntable ... SCENE";
    if (parsed.operands.size() > 1) return "one scene, not also '" + printable(parsed.operands[1]) + "'";
    job.scene = parsed.operands[0];
    if (job.folder.empty()) return "--output-dir wants a folder";
    return "";
}

bool readFrameCount(const std::string& value, int& frames) {
    char* end = nullptr;
    const long n = std::strtol(value.c_str(), &end, 10);
    // Base 10, whole string: "12x" stops at 'x' and is refused. The range 1 to maxFrames is
    // checked on the long.
    if (value.empty() || *end != '\0' || n < 1 || n > maxFrames) return false;
    frames = static_cast<int>(n);
    return true;
}

// Reads the scene as glimmer would, quietly. False when it cannot be read
// at all.
bool readTheScene(const std::string& scene, KitRun& r) {
    readScene(scene.c_str());
    // readScene's result is not used; sceneFileOpened alone decides whether the scene was opened.
    if (!sceneFileOpened()) {
        r.status = 1;
        r.errors += "glimkit: " + printable(scene) + ": the scene cannot be read\n";
        return false;
    }
    return true;
}

std::string absolute(const std::string& path) {
    std::error_code error;
    // weakly_canonical resolves the part of the path that exists and keeps the rest lexically, so
    // a frames folder not yet made still works. On error the plain lexical form is used.
    const fs::path p = fs::weakly_canonical(fs::absolute(path), error);
    return error ? fs::absolute(path).lexically_normal().string() : p.string();
}

// The folder both the frames' folder and the scene's lie in.
std::string commonFolder(const std::string& a, const std::string& b) {
    const fs::path pa(a), pb(b);
    fs::path common;
    // Compares component by component: /p/a/frames and /p/a/s give /p/a. When nothing is shared,
    // the result is /.
    for (auto i = pa.begin(), j = pb.begin(); i != pa.end() && j != pb.end() && *i == *j; ++i, ++j) common /= *i;
    return common.empty() ? "/" : common.string();
}

// Writes the frames and the job files, and says how to render them.
KitRun writeFrames(const FrameJob& job, const std::vector<Camera>& cameras,
                   const std::function<std::string(int)>& comment, ByteSink& out) {
    KitRun r;
    const int count = static_cast<int>(cameras.size());
    const std::string folder = absolute(job.folder);
    const std::string scene = absolute(job.scene);
    // The scene as the frames include it: by its path from their folder.
    const std::string includePath = fs::path(scene).lexically_relative(folder).string();
    if (const std::string why = includeRefusal(includePath); !why.empty()) {
        return kitRefusal(printable(job.scene) + ": " + why + "; move the scene or the frames' folder");
    }
    // Only frame 1 is looked at to detect an earlier run.
    const std::string first = job.folder + "/" + frameFileName(1);
    struct stat info;
    if (stat(first.c_str(), &info) == 0 && !job.force) {
        return kitRefusal(printable(job.folder) + " already holds " + frameFileName(1) +
                          "; --force replaces the frames");
    }
    // A cloud's volume holds the frames and the scene: a folder both lie in.
    const std::string mount = commonFolder(folder, fs::path(scene).parent_path().string());
    if (!job.kubernetes.empty() && mount == "/") {
        return kitRefusal(
            "--kubernetes: the frames' folder and the scene share no folder but /, which no volume "
            "can stand for; make the frames beside the scene (--output-dir)");
    }
    // Both job files are checked before anything is written; --force lets existing ones be
    // replaced.
    for (const std::string& file : {job.slurm, job.kubernetes}) {
        if (file.empty()) continue;
        if (const std::string why = outputRefusal(file, job.force); !why.empty()) return kitRefusal(why);
    }
    std::error_code error;
    // The error is not acted on here, because a folder that already exists is fine; the stat that
    // follows decides.
    fs::create_directories(job.folder, error);
    if (stat(job.folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        r.status = 1;
        r.errors += "glimkit: " + printable(job.folder) + ": cannot make the folder" +
                    (error ? ": " + error.message() : std::string()) + "\n";
        return r;
    }
    // Records a failed write in r and returns whether it worked, so each caller can stop at the
    // first failure.
    auto write = [&](const std::string& file, const std::string& text) {
        const FileWriteResult written = writeFileSafely(file.c_str(), text);
        if (!written.written) {
            r.status = 1;
            r.errors += "glimkit: " + printable(file) + ": " + written.why + "\n";
        }
        return written.written;
    };
    // Names count from 1 while `comment` gets the 0-based index. A failed write stops the loop and
    // leaves the frames already written.
    for (int f = 0; f < count; ++f) {
        if (!write(job.folder + "/" + frameFileName(f + 1),
                   frameScene(includePath, cameras[static_cast<size_t>(f)], comment(f)))) {
            return r;
        }
    }
    // The job files get the absolute folder, while the summary's parallel command uses the folder
    // as typed, to be run from here.
    if (!job.slurm.empty() && !write(job.slurm, slurmScript(folder, count, job.size))) return r;
    if (!job.kubernetes.empty() && !write(job.kubernetes, kubernetesManifest(folder, mount, count, job.size))) {
        return r;
    }
    // For example "3 frames: frames/frame_0001.scn to frame_0003.scn", followed by the commands.
    std::string said = countOf(count, "frame") + ": " + printable(job.folder) + "/" + frameFileName(1) +
                       (count > 1 ? " to " + frameFileName(count) : "") +
                       "\nrender them: " + printable(parallelCommand(job.folder, job.size)) + "\n";
    if (!job.slurm.empty()) said += "on Slurm: sbatch " + printable(job.slurm) + "\n";
    if (!job.kubernetes.empty()) said += "on Kubernetes: kubectl apply -f " + printable(job.kubernetes) + "\n";
    out.write(said.data(), said.size());
    return r;
}

std::string degreesText(double degrees) { return shortestDecimal(degrees) + " degrees"; }

}  // namespace

KitRun turntable(const ParsedCommandLine& parsed, ByteSink& out) {
    FrameJob job;
    if (const std::string why = readFrameJob(parsed, job); !why.empty()) return kitRefusal(why);
    int frames = 0;
    double degrees = 360, elevation = 0, around[3];
    bool haveFrames = false, haveAround = false;
    for (const GivenOption& option : parsed.options) {
        const std::string& v = option.value;
        if (option.name == "frames") {
            // readFrameCount allows 1, but a turntable needs at least 2 frames.
            if (!readFrameCount(v, frames) || frames < 2) {
                return kitRefusal("--frames wants a whole number from 2 to " + std::to_string(maxFrames));
            }
            haveFrames = true;
        } else if (option.name == "degrees") {
            // Zero degrees would give identical frames, so it is refused; negative values pass.
            if (!readFiniteNumbers(v, &degrees, 1) || degrees == 0)
                return kitRefusal("--degrees wants a number, not 0");
        } else if (option.name == "elevation") {
            // Strictly inside the range: -90 and 90 themselves are refused.
            if (!readFiniteNumbers(v, &elevation, 1) || !(std::fabs(elevation) < 90)) {
                return kitRefusal("--elevation wants a number of degrees between -90 and 90");
            }
        } else if (option.name == "around") {
            if (!readFiniteNumbers(v, around, 3)) return kitRefusal("--around wants three finite numbers X,Y,Z");
            haveAround = true;
        }
    }
    if (!haveFrames) return kitRefusal("turntable wants --frames N");
    KitRun r;
    if (!readTheScene(job.scene, r)) return r;
    // Read only after readTheScene has loaded the scene.
    const Camera start = sceneCamera();
    // Unless given, the centre is where the view's centre ray meets the
    // scene: a ray, which wants the scene prepared.
    if (!haveAround) prepareScene();
    const Vector pivot = haveAround ? Vector(around[0], around[1], around[2]) : cameraTarget(start);
    const std::vector<Camera> cameras = turntableCameras(start, pivot, frames, degrees, elevation);
    const std::string centre =
        "<" + shortestDecimal(pivot.x) + ", " + shortestDecimal(pivot.y) + ", " + shortestDecimal(pivot.z) + ">";
    return writeFrames(
        job, cameras,
        [&](int f) {
            // The label's angle is degrees * f / frames, the same angle turntableCameras gives
            // frame f: 360 degrees over 4 frames labels frame 2 as 90 degrees.
            return "frame " + std::to_string(f + 1) + " of " + std::to_string(frames) +
                   " by glimkit turntable: " + degreesText(degrees * f / frames) + " about " + centre;
        },
        out);
}

KitRun keyPath(const ParsedCommandLine& parsed, ByteSink& out) {
    FrameJob job;
    if (const std::string why = readFrameJob(parsed, job); !why.empty()) return kitRefusal(why);
    // 60 unless given; one frame is allowed here and takes the first key's time.
    int frames = 60;
    std::string keyFile;
    for (const GivenOption& option : parsed.options) {
        if (option.name == "frames" && !readFrameCount(option.value, frames)) {
            return kitRefusal("--frames wants a whole number from 1 to " + std::to_string(maxFrames));
        }
        if (option.name == "keys") keyFile = option.value;
    }
    if (keyFile.empty()) return kitRefusal("path wants --keys FILE");
    KitRun r;
    std::vector<char> text;
    if (readFileContents(keyFile.c_str(), maxKeyFileBytes, text) != FileRead::ok) {
        r.status = 1;
        r.errors += "glimkit: " + printable(keyFile) + ": cannot read the keys\n";
        return r;
    }
    std::vector<KeyCamera> keys;
    std::string problem;
    // The keys are parsed before the scene is read, so a bad key file fails without loading the
    // scene.
    if (!readKeyCameras(std::string(text.begin(), text.end()), keys, problem)) {
        r.status = 1;
        // Line errors start "N: ", giving "keys.txt:3: ..."; the too-few-keys message starts with
        // a space instead.
        r.errors += printable(keyFile) + ":" + printable(problem) + "\n";
        return r;
    }
    if (!readTheScene(job.scene, r)) return r;
    std::vector<Camera> cameras;
    if (!pathCameras(keys, frames, sceneCamera(), cameras, problem)) {
        r.status = 1;
        r.errors += "glimkit: " + printable(problem) + "\n";
        return r;
    }
    const double first = keys.front().time, last = keys.back().time;
    return writeFrames(
        job, cameras,
        [&](int f) {
            // The same even spacing pathCameras uses, so each comment states the time at which its
            // camera was computed.
            const double t = frames == 1 ? first : first + (last - first) * f / (frames - 1);
            return "frame " + std::to_string(f + 1) + " of " + std::to_string(frames) + " by glimkit path: time " +
                   shortestDecimal(t);
        },
        out);
}
