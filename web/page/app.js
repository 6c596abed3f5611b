// The page: the editor, the canvas that shows the passes as the preview
// window does, and window.glintbox.render for scripts. Every render runs in
// a Web Worker (render-worker.js) over the WebAssembly build of the core.
"use strict";

const pause = 600; // ms of quiet typing before a new render
const shareLimit = 64 * 1024; // textures up to this size travel in a Share link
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

// Starts a render in a fresh worker. onPreview gets the passes as they come.
function startRender(scene, options, onPreview) {
  const size = parseSize(options.size === undefined ? 300 : options.size);
  const worker = takeWorker();
  const done = new Promise((resolve, reject) => {
    if (!size) {
      reject(new Error("size must be " + sizeRule));
      return;
    }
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
      worker.terminate();
      reject(new Error(e.message));
    };
    worker.postMessage({
      scene,
      name: options.name || "scene.scn",
      width: size[0],
      height: size[1],
      files: options.files || {},
      smooth: !!options.smooth,
      boundedShadows: !!options.boundedShadows,
    });
  });
  return { done, stop: () => worker.terminate() };
}

// The scripting API: the PPM bytes glimmer writes, the lines it prints.
window.glintbox = {
  render: (sceneText, options = {}) => startRender(sceneText, options, null).done,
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
let files = {}; // by the name the user's file has
let lastImage = null;
let current = null;
let timer = null;

function show(width, height, rgba) {
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  context.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
}

// The files the scene names (textures, includes), found by those names or by
// their last part among the files added.
function filesFor(scene) {
  const named = {};
  for (const m of scene.matchAll(/(?:^|\s)(?:texture|include)\s+(?:\{\s+)?(\S+)/g)) {
    const name = m[1];
    const base = name.split("/").pop();
    if (files[name]) named[name] = files[name];
    else if (files[base]) named[name] = files[base];
  }
  return named;
}

function showResult(result) {
  $("console").textContent = result.console.join("\n");
  const list = $("diagnostics");
  list.textContent = "";
  for (const line of result.diagnostics) {
    const item = document.createElement("li");
    const m = /^[^:]+:(\d+): /.exec(line);
    if (m) {
      const link = document.createElement("a");
      link.href = "#line-" + m[1];
      link.textContent = line;
      link.onclick = (e) => {
        e.preventDefault();
        editor.goToLine(Number(m[1]));
      };
      item.appendChild(link);
    } else {
      item.textContent = line;
    }
    list.appendChild(item);
  }
  $("status").textContent = "exit status " + result.status;
  if (result.image.length > 0) {
    lastImage = result.image;
    const decoded = decodePPM(result.image);
    show(decoded.width, decoded.height, decoded.rgba);
  }
}

function render() {
  clearTimeout(timer);
  if (current) current.stop();
  const scene = editor.text();
  const size = $("size").value.trim();
  if (!parseSize(size)) {
    $("status").textContent = "Size: " + sizeRule;
    return;
  }
  $("status").textContent = "rendering…";
  const options = {
    size,
    files: filesFor(scene),
    smooth: $("smooth").checked,
    boundedShadows: $("bounded").checked,
  };
  const started = startRender(scene, options, (p) => show(p.width, p.height, p.rgba));
  current = started;
  started.done.then((result) => {
    if (current === started) {
      current = null;
      showResult(result);
    }
  }, (error) => ($("status").textContent = String(error)));
}

function scheduleRender() {
  clearTimeout(timer);
  timer = setTimeout(render, pause);
}

const editor = GlintboxEditor.create($("editor"), "", scheduleRender);
// The scene in the editor, for scripts, which may also replace it.
window.glintbox.scene = () => editor.text();
window.glintbox.setScene = (text) => editor.setText(String(text));

// What a render of the editor's text is given, or null when the size field
// holds no size.
function renderJob() {
  const scene = editor.text();
  const size = parseSize($("size").value.trim());
  if (!size) return null;
  return {
    scene,
    name: "scene.scn",
    width: size[0],
    height: size[1],
    files: filesFor(scene),
    smooth: $("smooth").checked,
    boundedShadows: $("bounded").checked,
  };
}

const camera = setUpCameraGestures(canvas, {
  text: () => editor.text(),
  change: (changes) => editor.change(changes),
  job: renderJob,
  stopRender: () => {
    clearTimeout(timer);
    if (current) current.stop();
    current = null;
  },
  render,
  show,
});
// For scripts: how long each camera move took to show its first pass.
window.glintbox.cameraLatencies = camera.latencies;
window.glintbox.cameraOpens = camera.opens;

async function loadExample(name) {
  const scene = await (await fetch("examples/scenes/" + name)).text();
  for (const m of scene.matchAll(/(?:^|\s)texture\s+(?:\{\s+)?(\S+)/g)) {
    const base = m[1].split("/").pop();
    if (!files[base]) {
      const response = await fetch("examples/textures/" + base);
      if (response.ok) files[base] = new Uint8Array(await response.arrayBuffer());
    }
  }
  listFiles();
  editor.setText(scene);
  render();
}

function listFiles() {
  $("file-list").textContent = Object.keys(files).join(", ");
}

async function addFiles(list) {
  for (const file of list) files[file.name] = new Uint8Array(await file.arrayBuffer());
  listFiles();
  scheduleRender();
}

function download(blob, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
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

async function inflate(data) {
  const binary = atob(data.replace(/-/g, "+").replace(/_/g, "/"));
  const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate-raw"));
  return new Response(stream).text();
}

async function shareLink() {
  const small = {};
  for (const [name, bytes] of Object.entries(filesFor(editor.text()))) {
    if (bytes.length <= shareLimit) small[name.split("/").pop()] = btoa(String.fromCharCode(...bytes));
  }
  const state = {
    scene: editor.text(),
    size: $("size").value,
    smooth: $("smooth").checked,
    boundedShadows: $("bounded").checked,
    files: small,
  };
  const url = location.href.split("#")[0] + "#s=" + (await deflate(JSON.stringify(state)));
  $("share-link").href = url;
  $("share-link").textContent = "link to this scene";
  try {
    await navigator.clipboard.writeText(url);
  } catch (e) {}
  return url;
}

async function restoreShared() {
  const m = /#s=([A-Za-z0-9_-]+)/.exec(location.hash);
  if (!m) return false;
  const state = JSON.parse(await inflate(m[1]));
  for (const [name, data] of Object.entries(state.files || {})) {
    files[name] = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
  }
  listFiles();
  $("size").value = state.size || "300";
  $("smooth").checked = !!state.smooth;
  $("bounded").checked = !!state.boundedShadows;
  editor.setText(state.scene);
  render();
  return true;
}

async function start() {
  const index = await (await fetch("examples/index.json")).json();
  for (const name of index.scenes) {
    const option = document.createElement("option");
    option.value = option.textContent = name;
    $("examples").appendChild(option);
  }
  $("examples").onchange = () => $("examples").value && loadExample($("examples").value);
  $("render").onclick = render;
  $("size").onchange = scheduleRender;
  $("smooth").onchange = scheduleRender;
  $("bounded").onchange = scheduleRender;
  $("files").onchange = () => addFiles($("files").files);
  $("png").onclick = () => canvas.toBlob((blob) => download(blob, "scene.png"), "image/png");
  $("ppm").onclick = () => lastImage && download(new Blob([lastImage]), "scene.ppm");
  $("share").onclick = shareLink;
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
  if (!(await restoreShared())) {
    $("examples").value = "showcase.scn";
    await loadExample("showcase.scn");
  }
  document.body.dataset.ready = "yes";
}

start();
