// Runs glimmer's batch render in WebAssembly, off the page's thread. One
// message in ({scene, name, width, height, files, smooth, boundedShadows,
// closedEdges},
// files a Map of names to bytes), previews out while it renders, then the
// result ({rgba, width, height, image, console, diagnostics, status,
// workers, sceneSwitches}): the finished picture as RGBA bytes ready for an ImageData and
// the PPM file glimmer writes. A message with namesOnly set is answered with
// {named, placed} alone, nothing rendered: the texture and include names the
// scene gives and those of them that `files` has. Whatever fails in
// here is a result too (status 1, the error in diagnostics): the page's
// promise always settles. The page ends a render by ending the worker.
// Started as render-worker.js?threads it uses the build with threads, one
// render worker per core (at most 16), which only a cross-origin isolated
// page can.
/* global createGlintbox */
import { namesTheReaderGives, placeNamedFiles, placeScene, removeFiles } from "./scene-files.js";

const threads = self.location.search.includes("threads") ? Math.min(navigator.hardwareConcurrency || 2, 16) : 0;
const script = threads ? "glintbox-threads.js" : "glintbox.js";
importScripts(script);

// What the runtime itself says (an abort, say); the render's own lines come
// from glintbox_lines.
let runtime = [];

function load() {
  return createGlintbox({
    print: (line) => runtime.push(line),
    printErr: (line) => runtime.push(line),
    onPreview: (rgba, width, height) => postMessage({ type: "preview", rgba, width, height }, [rgba.buffer]),
    // The threads' workers load the same script; in a worker it cannot find
    // its own address.
    mainScriptUrlOrBlob: new URL(script, self.location.href).href,
  });
}

// The module loads as soon as the worker starts, so a worker started ahead
// of time renders at once.
const ready = load();

function lines(module, kind) {
  return module.UTF8ToString(module._glintbox_lines(kind)).split("\n").slice(0, -1);
}

// The switches a scene's options statements set, from their bits.
function switchesOf(bits) {
  return { smooth: (bits & 1) !== 0, boundedShadows: (bits & 2) !== 0, closedEdges: (bits & 4) !== 0 };
}

function render(module, job) {
  const FS = module.FS;
  const written = [placeScene(FS, job)];
  // Without files there is nothing to look up for the scene (the render
  // says what it misses): the scene is read once.
  const files = job.files || new Map();
  if (files.size > 0) written.push(...placeNamedFiles(FS, job, files, namesTheReaderGives(module)).written);
  const imageName = job.name.replace(/\.[^./]*$/, "") + ".ppm";
  const status = module.ccall(
    "glintbox_render",
    "number",
    ["string", "string", "number", "number", "number", "number", "number", "number"],
    [
      job.name,
      imageName,
      job.width,
      job.height,
      job.smooth ? 1 : 0,
      job.boundedShadows ? 1 : 0,
      job.closedEdges ? 1 : 0,
      threads || 1,
    ],
  );
  let image = new Uint8Array(0);
  let rgba = new Uint8Array(0);
  try {
    image = FS.readFile(imageName);
    written.push(FS.cwd() + "/" + imageName);
    const at = module._glintbox_frame_rgba();
    rgba = module.HEAPU8.slice(at, at + job.width * job.height * 4);
  } catch {
    // No image was written: the result says why in its lines.
  }
  removeFiles(FS, written);
  return {
    rgba,
    image,
    console: lines(module, 0),
    diagnostics: lines(module, 1),
    status,
    sceneSwitches: switchesOf(module._glintbox_scene_switches()),
  };
}

// Only the names a scene gives, and which of them `files` has.
function names(module, job) {
  const written = [placeScene(module.FS, job)];
  const found = placeNamedFiles(module.FS, job, job.files || new Map(), namesTheReaderGives(module));
  removeFiles(module.FS, written.concat(found.written));
  return { named: found.named, placed: found.placed.map(([name]) => name) };
}

onmessage = async (event) => {
  runtime = [];
  const job = event.data;
  if (job.namesOnly) {
    try {
      postMessage({ type: "done", ...names(await ready, job) });
    } catch {
      // Nothing is found then: the render that follows says what is missing.
      postMessage({ type: "done", named: [], placed: [] });
    }
    return;
  }
  let result;
  try {
    result = render(await ready, job);
  } catch (e) {
    result = {
      rgba: new Uint8Array(0),
      image: new Uint8Array(0),
      console: [],
      diagnostics: [],
      status: 1,
      sceneSwitches: switchesOf(0),
    };
    result.diagnostics.push("the page's renderer failed: " + (e && e.message ? e.message : String(e)));
  }
  result.diagnostics.push(...runtime);
  postMessage({ type: "done", ...result, width: job.width, height: job.height, workers: threads || 1 }, [
    result.rgba.buffer,
    result.image.buffer,
  ]);
};
