// Runs glimmer's batch render in WebAssembly, off the page's thread. One
// message in ({scene, name, width, height, files: [[name, bytes]…], smooth,
// boundedShadows}), previews out while it renders, then the result ({image,
// console, diagnostics, status, workers}). Whatever fails in here is a
// result too (status 1, the error in diagnostics): the page's promise always
// settles. The page ends a render by ending the worker. Started as
// render-worker.js?threads it uses the build with threads, one render worker
// per core (at most 16), which only a cross-origin isolated page can.
const threads = self.location.search.includes("threads") ? Math.min(navigator.hardwareConcurrency || 2, 16) : 0;
const script = threads ? "glintbox-threads.js" : "glintbox.js";
importScripts(script, "scene-files.js");

let out = [];
let err = [];

function load() {
  return createGlintbox({
    // The render's lines come from glintbox_lines; these catch only what
    // the runtime itself says (an abort, say).
    print: (line) => err.push(line),
    printErr: (line) => err.push(line),
    onPreview: (rgba, width, height) => postMessage({ type: "preview", rgba, width, height }, [rgba.buffer]),
    // The threads' workers load the same script; in a worker it cannot find
    // its own address.
    mainScriptUrlOrBlob: new URL(script, self.location.href).href,
  });
}

// The module loads as soon as the worker starts, so a worker started ahead
// of time renders at once.
const ready = load();

function render(module, job) {
  const FS = module.FS;
  const written = placeJob(FS, job);
  const imageName = job.name.replace(/\.[^./]*$/, "") + ".ppm";
  const status = module.ccall(
    "glintbox_render",
    "number",
    ["string", "string", "number", "number", "number", "number", "number"],
    [job.name, imageName, job.width, job.height, job.smooth ? 1 : 0, job.boundedShadows ? 1 : 0, threads || 1],
  );
  const lines = (kind) => module.UTF8ToString(module._glintbox_lines(kind)).split("\n").slice(0, -1);
  out.push(...lines(0));
  err.unshift(...lines(1));
  let image = new Uint8Array(0);
  try {
    image = FS.readFile(imageName);
    written.push(FS.cwd() + "/" + imageName);
  } catch (e) {}
  removeFiles(FS, written);
  return { image, status };
}

onmessage = async (event) => {
  out = [];
  err = [];
  let result;
  try {
    result = render(await ready, event.data);
  } catch (e) {
    result = { image: new Uint8Array(0), status: 1 };
    err.push("the page's renderer failed: " + (e && e.message ? e.message : String(e)));
  }
  postMessage({ type: "done", image: result.image, console: out, diagnostics: err, status: result.status,
                workers: threads || 1 }, [result.image.buffer]);
};
