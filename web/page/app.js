// The page: the editor, the canvas that shows the passes as the preview
// window does, and window.glintbox.render for scripts. Every render runs in
// a Web Worker (render-worker.js) over the WebAssembly build of the core.
// The user's work is kept in the browser (storage.js); what comes from
// links and scripts is checked first (untrusted.js).
"use strict";

const pause = 600; // ms of quiet typing before a new render
const keepPause = 300; // ms of quiet before the work is kept
const shareLimit = 64 * 1024; // files up to this size travel in a Share link
const defaultExample = "showcase.scn";
// The page's pictures: up to 4096 a side and 4,194,304 pixels (2048 × 2048,
// 2560 × 1600), so a render's buffers fit the threaded module's fixed
// memory. glimmer itself goes to 16384 a side.
const maxSide = 4096;
const maxPixels = 4194304;
const sizeRule = `a whole number N or WxH, each from 2 to ${maxSide}, at most ${maxPixels} pixels`;

// "N" or "WxH", exactly so, as glimmer reads it, within the page's limits.
function parseSize(size) {
  const text = String(size);
  const m = /^(\d+)(?:x(\d+))?$/.exec(text);
  const ok = (v) => v >= 2 && v <= maxSide;
  if (!m) return null;
  const w = Number(m[1]);
  const h = m[2] === undefined ? w : Number(m[2]);
  return ok(w) && ok(h) && w * h <= maxPixels ? [w, h] : null;
}

// The files a scene names (textures, includes, also those named by the
// files it includes), as [name as the scene writes it, bytes] pairs: each
// found in `files` (a Map of plain names) by its last part.
function filesFor(scene, files) {
  const named = new Map();
  const texts = [scene];
  while (texts.length > 0) {
    for (const m of texts.pop().matchAll(/(?:^|\s)(texture|include)\s+(?:\{\s+)?(\S+)/g)) {
      const [, keyword, name] = m;
      const bytes = files.get(name.split("/").pop());
      if (!bytes || named.has(name)) continue;
      named.set(name, bytes);
      if (keyword === "include") texts.push(new TextDecoder().decode(bytes));
    }
  }
  return [...named];
}

// Threads need a cross-origin isolated page (COOP and COEP headers).
const workerScript = self.crossOriginIsolated ? "render-worker.js?threads" : "render-worker.js";
// A worker started ahead of time, its WebAssembly already loaded: each
// render takes it and starts the next.
let spare = new Worker(workerScript);

function takeWorker() {
  const worker = spare;
  spare = new Worker(workerScript);
  return worker;
}

// Starts a render of `job` ({scene, name, width, height, files as pairs,
// smooth, boundedShadows}) in a fresh worker; onPreview gets the passes as
// they come. The promise always settles: a worker that fails gives a result
// of status 1 with its error among the diagnostics.
function startRender(job, onPreview) {
  const worker = takeWorker();
  const done = new Promise((resolve) => {
    const failed = (message) => {
      worker.terminate();
      resolve({ image: new Uint8Array(0), console: [], diagnostics: ["the page's renderer failed: " + message],
                status: 1, workers: 1 });
    };
    worker.onmessage = (e) => {
      if (e.data.type === "preview") {
        if (onPreview) onPreview(e.data);
        return;
      }
      worker.terminate();
      const { image, console, diagnostics, status, workers } = e.data;
      resolve({ image, console, diagnostics, status, workers });
    };
    worker.onerror = (e) => {
      e.preventDefault();
      failed(e.message || "the worker stopped");
    };
    worker.onmessageerror = () => failed("its answer could not be read");
    try {
      worker.postMessage(job);
    } catch (e) {
      failed(e.message);
    }
  });
  return { done, stop: () => worker.terminate() };
}

// The scripting API: the PPM bytes glimmer writes, the lines it prints.
// Arguments that are not what it takes reject with an Error saying why.
window.glintbox = {
  render: (sceneText, options) => {
    let args;
    try {
      args = renderArguments(sceneText, options);
    } catch (e) {
      return Promise.reject(e);
    }
    const size = parseSize(args.size);
    if (!size) return Promise.reject(new Error("size must be " + sizeRule));
    const job = {
      scene: sceneText,
      name: args.name,
      width: size[0],
      height: size[1],
      files: filesFor(sceneText, args.files),
      smooth: args.smooth,
      boundedShadows: args.boundedShadows,
    };
    return startRender(job, null).done;
  },
};

// A plain PPM ("P3") decoded to RGBA.
function decodePPM(bytes) {
  const text = new TextDecoder().decode(bytes);
  const tokens = text.replace(/#[^\n]*/g, " ").trim().split(/\s+/);
  const width = Number(tokens[1]);
  const height = Number(tokens[2]);
  const rgba = new Uint8ClampedArray(width * height * 4);
  for (let i = 0, t = 4; i < width * height; ++i, t += 3) {
    rgba.set([Number(tokens[t]), Number(tokens[t + 1]), Number(tokens[t + 2]), 255], i * 4);
  }
  return { width, height, rgba };
}

const $ = (id) => document.getElementById(id);
const canvas = $("canvas");
const context = canvas.getContext("2d");
let files = new Map(); // the files added, by their plain names
let sceneName = "scene.scn"; // the example's or the link's name
let changed = false; // the text differs from the example or link it came from
let loading = false; // the editor's text is being replaced, not edited
let lastImage = null; // the last finished picture, as glimmer writes it
let current = null;
let timer = null;
let keepTimer = null;

// One message at a time above the editor: what a link or the browser
// refused, with an action where there is one.
function notify(text, action) {
  const notice = $("notice");
  notice.textContent = text;
  if (action) {
    const button = document.createElement("button");
    button.textContent = action.label;
    button.onclick = () => {
      notice.hidden = true;
      action.run();
    };
    notice.append(" ", button);
  }
  notice.hidden = false;
}

// The canvas's size on screen; its pixels stay the picture's.
function fitCanvas() {
  if (!document.body.classList.contains("fit")) {
    canvas.style.width = canvas.style.height = "";
    return;
  }
  const room = [window.innerWidth * 0.96, window.innerHeight * 0.9];
  const scale = Math.min(room[0] / canvas.width, room[1] / canvas.height);
  canvas.style.width = Math.floor(canvas.width * scale) + "px";
  canvas.style.height = Math.floor(canvas.height * scale) + "px";
}

function show(width, height, rgba) {
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    fitCanvas();
  }
  context.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
}

// The downloads are of the finished picture only.
function setRendering(rendering) {
  for (const id of ["png", "ppm"]) {
    $(id).disabled = rendering || !lastImage;
    $(id).title = rendering ? "The picture is still rendering" : "";
  }
}

// "scene.scn:12: what: why" for the scene's own lines; other files' lines
// and lines without a place are listed only.
function placeOf(line) {
  if (!line.startsWith(sceneName + ":")) return null;
  const m = /^(\d+): (.*)$/.exec(line.slice(sceneName.length + 1));
  if (!m) return null;
  return { line: Number(m[1]), message: m[2], severity: m[2].startsWith("warning:") ? "warning" : "error" };
}

function showResult(result) {
  $("console").textContent = result.console.join("\n");
  const list = $("diagnostics");
  list.textContent = "";
  const marks = [];
  for (const line of result.diagnostics) {
    const item = document.createElement("li");
    const place = placeOf(line);
    if (place) {
      marks.push(place);
      const link = document.createElement("a");
      link.href = "#line-" + place.line;
      link.textContent = line;
      link.onclick = (e) => {
        e.preventDefault();
        editor.goToLine(place.line);
      };
      item.appendChild(link);
    } else {
      item.textContent = line;
    }
    list.appendChild(item);
  }
  editor.mark(marks);
  $("status").textContent = "exit status " + result.status;
  if (result.image.length > 0) {
    lastImage = result.image;
    const decoded = decodePPM(result.image);
    show(decoded.width, decoded.height, decoded.rgba);
  }
}

// What a render of the editor's text is given, or null when the size field
// holds no size.
function renderJob() {
  const scene = editor.text();
  const size = parseSize($("size").value.trim());
  if (!size) return null;
  return {
    scene,
    name: sceneName,
    width: size[0],
    height: size[1],
    files: filesFor(scene, files),
    smooth: $("smooth").checked,
    boundedShadows: $("bounded").checked,
  };
}

function stopRender() {
  clearTimeout(timer);
  if (current) current.stop();
  current = null;
  setRendering(false);
}

function render() {
  stopRender();
  const job = renderJob();
  if (!job) {
    $("status").textContent = "Size: " + sizeRule;
    return;
  }
  $("status").textContent = "rendering…";
  setRendering(true);
  const started = startRender(job, (p) => show(p.width, p.height, p.rgba));
  current = started;
  started.done.then((result) => {
    if (current !== started) return;
    current = null;
    showResult(result);
    setRendering(false);
  });
}

function scheduleRender() {
  clearTimeout(timer);
  timer = setTimeout(render, pause);
}

let keepRefusalSaid = false;

function keepNow() {
  clearTimeout(keepTimer);
  const kept = keepWork({
    scene: editor.text(),
    size: $("size").value,
    smooth: $("smooth").checked,
    boundedShadows: $("bounded").checked,
    name: sceneName,
    changed,
  });
  if (!kept && !keepRefusalSaid) {
    keepRefusalSaid = true;
    notify("This browser keeps nothing for this page (or the scene is too large to keep): a reload starts afresh.");
  }
}

function keepSoon() {
  clearTimeout(keepTimer);
  keepTimer = setTimeout(keepNow, keepPause);
}

const editor = GlintboxEditor.create($("editor"), "", () => {
  if (!loading) changed = true;
  keepSoon();
  scheduleRender();
});
// The scene in the editor, for scripts, which may also replace it.
window.glintbox.scene = () => editor.text();
window.glintbox.setScene = (text) => editor.setText(String(text));

// The editor's text replaced by a scene that is not an edit (an example,
// a link, the work kept).
function load(scene, name, isChanged) {
  loading = true;
  editor.setText(scene);
  loading = false;
  sceneName = name;
  changed = isChanged;
  $("examples").value = [...$("examples").options].some((o) => o.value === name) ? name : "";
  keepNow();
  render();
}

const camera = setUpCameraGestures(canvas, {
  text: () => editor.text(),
  change: (changes) => editor.change(changes),
  job: renderJob,
  stopRender,
  render,
  show,
});
// For scripts: how long each camera move took to show its first pass.
window.glintbox.cameraLatencies = camera.latencies;
window.glintbox.cameraOpens = camera.opens;

function listFiles() {
  $("file-list").textContent = [...files.keys()].join(", ");
}

async function addFiles(list) {
  const added = new Map();
  for (const file of list) added.set(file.name, new Uint8Array(await file.arrayBuffer()));
  for (const [name, bytes] of added) files.set(name, bytes);
  listFiles();
  keepFiles(added);
  scheduleRender();
}

async function loadExample(name) {
  const scene = await (await fetch("examples/scenes/" + name)).text();
  const added = new Map();
  for (const m of scene.matchAll(/(?:^|\s)texture\s+(?:\{\s+)?(\S+)/g)) {
    const base = m[1].split("/").pop();
    if (files.has(base) || added.has(base)) continue;
    const response = await fetch("examples/textures/" + base);
    if (response.ok) added.set(base, new Uint8Array(await response.arrayBuffer()));
  }
  for (const [file, bytes] of added) files.set(file, bytes);
  keepFiles(added);
  listFiles();
  load(scene, name, false);
}

function download(blob, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// The finished picture, named after the scene.
function downloadPicture(type) {
  if (!lastImage) return;
  const name = sceneName.replace(/\.[^.]*$/, "") || "scene";
  if (type === "ppm") {
    download(new Blob([lastImage]), name + ".ppm");
    return;
  }
  const decoded = decodePPM(lastImage);
  const picture = document.createElement("canvas");
  picture.width = decoded.width;
  picture.height = decoded.height;
  picture.getContext("2d").putImageData(new ImageData(decoded.rgba, decoded.width, decoded.height), 0, 0);
  picture.toBlob((blob) => download(blob, name + ".png"), "image/png");
}

// Share links carry the scene and its small files in the fragment, deflated
// by the browser itself: no server sees them.
async function deflate(text) {
  const stream = new Blob([text]).stream().pipeThrough(new CompressionStream("deflate-raw"));
  const bytes = new Uint8Array(await new Response(stream).arrayBuffer());
  let binary = "";
  for (const b of bytes) binary += String.fromCharCode(b);
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function base64(bytes) {
  let binary = "";
  for (const b of bytes) binary += String.fromCharCode(b);
  return btoa(binary);
}

const kib = (bytes) => `${Math.ceil(bytes / 1024)} KiB`;

async function shareLink() {
  const small = {};
  const left = [];
  for (const [name, bytes] of filesFor(editor.text(), files)) {
    const plain = name.split("/").pop();
    if (bytes.length <= shareLimit) small[plain] = base64(bytes);
    else left.push(`${plain} (${kib(bytes.length)})`);
  }
  const state = {
    scene: editor.text(),
    size: $("size").value,
    smooth: $("smooth").checked,
    boundedShadows: $("bounded").checked,
    name: sceneName,
    files: small,
  };
  const url = location.href.split("#")[0] + "#s=" + (await deflate(JSON.stringify(state)));
  $("share-link").href = url;
  $("share-link").textContent = "link to this scene";
  $("share-note").textContent =
    left.length === 0
      ? ""
      : `Left out of the link, being larger than ${kib(shareLimit)}: ${left.join(", ")}. ` +
        "Whoever opens it has to add them with the file picker.";
  try {
    await navigator.clipboard.writeText(url);
  } catch (e) {}
  return url;
}

// The scene of a Share link in the address, if there is one. A link that is
// not one the page made is refused with a message, and the page starts as
// it would without it. The work the link replaces can be brought back.
async function restoreShared() {
  if (!location.hash.startsWith("#s=")) return false;
  const data = location.hash.slice(3);
  // Reloading shows the work, not the link again.
  history.replaceState(null, "", location.href.split("#")[0]);
  let state;
  try {
    if (!/^[A-Za-z0-9_-]+$/.test(data)) throw new Error("it is not base64");
    state = sharedState(await inflateLink(data), (size) => parseSize(size) !== null);
  } catch (e) {
    notify(`This link could not be opened: ${e.message}. The page starts with its own scene instead.`);
    return false;
  }
  const before = keptWork();
  for (const [name, bytes] of state.files) files.set(name, bytes);
  keepFiles(state.files);
  listFiles();
  $("size").value = state.size;
  $("smooth").checked = state.smooth;
  $("bounded").checked = state.boundedShadows;
  load(state.scene, state.name || "scene.scn", false);
  if (before && before.changed && before.scene !== state.scene) {
    notify("The link's scene replaced the one you were working on.", {
      label: "Bring yours back",
      run: () => restoreWork(before),
    });
  }
  return true;
}

function restoreWork(work) {
  $("size").value = work.size;
  $("smooth").checked = work.smooth;
  $("bounded").checked = work.boundedShadows;
  load(work.scene, work.name, work.changed);
}

async function chooseExample() {
  const name = $("examples").value;
  if (!name) return;
  if (changed && !confirm(`Replace your scene with the example ${name}? Your changes to it are lost.`)) {
    $("examples").value = [...$("examples").options].some((o) => o.value === sceneName) ? sceneName : "";
    return;
  }
  await loadExample(name);
}

function toggleFit() {
  const fit = document.body.classList.toggle("fit");
  $("fit").textContent = fit ? "Actual size" : "Fit to window";
  fitCanvas();
  if (fit) canvas.scrollIntoView({ block: "nearest" });
}

async function start() {
  const index = await (await fetch("examples/index.json")).json();
  for (const name of index.scenes) {
    const option = document.createElement("option");
    option.value = option.textContent = name;
    $("examples").appendChild(option);
  }
  $("examples").onchange = chooseExample;
  $("render").onclick = render;
  for (const id of ["size", "smooth", "bounded"]) {
    $(id).onchange = () => {
      keepNow();
      scheduleRender();
    };
  }
  $("files").onchange = () => addFiles($("files").files);
  $("png").onclick = () => downloadPicture("png");
  $("ppm").onclick = () => downloadPicture("ppm");
  $("share").onclick = shareLink;
  $("fit").onclick = toggleFit;
  $("fullscreen").onclick = () => canvas.requestFullscreen().catch(() => {});
  window.addEventListener("resize", fitCanvas);
  window.addEventListener("pagehide", keepNow);
  document.body.ondragover = (e) => {
    e.preventDefault();
    document.body.classList.add("dragging");
  };
  document.body.ondragleave = () => document.body.classList.remove("dragging");
  document.body.ondrop = (e) => {
    e.preventDefault();
    document.body.classList.remove("dragging");
    addFiles(e.dataTransfer.files);
  };
  files = await keptFiles();
  listFiles();
  if (!(await restoreShared())) {
    const work = keptWork();
    if (work) restoreWork(work);
    else await loadExample(defaultExample);
  }
  document.body.dataset.ready = "yes";
}

start();
