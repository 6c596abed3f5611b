#pragma once

#include <string>
#include <vector>

#include "math/vector.h"
#include "render/camera.h"

// Cameras for the frames of an animation, and the files that render them:
// one small scene a frame (the scene included, then that frame's camera),
// and the job scripts of the engines that run one process a frame.

// The cameras of a turntable: `frames` steps of `degrees` ÷ frames about
// the vertical through `pivot`, as the window's orbit turns (the first the
// start itself, exactly), after the start is raised by `elevation` degrees
// (lowered when negative) about the pivot.
std::vector<Camera> turntableCameras(const Camera& start, const Vector& pivot, int frames, double degrees,
                                     double elevation);

// A key camera: where the eye is, what it looks at, and when.
struct KeyCamera {
    Vector eye, target;
    double time = 0;
};

// Key cameras from text, a key a line: "EYE TARGET [TIME]", EYE and TARGET
// as X,Y,Z, TIME a number; '#' starts a comment. Either every key has a time
// (increasing) or none has (then 0, 1, 2, ...). False with "LINE: why" in
// `problem`.
bool readKeyCameras(const std::string& text, std::vector<KeyCamera>& keys, std::string& problem);

// The eye and target at `frames` equal steps of time from the first key to
// the last, on smooth curves through the keys (Catmull-Rom in their times:
// each key is passed at its time, exactly), looked through with the shape
// of `shape` (its field of view, aspect and distance) and +y up. False with
// why in `problem` (fewer than two keys, a view with no direction).
bool pathCameras(const std::vector<KeyCamera>& keys, int frames, const Camera& shape, std::vector<Camera>& cameras,
                 std::string& problem);

// "frame_0007.scn" for the 7th frame (counting from 1).
std::string frameFileName(int frame);

// A frame's scene: a comment saying what it is, the `include` of the scene
// by `includePath`, then the frame's eye and image statements.
std::string frameScene(const std::string& includePath, const Camera& camera, const std::string& comment);

// Why `path` cannot stand in an include statement ("" when it can): the
// reader takes a name of up to 131 characters without blanks.
std::string includeRefusal(const std::string& path);

// What renders the frames on each engine. `folder` is the frames' folder
// as an absolute path, `size` the glimmer resolution argument ("" for the
// default), `mount` the folder a cloud volume holds (the frames and the
// scene below it).
std::string slurmScript(const std::string& folder, int frames, const std::string& size);
std::string kubernetesManifest(const std::string& folder, const std::string& mount, int frames,
                               const std::string& size);
std::string parallelCommand(const std::string& folder, const std::string& size);
