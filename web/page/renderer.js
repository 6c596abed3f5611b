// The page's renders: each in a Web Worker of its own (render-worker.js)
// over the WebAssembly build of the core, at a size the page takes.

// The page's pictures: up to 4096 a side and 4,194,304 pixels (2048 × 2048,
// 2560 × 1600), so a render's buffers fit the threaded module's fixed
// memory. glimmer itself goes to 16384 a side.
const maxSide = 4096;
const maxPixels = 4194304;
export const sizeRule = `a whole number N or WxH, each from 2 to ${maxSide}, at most ${maxPixels} pixels`;

// "N" or "WxH", exactly so, as glimmer reads it, within the page's limits.
export function parseSize(size) {
  const text = String(size);
  const m = /^(\d+)(?:[xX](\d+))?$/.exec(text);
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

// Starts a render of `job` ({scene, name, width, height, files: a Map of
// names to bytes, smooth, boundedShadows, closedEdges}) in a fresh worker; onPreview gets
// the passes as they come. The result (see render-worker.js) has the
// finished picture as RGBA bytes and the PPM file. The promise always
// settles: a worker that fails gives a result of status 1 with its error
// among the diagnostics.
export function startRender(job, onPreview) {
  const worker = takeWorker();
  const done = new Promise((resolve) => {
    const failed = (message) => {
      worker.terminate();
      resolve({
        rgba: new Uint8Array(0),
        image: new Uint8Array(0),
        width: job.width,
        height: job.height,
        console: [],
        diagnostics: ["the page's renderer failed: " + message],
        named: [],
        placed: [],
        status: 1,
        workers: 1,
      });
    };
    worker.onmessage = (e) => {
      if (e.data.type === "preview") {
        if (onPreview) onPreview(e.data);
        return;
      }
      worker.terminate();
      resolve(e.data);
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
