// Follows the pointer while it moves the camera: keeps one scene read and
// prepared (the build without threads), moves its camera as the page's
// gestures say and renders the early passes in slices, returning to its
// event loop between them so that a newer move takes over at once.
//
// In: {type: "open", scene, name, width, height, files, smooth,
// boundedShadows, closedEdges} (reads and prepares; answers {type: "opened", read,
// spans}), {type: "press"}, {type: "drag", kind, dx, dy} (fractions of the
// picture from the press), {type: "dolly", steps}, each move answered by
// previews and {type: "moved", id, statements} (the move's id).
/* global createGlintbox */
import { namesTheReaderGives, placeNamedFiles, placeScene, removeFiles } from "./scene-files.js";

importScripts("glintbox.js");

// Rows rendered between two looks at the event loop.
const sliceRows = 16;

const ready = createGlintbox({
  print: () => {},
  printErr: () => {},
  onPreview: (rgba, width, height) => postMessage({ type: "preview", rgba, width, height }, [rgba.buffer]),
  mainScriptUrlOrBlob: new URL("glintbox.js", self.location.href).href,
});

let moves = 0; // counts the messages: a render sees when a newer one came

// Another turn of the event loop, without the delay a timer adds.
function yieldToEvents() {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = resolve;
    channel.port2.postMessage(0);
  });
}

// The early passes through the moved camera, a slice at a time, the
// preview shown after each pass.
async function renderMoved(module, move) {
  module._glintbox_camera_restart();
  for (;;) {
    const step = module._glintbox_camera_advance(sliceRows);
    if (step !== 0) module._glintbox_camera_preview();
    if (step === 2) return;
    await yieldToEvents();
    if (move !== moves) return;
  }
}

function statements(module) {
  return module.UTF8ToString(module._glintbox_camera_statements());
}

onmessage = async (event) => {
  const m = event.data;
  const module = await ready;
  const move = ++moves;
  switch (m.type) {
    case "open": {
      try {
        const written = [placeScene(module.FS, m)];
        const files = m.files || new Map();
        if (files.size > 0) written.push(...placeNamedFiles(module.FS, m, files, namesTheReaderGives(module)).written);
        const read = module.ccall(
          "glintbox_camera_open",
          "number",
          ["string", "number", "number", "number", "number", "number"],
          [m.name, m.width, m.height, m.smooth ? 1 : 0, m.boundedShadows ? 1 : 0, m.closedEdges ? 1 : 0],
        );
        removeFiles(module.FS, written);
        const spans = JSON.parse(module.UTF8ToString(module._glintbox_camera_spans()));
        postMessage({ type: "opened", read: read === 1, spans, statements: statements(module) });
      } catch {
        // The gesture does not start; the page's own render says what is
        // wrong with the scene.
        postMessage({ type: "opened", read: false, spans: null, statements: null });
      }
      return;
    }
    case "press":
      module._glintbox_camera_press();
      return;
    case "drag":
      module._glintbox_camera_drag(m.kind === "pan" ? 1 : 0, m.dx, m.dy);
      break;
    case "dolly":
      module._glintbox_camera_dolly(m.steps);
      break;
    default:
      return;
  }
  postMessage({ type: "moved", id: m.id, statements: statements(module) });
  await renderMoved(module, move);
};
