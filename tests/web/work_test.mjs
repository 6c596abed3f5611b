// Working in the page, in real headless Chromium: edits and files survive a
// reload, an example does not replace edits without asking, diagnostics mark
// their lines, "{" is not closed for you, Share says what it leaves out, the
// downloads are the finished picture named after the scene; and what comes
// from outside (hostile Share links, bad arguments to window.glintbox.render,
// a worker that fails) always ends in a page that works and says why.
//
//   node tests/web/work_test.mjs   (after make web)
import zlib from "node:zlib";

import { launchBrowser, serveSite, tally } from "./site.mjs";

const { check, finish } = tally("web work");

const server = await serveSite();
const browser = await launchBrowser();
const finished = (page) =>
  page.waitForFunction(() => document.getElementById("status").textContent.startsWith("exit status"), null,
                       { timeout: 60000 });
const ready = (page) => page.waitForSelector("body[data-ready=yes]", { timeout: 60000 });
const sceneText = (page) => page.evaluate(() => window.glintbox.scene());

// In the page: a file kept in the page's IndexedDB store, as text, or null.
function keptFile(store, name) {
  return new Promise((resolve) => {
    const request = indexedDB.open("glintbox");
    request.onerror = () => resolve(null);
    request.onsuccess = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(store)) return resolve(null);
      const get = db.transaction(store).objectStore(store).get(name);
      get.onsuccess = () => resolve(get.result === undefined ? null : new TextDecoder().decode(get.result));
      get.onerror = () => resolve(null);
    };
  });
}

async function freshPage(address = server.url) {
  const page = await browser.newPage();
  page.on("pageerror", (e) => check(false, "no page error", String(e)));
  await page.addInitScript(`window.keptFile = ${keptFile.toString()}`);
  await page.goto(address);
  await ready(page);
  return page;
}

try {
  // Edits, the size, a switch and an added file come back on reload.
  {
    const page = await freshPage();
    await finished(page);
    await page.click(".cm-content");
    await page.keyboard.press("Control+End");
    await page.keyboard.type("\n# kept across reloads\n");
    await page.fill("#size", "64");
    await page.dispatchEvent("#size", "change");
    await page.check("#smooth");
    await page.setInputFiles("#files", { name: "kept.bmp", mimeType: "image/bmp", buffer: Buffer.from("BM kept") });
    await page.waitForFunction(async () => {
      const work = JSON.parse(localStorage.getItem("glintbox.work") || "{}");
      return work.scene?.includes("# kept across reloads") && work.size === "64" && work.smooth &&
             (await window.keptFile("files", "kept.bmp")) !== null;
    }, null, { timeout: 10000 });
    const edited = await sceneText(page);
    await page.reload();
    await ready(page);
    const back = await page.evaluate(() => ({
      size: document.getElementById("size").value,
      smooth: document.getElementById("smooth").checked,
      files: document.getElementById("file-list").textContent,
    }));
    check((await sceneText(page)) === edited, "the edited text survives a reload");
    check(back.size === "64" && back.smooth && back.files.includes("kept.bmp"),
          "the size, the switch and the added file survive a reload", JSON.stringify(back));

    // Choosing an example asks first; declined, nothing changes.
    const asked = [];
    page.once("dialog", (dialog) => {
      asked.push(dialog.message());
      dialog.dismiss();
    });
    await page.selectOption("#examples", "glass.scn");
    await page.waitForFunction(() => document.getElementById("examples").value !== "glass.scn");
    check(asked.length === 1 && asked[0].includes("glass.scn"), "choosing an example after edits asks first",
          JSON.stringify(asked));
    check((await sceneText(page)) === edited, "declined, the edits stay");
    page.once("dialog", (dialog) => dialog.accept());
    await page.selectOption("#examples", "glass.scn");
    await page.waitForFunction(() => !window.glintbox.scene().includes("# kept across reloads"));
    await page.close();
  }

  // A diagnostic marks its line in the editor; "{" then Enter leaves no
  // lone "}".
  {
    const page = await freshPage();
    await finished(page);
    await page.evaluate(() =>
      window.glintbox.setScene("eye { 0 0 -4 }\nimage { <-1 1 -2> <1 1 -2> <1 -1 -2> <-1 -1 -2> }\nfrobnicate\n"));
    await page.waitForSelector(".cm-lintRange-error", { timeout: 60000 });
    const marked = await page.evaluate(() => ({
      ranges: [...document.querySelectorAll(".cm-lintRange-error")].map((e) => e.textContent),
      gutter: document.querySelectorAll(".cm-lint-marker-error").length,
      list: document.getElementById("diagnostics").textContent,
    }));
    check(marked.ranges.join() === "frobnicate" && marked.gutter === 1 && marked.list.includes(":3: unrecognized"),
          "a diagnostic marks its line, in the gutter and the text", JSON.stringify(marked));

    await page.evaluate(() => window.glintbox.setScene(""));
    await page.click(".cm-content");
    await page.keyboard.type("sphere {");
    await page.keyboard.press("Enter");
    await page.keyboard.type("<0, 0, 0>, 1 }");
    const typed = await sceneText(page);
    check(!/^\s*}\s*$/m.test(typed) && typed.split("}").length === 2, "the brace is not closed for you",
          JSON.stringify(typed));
    await page.close();
  }

  // A scene's options statement sets its switches: they show checked and
  // fixed while it is there, and the user's own choice comes back without it.
  {
    const page = await freshPage();
    await finished(page);
    await page.check("#bounded");
    const switches = () =>
      page.evaluate(() =>
        ["smooth", "bounded", "closed"].map((id) => {
          const box = document.getElementById(id);
          return (box.checked ? "on" : "off") + (box.disabled ? " fixed" : "");
        }).join(", "));
    const base = await page.evaluate(() => window.glintbox.scene());
    await page.evaluate((text) => window.glintbox.setScene("options { smooth closed_edges }\n" + text), base);
    await page.waitForFunction(() => document.getElementById("closed").disabled, null, { timeout: 60000 });
    await finished(page);
    check((await switches()) === "on fixed, on, on fixed", "options in the text fix their switches", await switches());
    const ownTitle = "A point on the edge between two triangles counts as inside: no seams between them";
    await page.click("#render");
    await finished(page);
    await page.evaluate((text) => window.glintbox.setScene(text), base);
    await page.waitForFunction(() => !document.getElementById("closed").disabled, null, { timeout: 60000 });
    check((await switches()) === "off, on, off", "without the statement, the user's choice again", await switches());
    const title = await page.evaluate(() => document.getElementById("closed").parentElement.title);
    check(title === ownTitle, "a switch gets its own explanation back, after two renders fixed it", title);
    const kept = await page.evaluate(() => JSON.parse(localStorage.getItem("glintbox.work") || "{}"));
    check(!kept.smooth && kept.boundedShadows && !kept.closedEdges, "the work keeps the user's choice",
          JSON.stringify(kept));
    await page.close();
  }

  // Share says which files it leaves out; downloads wait for the finished
  // picture and carry the scene's name; the guide is in the site.
  {
    const page = await freshPage();
    await finished(page);
    await page.setInputFiles("#files", { name: "big.bmp", mimeType: "image/bmp", buffer: Buffer.alloc(100 * 1024) });
    await page.evaluate(() => window.glintbox.setScene(window.glintbox.scene() + "\ntexture { ../textures/big.bmp }\n"));
    await page.click("#share");
    await page.waitForFunction(() => document.getElementById("share-note").textContent.includes("big.bmp"));
    const note = await page.textContent("#share-note");
    check(/Left out of the link.*64 KiB.*big\.bmp \(100 KiB\)/.test(note), "Share says what it left out and why", note);

    await page.click("#render");
    check(await page.isDisabled("#png"), "no download while the picture renders");
    await finished(page);
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#png")]);
    check(download.suggestedFilename() === "showcase.png", "the download is named after the scene",
          download.suggestedFilename());

    const widthBefore = await page.evaluate(() => [canvas.width, canvas.getBoundingClientRect().width]);
    await page.click("#fit");
    const widthAfter = await page.evaluate(() => [canvas.width, canvas.getBoundingClientRect().width]);
    check(widthAfter[0] === widthBefore[0] && widthAfter[1] > widthBefore[1],
          "fit to window enlarges the view, not the picture", JSON.stringify([widthBefore, widthAfter]));

    const guide = await page.evaluate(async () => {
      const link = [...document.querySelectorAll("a")].find((a) => a.textContent.includes("guide"));
      const html = await (await fetch(link.href)).text();
      const picture = /<img src="([^"]+)"/.exec(html)[1];
      return { pitfalls: html.includes('id="pitfalls"'), picture: (await fetch(picture)).ok };
    });
    check(guide.pitfalls && guide.picture, "the guide is in the site with its pictures", JSON.stringify(guide));
    await page.close();
  }

  // Hostile links: each ends in a ready page with one message and the
  // default example.
  {
    const link = (text) => "#s=" + zlib.deflateRawSync(Buffer.from(text)).toString("base64url");
    const scene = "eye { 0 0 -4 }\\nimage { <-1 1 -2> <1 1 -2> <1 -1 -2> <-1 -1 -2> }\\n";
    const cases = [
      ["a scene that is a number", link('{"scene": 5}')],
      ["a scene that is true", link('{"scene": true}')],
      ["a scene that is an object", link('{"scene": {"a": 1}}')],
      ["null", link("null")],
      ["invalid JSON", link("{scene")],
      ["invalid deflate data", "#s=" + Buffer.from("not deflate at all").toString("base64url")],
      ["not base64", "#s=%%%"],
      ["a file that is not base64", link(`{"scene": "${scene}", "files": {"a.bmp": "!!!"}}`)],
      ["a file name that climbs", link(`{"scene": "${scene}", "files": {"../../../dev/stdout": "SGk="}}`)],
      ["a file name that is empty", link(`{"scene": "${scene}", "files": {"": "SGk="}}`)],
      ["a key no link has", link(`{"scene": "${scene}", "script": "x"}`)],
      ["a size past the page's limit", link(`{"scene": "${scene}", "size": "99999"}`)],
      ["40 MB of JSON", link(`{"scene": "${"#".repeat(40 * 1024 * 1024)}"}`)],
    ];
    const example = await (await fetch(server.url + "examples/scenes/showcase.scn")).text();
    for (const [what, fragment] of cases) {
      const page = await freshPage(server.url + fragment);
      const notice = await page.evaluate(() => {
        const n = document.getElementById("notice");
        return n.hidden ? "" : n.textContent;
      });
      check(notice.startsWith("This link could not be opened: ") && (await sceneText(page)) === example,
            `a link with ${what}: refused with a message, the default example shown`, notice);
      await page.close();
    }
    // With work kept, a refused link starts the page with that work, every
    // time, and says why.
    {
      const context = await browser.newContext();
      const first = await context.newPage();
      await first.goto(server.url);
      await ready(first);
      const kept = "# the work kept\n" + scene;
      await first.evaluate((text) => window.glintbox.setScene(text), kept);
      await first.waitForFunction(() => (localStorage.getItem("glintbox.work") || "").includes("the work kept"));
      await first.close();
      for (const attempt of [1, 2]) {
        const page = await context.newPage();
        page.on("pageerror", (e) => check(false, "no page error", String(e)));
        await page.goto(server.url + link("{scene"));
        await ready(page);
        const notice = await page.evaluate(() => document.getElementById("notice").textContent);
        check(notice.startsWith("This link could not be opened: ") && (await sceneText(page)) === kept,
              `a refused link, with work kept (${attempt}): the work shown, the refusal said`, notice);
        await page.close();
      }
      await context.close();
    }
    // A plain name that objects inherit is a name like any other.
    // A link never takes a file you keep: its file of the same name is kept
    // apart, used while its scene is shown, and "Bring yours back" brings
    // back your scene and your file, also after a reload.
    {
      const context = await browser.newContext();
      let page = await context.newPage();
      page.on("pageerror", (e) => check(false, "no page error", String(e)));
      await page.addInitScript(`window.keptFile = ${keptFile.toString()}`);
      await page.goto(server.url);
      await ready(page);
      await page.setInputFiles("#files", { name: "wood.png", mimeType: "image/png", buffer: Buffer.from("MINE") });
      const mine = "# my scene\ntexture { wood.png }\n" + scene;
      await page.evaluate((text) => window.glintbox.setScene(text), mine);
      await page.waitForFunction(
        async () =>
          (localStorage.getItem("glintbox.work") || "").includes("my scene") &&
          (await window.keptFile("files", "wood.png")) === "MINE",
      );
      await page.close();
      const theirs = "# their scene\ntexture { wood.png }\n" + scene;
      page = await context.newPage();
      page.on("pageerror", (e) => check(false, "no page error", String(e)));
      await page.addInitScript(`window.keptFile = ${keptFile.toString()}`);
      await page.goto(server.url + link(JSON.stringify({ scene: theirs, files: { "wood.png": "VEhFSVJT" } })));
      await ready(page);
      const opened = await page.evaluate(async () => ({
        notice: document.getElementById("notice").textContent,
        listed: document.getElementById("link-file-list").textContent,
        own: await window.keptFile("files", "wood.png"),
        link: await window.keptFile("link-files", "wood.png"),
      }));
      check(
        (await sceneText(page)) === theirs &&
          opened.notice.includes("wood.png") &&
          opened.listed === "wood.png (yours is kept apart)" &&
          opened.own === "MINE" &&
          opened.link === "THEIRS",
        "a link's file of a name you keep is kept apart, and said so",
        JSON.stringify(opened),
      );
      await page.click("#notice button");
      await page.waitForFunction(async () => (await window.keptFile("link-files", "wood.png")) === null);
      for (const when of ["brought back", "after a reload"]) {
        if (when === "after a reload") {
          await page.reload();
          await ready(page);
        }
        const back = await page.evaluate(async () => ({
          linkShown: !document.getElementById("link-files").hidden,
          own: await window.keptFile("files", "wood.png"),
        }));
        check(
          (await sceneText(page)) === mine && !back.linkShown && back.own === "MINE",
          `your scene and your file, ${when}`,
          JSON.stringify(back),
        );
      }
      await context.close();
    }
    const page = await freshPage(server.url + link(`{"scene": "${scene}texture { constructor }\\n", ` +
                                                  `"files": {"constructor": "SGk="}}`));
    check((await sceneText(page)).includes("texture { constructor }"), "a file named constructor opens");
    await page.close();
  }

  // Bad arguments to window.glintbox.render reject with a reason; odd but
  // valid ones resolve; nothing waits forever.
  {
    const page = await freshPage();
    const outcomes = await page.evaluate(async () => {
      const bytes = new TextEncoder().encode("INJECTED");
      const scene = "eye { 0 0 -4 }\nimage { <-1 1 -2> <1 1 -2> <1 -1 -2> <-1 -1 -2> }\n";
      const calls = {
        "a scene that is a number": [5],
        "a file that is a number": [scene, { files: { a: 5 } }],
        "a file that is null": [scene, { files: { a: null } }],
        "a file named .": [scene, { files: { ".": bytes } }],
        "a file named ''": [scene, { files: { "": bytes } }],
        "a file named absolutely": [scene, { files: { "/dev/stdout": bytes } }],
        "a file name that climbs out of the job": [scene, { files: { "../../../../../../dev/stdout": bytes } }],
        "a file name with an empty part": [scene, { files: { "textures//a.bmp": bytes } }],
        "a scene named .": [scene, { name: "." }],
        "files that are an array": [scene, { files: [bytes] }],
        "a size of 0": [scene, { size: 0 }],
        "a switch that is a string": [scene, { smooth: "yes" }],
        "an unknown option": [scene, { boundedshadows: true }],
      };
      const settle = (promise) =>
        Promise.race([
          promise.then((r) => ({ resolved: r.status }), (e) => ({ rejected: String(e.message) })),
          new Promise((resolve) => setTimeout(() => resolve({ pending: true }), 30000)),
        ]);
      const out = {};
      for (const [what, args] of Object.entries(calls)) out[what] = await settle(window.glintbox.render(...args));
      out.constructor = await settle(window.glintbox.render(scene + "texture { constructor }\n", { size: 8 }));
      const climbing = await window.glintbox.render(scene + "texture { ../../../../../../../dev/stdout }\n",
                                                    { size: 8, files: { stdout: bytes } });
      out.climbing = climbing.console.join("\n").includes("INJECTED") ? "injected" : "kept out";
      return out;
    });
    for (const [what, outcome] of Object.entries(outcomes)) {
      if (what === "constructor") {
        check(outcome.resolved !== undefined, "a scene naming a texture 'constructor' renders", JSON.stringify(outcome));
      } else if (what === "climbing") {
        check(outcome === "kept out", "a file cannot be placed over the module's own files");
      } else {
        check(outcome.rejected && outcome.rejected.length > 10, `render with ${what} rejects with a reason`,
              JSON.stringify(outcome));
      }
    }
    await page.close();
  }

  // A worker that cannot load its WebAssembly gives a result, status 1.
  {
    const page = await browser.newPage();
    await page.route(/glintbox\.wasm$/, (route) => route.fulfill({ status: 404, body: "" }));
    await page.goto(server.url);
    await ready(page);
    const outcome = await page.evaluate(() =>
      Promise.race([
        window.glintbox.render("eye { 0 0 -4 }\n", { size: 8 }).then((r) => r, (e) => ({ rejected: String(e) })),
        new Promise((resolve) => setTimeout(() => resolve({ pending: true }), 30000)),
      ]));
    check(outcome.status === 1 && outcome.diagnostics?.some((d) => d.includes("failed")),
          "a failing worker gives status 1 and says why", JSON.stringify(outcome));
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
}
finish();
