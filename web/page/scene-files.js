// What both workers do with a job's files: put each where the scene names
// it, in the module's memory file system, and take them away afterwards.
//
// Every file of a job lives under /job; the scene's folder, the current one,
// is a few levels down, so that names climbing out of it ("../textures/a.bmp")
// land beside it, inside /job. A name that would climb out of /job or is
// absolute is not placed (the scene finds no such file): nothing a page or a
// link sends can write over the module's own files (/dev/stdout, /tmp).
const jobRoot = "/job";
const sceneFolder = jobRoot + "/up/up/up/scene";

// Where `name` lands, or null when it would leave /job.
function placeOf(name) {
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
    } catch (e) {}
  }
}

// The scene (job.scene, named job.name) and its files (job.files: [name,
// bytes] pairs) in place; returns the paths written.
function placeJob(FS, job) {
  makeFolders(FS, sceneFolder + "/scene");
  FS.chdir(sceneFolder);
  const written = [];
  const place = (name, bytes) => {
    const path = placeOf(name);
    if (!path) return;
    makeFolders(FS, path);
    try {
      FS.writeFile(path, bytes);
      written.push(path);
    } catch (e) {}
  };
  for (const [name, bytes] of job.files || []) place(name, bytes);
  place(job.name, new TextEncoder().encode(job.scene));
  return written;
}

function removeFiles(FS, paths) {
  for (const path of paths) {
    try {
      FS.unlink(path);
    } catch (e) {}
  }
}
