// How long the page takes from a pointer move on the canvas to the first
// pass of the moved camera: the showcase at 600 × 600 and the 100,000-object
// benchmark scene at 300 × 300 (made by scripts/bench), one worker, medians
// of MOVES (default 15) moves of one drag.
//
//   make release web && scripts/bench >/dev/null && node scripts/camera-latency.mjs
import fs from "node:fs";
import path from "node:path";

import { launchBrowser, root, serveSite } from "../tests/web/site.mjs";

const moves = Number(process.env.MOVES || 15);
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

const server = await serveSite();
const browser = await launchBrowser();
const page = await browser.newPage({ viewport: { width: 1600, height: 1400 } });
await page.goto(server.url);
await page.waitForSelector("body[data-ready=yes]", { timeout: 60000 });
const done = () =>
  page.waitForFunction(() => document.getElementById("status").textContent.startsWith("exit status"), null,
                       { timeout: 600000 });

async function latency(name, size, setUp) {
  await setUp();
  await page.fill("#size", String(size));
  await page.click("#render");
  await done();
  await page.locator("#canvas").scrollIntoViewIfNeeded();
  const box = await page.locator("#canvas").boundingBox();
  await page.evaluate(() => (window.glintbox.cameraLatencies.length = 0));
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  for (let i = 1; i <= moves; i++) {
    await page.mouse.move(box.x + box.width * (0.5 + 0.01 * i), box.y + box.height / 2);
    await page.waitForFunction((n) => window.glintbox.cameraLatencies.length >= n, i, { timeout: 60000 });
  }
  await page.mouse.up();
  await done();
  const measured = await page.evaluate(() => window.glintbox.cameraLatencies.slice());
  const opened = await page.evaluate(() => window.glintbox.cameraOpens.at(-1));
  console.log(`${name} at ${size}: reading and preparing ${opened.toFixed(0)} ms on the press, ` +
              `then a move to its first pass: median ${median(measured).toFixed(0)} ms, ` +
              `slowest ${Math.max(...measured).toFixed(0)} ms`);
}

await latency("showcase", 600, () => page.selectOption("#examples", "showcase.scn"));
const bench = path.join(root, "build/bench-scenes/bench-100000.scn");
if (fs.existsSync(bench)) {
  const text = fs.readFileSync(bench, "utf8");
  await latency("bench-100000", 300, () => page.evaluate((t) => window.glintbox.setScene(t), text));
}
await browser.close();
server.close();
