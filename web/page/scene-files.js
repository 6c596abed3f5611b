// Where a job's files go in the module's memory file system, for both
// workers and for the page's checks of the names it is given: put each
// where the scene names it, and take them away afterwards.
//
// Every file of a job lives under /job; the scene's folder, the current one,
// is a few levels down, so that names climbing out of it ("../textures/a.bmp")
// land beside it, inside /job. A name that would climb out of /job or is
// absolute is not placed (the scene finds no such file): nothing a page or a
// link sends can write over the module's own files (/dev/stdout, /tmp).
const jobRoot = "/job";
const sceneFolder = jobRoot + "/up/up/up/scene";

// The path in the memory file system where the file a scene names `name`
// lands, or null when it would leave /job.
export function jobPathOf(name) {
  if (name.startsWith("/")) return null;
  const parts = sceneFolder.split("/").filter((p) => p !== "");
  for (const part of name.split("/")) {
    if (part === "" || part === ".") continue;
    if (part === "..") {
      if (parts.length <= 1) return null;
      parts.pop();
    } else {
      parts.push(part);
    }
  }
  return parts.length > 1 ? "/" + parts.join("/") : null;
}

function makeFolders(FS, path) {
  let dir = "";
  for (const part of path.split("/").slice(1, -1)) {
    dir += "/" + part;
    try {
      FS.mkdir(dir);
    } catch {
      // It is there already.
    }
  }
}

// Puts the file a scene names `name` in place; returns its path, or null
// when the name leaves the job or the file cannot be written (the scene then
// finds no such file, and says so).
export function placeFile(FS, name, bytes) {
  const path = jobPathOf(name);
  if (!path) return null;
  makeFolders(FS, path);
  try {
    FS.writeFile(path, bytes);
    return path;
  } catch {
    return null;
  }
}

// The scene (job.scene, named job.name) in place, the current folder its
// folder; returns the path written.
export function placeScene(FS, job) {
  makeFolders(FS, sceneFolder + "/scene");
  FS.chdir(sceneFolder);
  return placeFile(FS, job.name, new TextEncoder().encode(job.scene));
}

export function removeFiles(FS, paths) {
  for (const path of paths) {
    try {
      FS.unlink(path);
    } catch {
      // Gone already: nothing to take away.
    }
  }
}

// The files a scene names (textures and includes, also those named by the
// files it includes), as the reader itself looks them up: the scene is read
// with what is placed so far, each name it looked for that `files` (a Map of
// plain names to bytes) has by its last part is placed, and the scene is
// read again until no new name comes. `namedBy(sceneName)` reads the scene
// quietly and returns the names it looked for, as written. A name is found
// in `files` as written (a script's "../textures/a.bmp"), else by its last
// part (the page keeps plain names). Returns every name the scene gave, the
// [name, bytes] pairs placed and the paths written.
export function placeNamedFiles(FS, job, files, namedBy) {
  const placed = new Map();
  const written = [];
  for (;;) {
    let added = false;
    const named = namedBy(job.name);
    for (const name of named) {
      if (placed.has(name)) continue;
      const bytes = files.get(name) || files.get(name.split("/").pop());
      if (!bytes) continue;
      placed.set(name, bytes);
      const path = placeFile(FS, name, bytes);
      if (path) written.push(path);
      added = true;
    }
    if (!added) return { named, placed: [...placed], written };
  }
}

// The reader's list of the names a scene gives (see placeNamedFiles), from
// the WebAssembly module.
export function namesTheReaderGives(module) {
  return (sceneName) =>
    module
      .UTF8ToString(module.ccall("glintbox_named_files", "number", ["string"], [sceneName]))
      .split("\n")
      .slice(0, -1);
}
