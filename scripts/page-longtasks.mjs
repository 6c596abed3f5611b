// How long the page's main thread is kept busy while a large picture
// renders and finishes: the longest task (PerformanceObserver "longtask",
// tasks over 50 ms) from pressing Render until the finished picture is on
// the canvas, a plain sphere at SIZE (default 2000x2000), in real Chromium.
// A figure for docs/performance.md; the target is no task over 100 ms.
//
//   make web && node scripts/page-longtasks.mjs
import { launchBrowser, serveSite } from "../tests/web/site.mjs";

const size = process.env.SIZE || "2000x2000";
const scene =
  "eye { 0 0 -4 }\nimage { <-1 1 -2> <1 1 -2> <1 -1 -2> <-1 -1 -2> }\nlight_position { 2 3 -4 }\n" +
  "material { <0.8 0.3 0.2> <1 1 1> <0.1 0.7 0.4 20> 0 <1 1> }\nsphere { <0 0 0> 1 }\n";

const server = await serveSite();
const browser = await launchBrowser();
const page = await browser.newPage();
await page.goto(server.url);
await page.waitForSelector("body[data-ready=yes]", { timeout: 60000 });
const figures = await page.evaluate(
  async ({ scene, size }) => {
    const tasks = [];
    new PerformanceObserver((list) => tasks.push(...list.getEntries().map((e) => e.duration))).observe({
      type: "longtask",
    });
    const status = document.getElementById("status");
    document.getElementById("size").value = size;
    window.glintbox.setScene(scene);
    const start = performance.now();
    document.getElementById("render").click();
    await new Promise((resolve) => {
      const seen = () => status.textContent.startsWith("exit status") && resolve();
      new MutationObserver(seen).observe(status, { childList: true, characterData: true, subtree: true });
    });
    // One more frame, so a task that paints the picture is counted.
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    return { total: performance.now() - start, tasks };
  },
  { scene, size },
);
await browser.close();
server.close();
const longest = Math.max(0, ...figures.tasks);
console.log(
  `${size}: rendered and shown in ${figures.total.toFixed(0)} ms; ` +
    `${figures.tasks.length} main-thread tasks over 50 ms, the longest ${longest.toFixed(0)} ms`,
);
