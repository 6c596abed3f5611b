// The page: the editor and the canvas that shows the passes as the preview
// window does. Every render runs in a Web Worker (renderer.js); scripts
// have window.glintbox (scripting.js, and the editor's text here).
// The user's work is kept in the browser (storage.js); what comes from
// links and scripts is checked first (untrusted.js).
import { setUpCameraGestures } from "./camera.js";
import { create as createEditor } from "./editor.js";
import {
  addOwnFiles,
  keepLinkFiles,
  linkFilesNow,
  linkNames,
  loadFiles,
  ownNames,
  sceneFiles,
  setLinkFiles,
} from "./page-files.js";
import { parseSize, sizeRule, startRender } from "./renderer.js";
import "./scripting.js";
import { keepWork, keptWork } from "./storage.js";
import { chosenSwitches, followScene, setChosenSwitches, watchSwitches } from "./switches.js";
import { inflateLink, sharedState } from "./untrusted.js";

const pause = 600; // ms of quiet typing before a new render
const keepPause = 300; // ms of quiet before the work is kept
const shareLimit = 64 * 1024; // files up to this size travel in a Share link
const defaultExample = "showcase.scn";
const $ = (id) => document.getElementById(id);
const canvas = $("canvas");
const context = canvas.getContext("2d");
let showingLink = false; // the scene came with a Share link (and its files)
let sceneName = "scene.scn"; // the example's or the link's name
let changed = false; // the text differs from the example or link it came from
let loading = false; // the editor's text is being replaced, not edited
let lastPicture = null; // the last finished picture: {ppm, rgba, width, height}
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
  context.putImageData(
    new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height),
    0,
    0,
  );
}

// The downloads are of the finished picture only.
function setRendering(rendering) {
  for (const id of ["png", "ppm"]) {
    $(id).disabled = rendering || !lastPicture;
    $(id).title = rendering ? "The picture is still rendering" : "";
  }
}

// The line of the scene that a diagnostic ("scene.scn:12: what: why") is
// about, with its message and severity; null for other files' lines and
// lines without a place, which are listed only.
function diagnosticPlace(line) {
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
    const place = diagnosticPlace(line);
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
  followScene(result.sceneSwitches);
  if (result.rgba.length > 0) {
    lastPicture = { ppm: result.image, rgba: result.rgba, width: result.width, height: result.height };
    show(result.width, result.height, result.rgba);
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
    files: sceneFiles(),
    ...chosenSwitches(),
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
    ...chosenSwitches(),
    name: sceneName,
    changed,
    fromLink: showingLink,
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

const editor = createEditor($("editor"), "", () => {
  if (!loading) changed = true;
  keepSoon();
  scheduleRender();
});
// The scene in the editor, for scripts, which may also replace it.
window.glintbox.scene = () => editor.text();
window.glintbox.setScene = (text) => editor.setText(String(text));

// The editor's text replaced by a scene that is not an edit (an example,
// a link, the work kept). A scene that did not come with a link leaves the
// link's files behind.
function load(scene, name, isChanged, fromLink = false) {
  if (!fromLink && linkNames().length > 0) setLinkFiles(new Map());
  showingLink = fromLink;
  listFiles();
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
  failed: (message) => notify(`Moving the camera by hand stopped working: ${message}. Reload the page to try again.`),
});
// For scripts: how long each camera move took to show its first pass.
window.glintbox.cameraLatencies = camera.latencies;
window.glintbox.cameraOpens = camera.opens;

// Your files, and apart from them those the link's scene came with (each
// used in place of yours of the same name while the link's scene is shown).
function listFiles() {
  const own = ownNames();
  const link = linkNames();
  $("file-list").textContent = own.join(", ");
  $("link-files").hidden = link.length === 0;
  $("link-file-list").textContent = link
    .map((name) => (own.includes(name) ? `${name} (yours is kept apart)` : name))
    .join(", ");
}

async function addFiles(list) {
  const added = new Map();
  for (const file of list) added.set(file.name, new Uint8Array(await file.arrayBuffer()));
  addOwnFiles(added);
  listFiles();
  scheduleRender();
}

// A file of the page's own site, or an Error saying what the server
// answered.
async function fetchOk(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url} could not be loaded (${response.status} ${response.statusText})`);
  return response;
}

// The files an example names (its textures and includes, and theirs) that
// the page does not have yet, fetched from beside it as the reader looks
// them up: the reader lists the names, the page fetches them, until no new
// name comes. A name the site does not have is left out: the render says
// it is missing.
async function exampleFiles(scene, name) {
  const base = new URL("examples/scenes/" + name, location.href);
  const added = new Map();
  const tried = new Set();
  for (;;) {
    const job = { namesOnly: true, scene, name, files: new Map([...sceneFiles(), ...added]) };
    const { named, placed } = await startRender(job, null).done;
    let fetched = false;
    for (const wanted of named) {
      if (placed.includes(wanted) || tried.has(wanted)) continue;
      tried.add(wanted);
      try {
        const response = await fetchOk(new URL(wanted, base));
        added.set(wanted.split("/").pop(), new Uint8Array(await response.arrayBuffer()));
        fetched = true;
      } catch {
        // Not on the site: the render's diagnostics name it.
      }
    }
    if (!fetched) return added;
  }
}

async function loadExample(name) {
  $("status").textContent = `loading ${name}…`;
  const scene = await (await fetchOk("examples/scenes/" + name)).text();
  const added = await exampleFiles(scene, name);
  addOwnFiles(added);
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
  if (!lastPicture) return;
  const name = sceneName.replace(/\.[^.]*$/, "") || "scene";
  if (type === "ppm") {
    download(new Blob([lastPicture.ppm]), name + ".ppm");
    return;
  }
  const { rgba, width, height } = lastPicture;
  const picture = document.createElement("canvas");
  picture.width = width;
  picture.height = height;
  picture.getContext("2d").putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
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
  // The files the scene names, as the reader finds them.
  const files = sceneFiles();
  const job = { namesOnly: true, scene: editor.text(), name: sceneName, files };
  const { placed } = await startRender(job, null).done;
  for (const name of placed) {
    const plain = name.split("/").pop();
    const bytes = files.get(plain);
    if (!bytes) continue;
    if (bytes.length <= shareLimit) small[plain] = base64(bytes);
    else left.push(`${plain} (${kib(bytes.length)})`);
  }
  const state = {
    scene: editor.text(),
    size: $("size").value,
    ...chosenSwitches(),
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
  } catch {
    // No clipboard here (or not allowed): the link is on the page to copy.
  }
  return url;
}

// The scene of a Share link in the address, if there is one: true when it
// was opened, false when there is none, else the notice saying why it was
// refused (the page then starts as it would without it). The work the link
// replaces can be brought back.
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
    return `This link could not be opened: ${e.message}. The page starts as it would without it.`;
  }
  const before = keptWork();
  const beforeLinkFiles = linkFilesNow();
  setLinkFiles(state.files);
  $("size").value = state.size;
  setChosenSwitches(state);
  load(state.scene, state.name || "scene.scn", false, true);
  if (before && before.changed && before.scene !== state.scene) {
    const theirs = linkNames().filter((name) => ownNames().includes(name));
    const files =
      theirs.length > 0
        ? ` Its ${theirs.join(", ")} ${theirs.length === 1 ? "is" : "are"} used in place of yours while it is shown.`
        : "";
    notify(`The link's scene replaced the one you were working on.${files}`, {
      label: "Bring yours back",
      run: () => {
        // Everything the link replaced: the text, the size, the switches
        // and the files (an earlier link's, if yours came with one).
        if (before.fromLink) setLinkFiles(beforeLinkFiles);
        restoreWork(before);
      },
    });
  }
  return true;
}

function restoreWork(work) {
  $("size").value = work.size;
  setChosenSwitches(work);
  load(work.scene, work.name, work.changed, work.fromLink);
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

// The examples menu, from the site's list.
async function listExamples() {
  const index = await (await fetchOk("examples/index.json")).json();
  if (!index || !Array.isArray(index.scenes)) throw new Error("examples/index.json lists no scenes");
  for (const name of index.scenes) {
    const option = document.createElement("option");
    option.value = option.textContent = name;
    $("examples").appendChild(option);
  }
}

// Whatever fails as the page starts is said on it, and the page works on
// with what it has (an editor without examples, an empty scene).
async function start() {
  const failures = [];
  const attempt = async (what, step) => {
    try {
      await step();
    } catch (e) {
      failures.push(`${what}: ${e && e.message ? e.message : String(e)}`);
    }
  };
  await attempt("The examples could not be listed", listExamples);
  $("examples").onchange = chooseExample;
  $("render").onclick = render;
  $("size").onchange = () => {
    keepNow();
    scheduleRender();
  };
  watchSwitches(() => {
    keepNow();
    scheduleRender();
  });
  $("files").onchange = () => addFiles($("files").files);
  $("png").onclick = () => downloadPicture("png");
  $("ppm").onclick = () => downloadPicture("ppm");
  $("share").onclick = shareLink;
  $("fit").onclick = toggleFit;
  $("fullscreen").onclick = () =>
    canvas.requestFullscreen().catch((e) => notify(`Full screen was refused: ${e.message}`));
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
  $("keep-link-files").onclick = () => {
    keepLinkFiles();
    listFiles();
  };
  const work = keptWork();
  await loadFiles(work !== null && work.fromLink);
  listFiles();
  // A link that is refused starts the page exactly as no link does.
  const linkRefusal = await restoreShared();
  if (linkRefusal !== true) {
    if (work) restoreWork(work);
    else await attempt(`The example ${defaultExample} could not be loaded`, () => loadExample(defaultExample));
    if (linkRefusal) notify(linkRefusal);
  }
  if (failures.length > 0) notify(failures.join(". ") + ".");
  document.body.dataset.ready = "yes";
}

start();
