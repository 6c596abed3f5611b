// The camera moved by hand on the canvas: a drag orbits, a right-drag (or
// shift-drag) pans, the wheel dollies. A worker of its own
// (camera-worker.js) keeps the scene read and renders the early passes as
// the pointer moves; when it rests, the new eye and image statements are
// written into the editor's text (one undo step) and the full render of
// that text follows, so glimmer rendering the text gives the page's bytes.

// A turn of the wheel is one gesture until the wheel rests this long.
const wheelRestMs = 300;

// hooks: {text(), change(changes), job() (the render's job for the text
// now, or null), stopRender(), render(), show(width, height, rgba),
// failed(message) (the worker stopped: gestures no longer move the camera)}.
export function setUpCameraGestures(canvas, hooks) {
  const worker = new Worker("camera-worker.js");
  let session = null; // {key, spans, opened}
  let gesture = null; // {kind, x, y, width, height, moved}
  let wheelTimer = null;
  let moveSent = 0; // when the move the next preview answers was sent
  let sent = 0; // the moves sent, numbered
  let answered = 0; // the last move answered
  let onAnswered = null;
  const latencies = [];
  const opens = [];

  worker.onmessage = (e) => {
    const m = e.data;
    if (m.type === "opened") {
      session.spans = m.spans;
      session.statements = m.statements;
      opens.push(performance.now() - session.since);
      session.resolve(m.read);
    } else if (m.type === "moved") {
      if (session) session.statements = m.statements;
      answered = m.id;
      if (onAnswered && answered === sent) onAnswered();
    } else if (m.type === "preview") {
      if (moveSent) {
        latencies.push(performance.now() - moveSent);
        moveSent = 0;
      }
      hooks.show(m.width, m.height, m.rgba);
    }
  };

  // A worker that fails (it could not load, or stopped) is said on the page;
  // a gesture waiting for its scene goes on no further.
  worker.onerror = (e) => {
    e.preventDefault();
    hooks.failed(e.message || "the camera's worker stopped");
    if (session && session.resolve) session.resolve(false);
  };
  worker.onmessageerror = () => hooks.failed("the camera's worker sent what cannot be read");

  // The worker's scene is the editor's text as it is now.
  function open() {
    const job = hooks.job();
    if (!job) return Promise.resolve(false);
    const key = JSON.stringify([
      job.scene,
      job.width,
      job.height,
      job.smooth,
      job.boundedShadows,
      job.closedEdges,
      [...job.files.keys()],
    ]);
    if (session && session.key === key) return session.opened;
    session = { key, text: job.scene, spans: null, statements: null, since: performance.now() };
    session.opened = new Promise((resolve) => (session.resolve = resolve));
    worker.postMessage({ type: "open", ...job });
    return session.opened;
  }

  function send(message) {
    if (!moveSent) moveSent = performance.now();
    worker.postMessage({ ...message, id: ++sent });
  }

  // Once the worker has answered every move sent.
  function settled() {
    if (answered === sent) return Promise.resolve();
    return new Promise((resolve) => {
      onAnswered = () => {
        onAnswered = null;
        resolve();
      };
    });
  }

  // The byte offsets the reader gives, as positions in the text.
  function positionOf(bytes, offset) {
    return new TextDecoder().decode(bytes.slice(0, offset)).length;
  }

  // The statements in place of the scene's own eye and image; one that
  // stands elsewhere (an included file) or nowhere is inserted after the
  // last light_position (or the last include after it), or at the top.
  function writeBack(statements) {
    const text = session.text;
    const spans = session.spans;
    const bytes = new TextEncoder().encode(text);
    const lines = statements.match(/[^\n]*\n/g);
    const changes = [];
    const missing = [];
    for (const [span, line] of [
      [spans.eye, lines[0]],
      [spans.image, lines[1]],
    ]) {
      if (span) changes.push({ from: positionOf(bytes, span[0]), to: positionOf(bytes, span[1]), insert: line });
      else missing.push(line);
    }
    if (missing.length > 0) {
      let after = spans.light;
      if (spans.include && (!after || spans.include[0] > after[0])) after = spans.include;
      const at = after ? positionOf(bytes, after[1]) : 0;
      const lead = at > 0 && text[at - 1] !== "\n" ? "\n" : "";
      changes.push({ from: at, to: at, insert: lead + missing.join("") });
    }
    changes.sort((a, b) => a.from - b.from);
    hooks.change(changes);
  }

  // The gesture rests: the camera goes into the text, which renders.
  async function finish() {
    await settled();
    const statements = session && session.statements;
    if (!statements || hooks.text() !== session.text) return;
    writeBack(statements);
    session = null;
    hooks.render();
  }

  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  canvas.addEventListener("pointerdown", async (e) => {
    e.preventDefault();
    canvas.setPointerCapture(e.pointerId);
    const rect = canvas.getBoundingClientRect();
    const kind = e.button !== 0 || e.shiftKey ? "pan" : "orbit";
    gesture = { kind, x: e.clientX, y: e.clientY, width: rect.width, height: rect.height, dx: 0, dy: 0 };
    hooks.stopRender();
    if (!(await open())) {
      gesture = null;
      return;
    }
    worker.postMessage({ type: "press" });
    // Moves made while the scene was being read catch up at once.
    if (gesture && gesture.moved) send({ type: "drag", kind: gesture.kind, dx: gesture.dx, dy: gesture.dy });
  });
  canvas.addEventListener("pointermove", (e) => {
    if (!gesture) return;
    gesture.dx = (e.clientX - gesture.x) / gesture.width;
    gesture.dy = (e.clientY - gesture.y) / gesture.height;
    gesture.moved = true;
    if (session && session.spans) send({ type: "drag", kind: gesture.kind, dx: gesture.dx, dy: gesture.dy });
  });
  canvas.addEventListener("pointerup", async () => {
    const ended = gesture;
    if (!ended || !ended.moved || !session) {
      gesture = null;
      return;
    }
    await session.opened;
    // The pointer's last place, sent once the session is open.
    send({ type: "drag", kind: ended.kind, dx: ended.dx, dy: ended.dy });
    gesture = null;
    await finish();
  });
  canvas.addEventListener(
    "wheel",
    async (e) => {
      e.preventDefault();
      clearTimeout(wheelTimer);
      hooks.stopRender();
      if (!(await open())) return;
      send({ type: "dolly", steps: e.deltaY < 0 ? 1 : -1 });
      wheelTimer = setTimeout(finish, wheelRestMs);
    },
    { passive: false },
  );

  // For scripts: the milliseconds from each move to the first preview it
  // brought, and those a gesture's first move waited for the scene to be
  // read and prepared.
  return { latencies, opens };
}
