// What both workers do with a job's files: put each where the scene names
// it, in the module's memory file system, and take them away afterwards.
// Relative names are found from the scene's folder /work, so
// "../textures/a.bmp" lands in /textures/a.bmp.
function placeFile(FS, name, bytes) {
  const parts = [];
  for (const part of ("/work/" + name).split("/")) {
    if (part === "" || part === ".") continue;
    if (part === "..") parts.pop();
    else parts.push(part);
  }
  let dir = "";
  for (const part of parts.slice(0, -1)) {
    dir += "/" + part;
    try {
      FS.mkdir(dir);
    } catch (e) {}
  }
  FS.writeFile("/" + parts.join("/"), bytes);
  return "/" + parts.join("/");
}

// The scene and its files in place, the folder /work the current one;
// returns the paths written.
function placeJob(FS, job) {
  const written = [];
  try {
    FS.mkdir("/work");
  } catch (e) {}
  FS.chdir("/work");
  for (const [name, bytes] of Object.entries(job.files || {})) written.push(placeFile(FS, name, bytes));
  written.push(placeFile(FS, job.name, new TextEncoder().encode(job.scene)));
  return written;
}

function removeFiles(FS, paths) {
  for (const path of paths) {
    try {
      FS.unlink(path);
    } catch (e) {}
  }
}
