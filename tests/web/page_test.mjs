// The web page in real headless Chromium (Debian's), served from
// build/web/site by a small static server: every example and golden scene
// rendered through window.glintbox.render gives the bytes and the console
// lines of the native glimmer; typing in the editor changes the canvas; a
// Share link opened in a new page restores the scene.
//
//   node tests/web/page_test.mjs   (after make release and make web)
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { launchBrowser, root, serveSite, tally } from "./site.mjs";

const glimmer = path.join(root, "build/release/glimmer");
const size = 48;
const { check, finish } = tally("web");

// The timing figures differ from run to run.
const masked = (lines) =>
  lines.map((l) => l.replace(/ in [0-9.]+ seconds/, " in # seconds")).join("\n");

const server = await serveSite();
const base = server.url;
const browser = await launchBrowser();
const work = fs.mkdtempSync(path.join(os.tmpdir(), "glintbox-web-"));
try {
  const page = await browser.newPage();
  page.on("pageerror", (e) => check(false, "no page error", String(e)));
  await page.goto(base);
  await page.waitForSelector("body[data-ready=yes]", { timeout: 60000 });

  // Native and page, scene by scene (and with the page's switches, against
  // the native options).
  const runs = [];
  for (const name of fs.readdirSync(path.join(root, "examples/scenes"))) runs.push({ scene: `examples/scenes/${name}` });
  for (const name of fs.readdirSync(path.join(root, "tests/e2e/golden")).filter((n) => n.endsWith(".scn"))) {
    runs.push({ scene: `tests/e2e/golden/${name}` });
  }
  runs.push({ scene: "examples/scenes/room.scn", options: { boundedShadows: true }, args: ["--bounded-shadows"] });
  // Files named as the scene names them, folders and all.
  runs.push({ scene: "examples/scenes/shapes.scn", asWritten: true });
  // A folder below the work folder: "../textures" stays inside it.
  const folder = path.join(work, "scenes");
  fs.mkdirSync(folder);
  for (const { scene, options = {}, args = [], asWritten = false } of runs) {
    const name = path.basename(scene);
    const text = fs.readFileSync(path.join(root, scene), "utf8");
    // The files it names: given to the page by their plain names (or as
    // the scene writes them), and put where the scene names them for
    // glimmer.
    const files = {};
    for (const m of text.matchAll(/(?:^|\s)(?:texture|include)\s+(?:\{\s+)?(\S+)/g)) {
      const file = path.join(root, path.dirname(scene), m[1]);
      if (!fs.existsSync(file)) continue;
      files[asWritten ? m[1] : path.basename(m[1])] = fs.readFileSync(file).toString("base64");
      fs.mkdirSync(path.dirname(path.join(folder, m[1])), { recursive: true });
      fs.copyFileSync(file, path.join(folder, m[1]));
    }
    fs.copyFileSync(path.join(root, scene), path.join(folder, name));

    const image = name.replace(/\.scn$/, ".ppm");
    let nativeOut = "";
    let nativeStatus = 0;
    try {
      nativeOut = execFileSync(glimmer, [...args, String(size), name, image], { cwd: folder, env: { PATH: process.env.PATH },
                                                                                 stdio: ["ignore", "pipe", "ignore"] }).toString();
    } catch (e) {
      nativeOut = e.stdout.toString();
      nativeStatus = e.status;
    }
    const nativeBytes = fs.readFileSync(path.join(folder, image));
    const result = await page.evaluate(async ({ text, name, files, size, options }) => {
      const bytes = {};
      for (const [n, data] of Object.entries(files)) bytes[n] = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
      const r = await window.glintbox.render(text, { size, files: bytes, name, ...options });
      let binary = "";
      for (const b of r.image) binary += String.fromCharCode(b);
      return { image: btoa(binary), console: r.console, status: r.status };
    }, { text, name, files, size, options });
    const pageBytes = Buffer.from(result.image, "base64");
    const what = asWritten ? `${scene} (its files named as written)` : scene;
    check(asWritten ? Object.keys(files).some((n) => n.includes("/")) : true, `${what}: a file named with a folder`);
    check(pageBytes.equals(nativeBytes), `${what}: the page writes the native bytes`,
          `${pageBytes.length} bytes against ${nativeBytes.length}`);
    check(masked(result.console) === masked(nativeOut.trimEnd().split("\n")), `${scene}: the console lines`,
          masked(result.console) + "\n---\n" + masked(nativeOut.trimEnd().split("\n")));
    check(result.status === nativeStatus, `${scene}: the status`);
  }

  // Textures in every format the reader takes: the page decodes each to the
  // native program's bytes.
  {
    let ppm = "P6\n16 12\n255\n";
    const pixels = Buffer.alloc(16 * 12 * 3);
    for (let i = 0; i < pixels.length; i++) pixels[i] = (i * 97 + (i >> 3) * 31) % 256;
    fs.writeFileSync(path.join(work, "tex.ppm"), Buffer.concat([Buffer.from(ppm), pixels]));
    const variants = [
      ["rgb8.png", ["PNG24:rgb8.png"]],
      ["rgb16.png", ["-depth", "16", "PNG48:rgb16.png"]],
      ["grey.png", ["-colorspace", "Gray", "-define", "png:color-type=0", "PNG:grey.png"]],
      ["palette.png", ["-colors", "64", "PNG8:palette.png"]],
      ["alpha.png", ["-alpha", "set", "-channel", "A", "-evaluate", "set", "40%", "+channel", "PNG32:alpha.png"]],
      ["baseline.jpg", ["-quality", "85", "baseline.jpg"]],
      ["progressive.jpg", ["-quality", "85", "-interlace", "Plane", "progressive.jpg"]],
      ["v5.bmp", ["BMP:v5.bmp"]],
    ];
    for (const [file, args] of variants) {
      execFileSync("convert", ["tex.ppm", ...args], { cwd: work });
      const name = `texture-${file}.scn`;
      const text = "eye { 0 0 -4 }\nimage { <-1 1 -2> <1 1 -2> <1 -1 -2> <-1 -1 -2> }\nlight_position { -2 3 -6 }\n" +
        "material { <1 1 1> <1 1 1> <0.3 0.7 0 1> 0 <1 1> }\n" + `texture { ${file} }\n` +
        "textured_sphere { <0.5, 0.3, 0>, 0.8 }\n" +
        "textured_triangle { <-1.5, -1.2, 0.5>, <0, 0>, <-1.5, 0.8, 0.5>, <0, 1>, <0.2, -1.2, 0.5>, <1, 0> }\n";
      fs.writeFileSync(path.join(work, name), text);
      execFileSync(glimmer, ["24", name, "native.ppm"], { cwd: work, env: { PATH: process.env.PATH },
                                                          stdio: "ignore" });
      const bytes = fs.readFileSync(path.join(work, file)).toString("base64");
      const result = await page.evaluate(async ({ text, name, file, bytes }) => {
        const files = { [file]: Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0)) };
        const r = await window.glintbox.render(text, { size: 24, files, name });
        let binary = "";
        for (const b of r.image) binary += String.fromCharCode(b);
        return { image: btoa(binary), diagnostics: r.diagnostics };
      }, { text, name, file, bytes });
      check(Buffer.from(result.image, "base64").equals(fs.readFileSync(path.join(work, "native.ppm"))) &&
            result.diagnostics.length === 0, `a ${file} texture: the page decodes it to the native bytes`,
            result.diagnostics.join("\n"));
    }
  }

  // Large pictures, up to the page's limit, and a refusal past it.
  {
    const scene = "eye { 0 0 -1 }\nimage { <-1.6 0.9 0> <1.6 0.9 0> <1.6 -0.9 0> <-1.6 -0.9 0> }\n";
    const large = await page.evaluate(async (scene) => {
      const r = await window.glintbox.render(scene, { size: "2560x1440" });
      return { status: r.status, head: new TextDecoder().decode(r.image.slice(0, 60)) };
    }, scene);
    check(large.status === 0 && large.head.includes("\n2560 1440\n"), "the page renders 2560 x 1440",
          JSON.stringify(large));
    const refused = await page.evaluate(async (scene) => {
      try {
        await window.glintbox.render(scene, { size: "4096x4096" });
        return "rendered";
      } catch (e) {
        return String(e.message);
      }
    }, scene);
    check(refused.includes("at most 4194304 pixels"), "the page refuses a picture past its limit", refused);
  }

  // A drag on the canvas moves the camera: the editor's eye and image
  // statements change, rigidly (the eye keeps its distance to each corner),
  // and glimmer rendering the text the page wrote gives the page's bytes.
  {
    await page.selectOption("#examples", "glass.scn");
    await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("exit status"),
                               null, { timeout: 60000 });
    const numbers = (text, keyword) => {
      const line = text.split("\n").find((l) => l.startsWith(keyword + " {"));
      return line.match(/-?[0-9.]+(e[-+]?[0-9]+)?/g).map(Number);
    };
    const before = await page.evaluate(() => window.glintbox.scene());
    await page.locator("#canvas").scrollIntoViewIfNeeded();
    const box = await page.locator("#canvas").boundingBox();
    await page.mouse.move(box.x + box.width * 0.5, box.y + box.height * 0.5);
    await page.mouse.down();
    for (let i = 1; i <= 5; i++) {
      await page.mouse.move(box.x + box.width * (0.5 + 0.04 * i), box.y + box.height * (0.5 + 0.02 * i));
    }
    await page.mouse.up();
    await page.waitForFunction((before) => window.glintbox.scene() !== before, before, { timeout: 30000 });
    await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("exit status"),
                               null, { timeout: 60000 });
    const after = await page.evaluate(() => window.glintbox.scene());
    const [eye0, eye1] = [numbers(before, "eye"), numbers(after, "eye")];
    const [image0, image1] = [numbers(before, "image"), numbers(after, "image")];
    check(eye0.join() !== eye1.join(), "a drag changes the editor's eye line", after.slice(0, 300));
    const distances = (eye, image) =>
      [0, 3, 6, 9].map((k) => Math.hypot(image[k] - eye[0], image[k + 1] - eye[1], image[k + 2] - eye[2]));
    const kept = distances(eye0, image0).every((d, k) => Math.abs(d - distances(eye1, image1)[k]) < 1e-9);
    check(kept, "the eye keeps its distance to every corner", JSON.stringify([distances(eye0, image0),
                                                                         distances(eye1, image1)]));
    check(after.replace(/^(eye|image) \{[^\n]*\n/gm, "") === before.replace(/^(eye|image) \{[^\n]*\n/gm, ""),
          "only the eye and image lines change");
    // The page's bytes of the text it wrote, against glimmer's.
    const pageBytes = await page.evaluate(async (text) => {
      const r = await window.glintbox.render(text, { size: 48, name: "glass.scn" });
      let binary = "";
      for (const b of r.image) binary += String.fromCharCode(b);
      return btoa(binary);
    }, after);
    fs.writeFileSync(path.join(work, "moved.scn"), after);
    execFileSync(glimmer, ["48", "moved.scn", "moved.ppm"], { cwd: work, env: { PATH: process.env.PATH },
                                                             stdio: "ignore" });
    check(Buffer.from(pageBytes, "base64").equals(fs.readFileSync(path.join(work, "moved.ppm"))),
          "glimmer renders the text the page wrote to the page's bytes");
    const latencies = await page.evaluate(() => window.glintbox.cameraLatencies.slice());
    check(latencies.length > 0, "each move shows its first pass", JSON.stringify(latencies));
  }

  // Typing changes the picture.
  const picture = () => page.evaluate(() => {
    const c = document.getElementById("canvas");
    return c.toDataURL();
  });
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("exit status"),
                             null, { timeout: 60000 });
  const before = await picture();
  await page.click(".cm-content");
  await page.keyboard.press("Control+End");
  await page.keyboard.type("\nmaterial { <1 0 0> <1 1 1> <1 0 0 1> 0 <1 1> }\nsphere { <0, 1.5, -2>, 1.2 }\n");
  await page.waitForFunction(() => document.getElementById("status").textContent === "rendering…", null,
                             { timeout: 10000 });
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("exit status"),
                             null, { timeout: 60000 });
  check((await picture()) !== before, "typing in the editor changes the canvas");

  // A Share link restores the scene in a new page.
  await page.click("#share");
  await page.waitForFunction(() => document.getElementById("share-link").href.includes("#s="));
  const link = await page.evaluate(() => document.getElementById("share-link").href);
  const scene = await page.evaluate(() => window.glintbox.scene());
  const other = await browser.newPage();
  await other.goto(link);
  await other.waitForSelector("body[data-ready=yes]", { timeout: 60000 });
  const restored = await other.evaluate(() => window.glintbox.scene());
  check(restored === scene && restored.includes("sphere { <0, 1.5, -2>, 1.2 }"), "a Share link restores the scene",
        `${link.length} characters of link; restored ${restored.length} characters, had ${scene.length}`);
  if (process.env.GLINTBOX_SCREENSHOT) {
    await other.waitForFunction(() => document.getElementById("status").textContent.startsWith("exit status"),
                                null, { timeout: 60000 });
    await other.setViewportSize({ width: 1200, height: 760 });
    await other.screenshot({ path: process.env.GLINTBOX_SCREENSHOT });
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}

// Served with the headers that isolate it, the page renders with threads:
// the same bytes.
{
  const isolated = await serveSite({ isolated: true });
  const threaded = await launchBrowser();
  try {
    const page = await threaded.newPage();
    page.on("pageerror", (e) => check(false, "no page error (threads)", String(e)));
    await page.goto(isolated.url);
    await page.waitForSelector("body[data-ready=yes]", { timeout: 60000 });
    const text = fs.readFileSync(path.join(root, "tests/e2e/golden/shadow.scn"), "utf8");
    const result = await page.evaluate(async (text) => {
      const r = await window.glintbox.render(text, { size: 48, name: "shadow.scn" });
      let binary = "";
      for (const b of r.image) binary += String.fromCharCode(b);
      return { image: btoa(binary), workers: r.workers, isolated: self.crossOriginIsolated };
    }, text);
    check(result.isolated && result.workers > 1, "an isolated page renders on several workers",
          JSON.stringify({ isolated: result.isolated, workers: result.workers }));
    check(Buffer.from(result.image, "base64").equals(fs.readFileSync(path.join(root, "tests/e2e/golden/shadow.ppm"))),
          "with threads, the golden bytes");
  } finally {
    await threaded.close();
    isolated.close();
  }
}
finish();
