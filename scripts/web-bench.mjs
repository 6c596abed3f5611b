// The page's render speed against the native program's on one thread, in
// one run: the showcase at 300 × 300, medians of RUNS (default 5) renders
// each, the page's render timed from the call to the result.
//
//   make release web && node scripts/web-bench.mjs
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

import { launchBrowser, root, serveSite } from "../tests/web/site.mjs";

const runs = Number(process.env.RUNS || 5);
const scene = path.join(root, "examples/scenes/showcase.scn");
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

const server = await serveSite();
const browser = await launchBrowser();
const page = await browser.newPage();
await page.goto(server.url);
await page.waitForSelector("body[data-ready=yes]", { timeout: 60000 });
const text = fs.readFileSync(scene, "utf8");
const files = {};
for (const m of text.matchAll(/(?:^|\s)texture\s+(?:\{\s+)?(\S+)/g)) {
  files[m[1]] = fs.readFileSync(path.join(path.dirname(scene), m[1])).toString("base64");
}
const pageMs = [];
const nativeMs = [];
for (let run = 0; run < runs; ++run) {
  pageMs.push(await page.evaluate(async ({ text, files }) => {
    const bytes = {};
    for (const [n, d] of Object.entries(files)) bytes[n] = Uint8Array.from(atob(d), (c) => c.charCodeAt(0));
    const start = performance.now();
    await window.glintbox.render(text, { size: 300, files: bytes, name: "showcase.scn" });
    return performance.now() - start;
  }, { text, files }));
  const start = process.hrtime.bigint();
  execFileSync(path.join(root, "build/release/glimmer"), ["300", scene, "/tmp/glintbox-web-bench.ppm"], {
    env: { PATH: process.env.PATH, GLIMMER_THREADS: "1" }, stdio: "ignore" });
  nativeMs.push(Number(process.hrtime.bigint() - start) / 1e6);
}
await browser.close();
server.close();
const p = median(pageMs), n = median(nativeMs);
console.log(`showcase 300x300: page ${p.toFixed(0)} ms, native ${n.toFixed(0)} ms on one thread: ${(p / n).toFixed(2)}x`);
