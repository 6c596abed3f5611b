// The scene format's guide (docs/scene-format.md) as a page of the site:
// guide.html, its pictures beside it in images/. Run by scripts/build-web.
//
//   node web/build-guide.mjs docs/scene-format.md build/web/site
//
// A link the site cannot follow stops the build, so the guide never ships
// with a broken one: anchors within the guide, pictures in docs/images,
// web addresses, and the examples folder (which becomes the page, where
// the examples are) are all it may link to.
import fs from "node:fs";
import path from "node:path";
import { Marked } from "marked";

const [source, site] = process.argv.slice(2);
const markdown = fs.readFileSync(source, "utf8");
const pictures = new Set();

// Heading anchors as the repository's viewer makes them, so the guide's
// own "#pitfalls" links work.
const slug = (text) =>
  text
    .toLowerCase()
    .replace(/<[^>]*>/g, "")
    .replace(/&[#\w]+;/g, "")
    .replace(/[^\p{L}\p{N}\s_-]/gu, "")
    .trim()
    .replace(/\s/g, "-");

function target(href) {
  if (href.startsWith("#") || /^https?:\/\//.test(href)) return href;
  if (href.startsWith("images/")) {
    pictures.add(href);
    return href;
  }
  if (href.replace(/\/$/, "") === "../examples/scenes") return "index.html";
  throw new Error(`${source}: the guide links to ${href}, which the site does not have`);
}

const marked = new Marked({
  renderer: {
    heading({ tokens, depth }) {
      const text = this.parser.parseInline(tokens);
      return `<h${depth} id="${slug(text)}">${text}</h${depth}>\n`;
    },
  },
  walkTokens(token) {
    if (token.type === "link" || token.type === "image") token.href = target(token.href);
  },
});

const title = /^# (.*)$/m.exec(markdown)[1];
const body = marked.parse(markdown);
const ids = new Set([...body.matchAll(/ id="([^"]*)"/g)].map((m) => m[1]));
for (const [, anchor] of body.matchAll(/href="#([^"]*)"/g)) {
  if (!ids.has(anchor)) throw new Error(`${source}: the guide links to #${anchor}, a heading it does not have`);
}
const page = `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${title} · Glintbox</title>
<link rel="stylesheet" href="style.css">
</head>
<body class="guide">
<nav><a href="index.html">← Back to the editor</a></nav>
<main>
${body}</main>
</body>
</html>
`;
fs.writeFileSync(path.join(site, "guide.html"), page);
fs.mkdirSync(path.join(site, "images"), { recursive: true });
for (const picture of pictures) {
  fs.copyFileSync(path.join(path.dirname(source), picture), path.join(site, picture));
}
