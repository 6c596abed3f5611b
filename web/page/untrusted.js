// What comes from outside the page's own code (a Share link, a script
// calling window.glintbox.render) is checked here before anything uses it:
// its shape and types, its file names, its size. Each check throws an Error
// whose message says what is wrong, in words a user can act on.
import { jobPathOf } from "./scene-files.js";

// A Share link's state inflates to at most this much text.
const maxLinkText = 32 * 1024 * 1024;
// A file name from outside: a plain name, at most this long.
const maxNameLength = 255;

// A plain file name: not empty, no "/", not "." or "..", no control
// characters.
function hasControlCharacters(text) {
  return [...text].some((c) => c.charCodeAt(0) < 0x20 || c.charCodeAt(0) === 0x7f);
}

export function isPlainName(name) {
  return (
    typeof name === "string" &&
    name.length > 0 &&
    name.length <= maxNameLength &&
    name !== "." &&
    name !== ".." &&
    !name.includes("/") &&
    !hasControlCharacters(name)
  );
}

// A file name a script gives with the scene: a plain name, or a relative
// path as the scene writes it ("../textures/tiles.bmp", "textures/wood.png")
// that lands inside the job's folder where the workers place it; not
// absolute, no empty or "." part, not ending in "..", no control
// characters.
function isFileName(name) {
  return (
    typeof name === "string" &&
    name.length > 0 &&
    name.length <= 4 * maxNameLength &&
    !name.startsWith("/") &&
    !name.split("/").some((part) => part === "" || part === "." || part.length > maxNameLength) &&
    name.split("/").pop() !== ".." &&
    !hasControlCharacters(name) &&
    jobPathOf(name) !== null
  );
}

function describe(value) {
  if (value === null) return "null";
  if (Array.isArray(value)) return "an array";
  if (value instanceof Uint8Array) return "bytes";
  return typeof value === "object" ? "an object" : `${typeof value} ${JSON.stringify(String(value)).slice(0, 40)}`;
}

function quotedName(name) {
  return JSON.stringify(String(name).slice(0, 60));
}

function isPlainObject(value) {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return false;
  const prototype = Object.getPrototypeOf(value);
  return prototype === Object.prototype || prototype === null;
}

// A map of file names (no inherited keys) from `files`, an object or a Map
// of name → Uint8Array or ArrayBuffer.
function filesFromCaller(files) {
  const map = new Map();
  if (files === undefined) return map;
  const entries = files instanceof Map ? [...files.entries()] : isPlainObject(files) ? Object.entries(files) : null;
  if (!entries) throw new Error(`files must be an object of file name → Uint8Array, not ${describe(files)}`);
  for (const [name, bytes] of entries) {
    if (!isFileName(name)) {
      throw new Error(
        `files: ${quotedName(name)} is not a file name the scene can give: a relative name ` +
          `("wood.png", "../textures/tiles.bmp") that stays within the scene's job, not absolute, no empty part`,
      );
    }
    if (bytes instanceof Uint8Array) map.set(name, bytes);
    else if (bytes instanceof ArrayBuffer) map.set(name, new Uint8Array(bytes));
    else throw new Error(`files: ${quotedName(name)} must be a Uint8Array, not ${describe(bytes)}`);
  }
  return map;
}

// The options of window.glintbox.render, checked; sizes are checked by the
// caller, which knows the page's limits.
const renderOptionNames = ["size", "files", "name", "smooth", "boundedShadows", "closedEdges"];

export function renderArguments(sceneText, options) {
  if (typeof sceneText !== "string") throw new Error(`the scene must be a string, not ${describe(sceneText)}`);
  if (options === undefined || options === null) options = {};
  if (!isPlainObject(options)) throw new Error(`options must be an object, not ${describe(options)}`);
  for (const key of Object.keys(options)) {
    if (!renderOptionNames.includes(key)) {
      throw new Error(`unknown option ${quotedName(key)}; the options are ${renderOptionNames.join(", ")}`);
    }
  }
  if (options.size !== undefined && typeof options.size !== "number" && typeof options.size !== "string") {
    throw new Error(`size must be a number or "WxH", not ${describe(options.size)}`);
  }
  const name = options.name === undefined ? "scene.scn" : options.name;
  if (!isPlainName(name)) throw new Error(`name: ${quotedName(name)} is not a plain file name`);
  for (const key of ["smooth", "boundedShadows", "closedEdges"]) {
    if (options[key] !== undefined && typeof options[key] !== "boolean") {
      throw new Error(`${key} must be true or false, not ${describe(options[key])}`);
    }
  }
  return {
    size: options.size === undefined ? 300 : options.size,
    files: filesFromCaller(options.files),
    name,
    smooth: !!options.smooth,
    boundedShadows: !!options.boundedShadows,
    closedEdges: !!options.closedEdges,
  };
}

// Base64 as btoa writes it, decoded; throws on anything else.
function bytesOfBase64(text) {
  if (typeof text !== "string" || !/^[A-Za-z0-9+/]*={0,2}$/.test(text) || text.length % 4 === 1) {
    throw new Error("not base64");
  }
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// A Share link's state, from its inflated JSON text: {scene, size, smooth,
// boundedShadows, closedEdges, name, files: Map of plain name → bytes}. `isSize` checks a
// size against the page's limits.
const sharedKeys = ["scene", "size", "smooth", "boundedShadows", "closedEdges", "name", "files"];

export function sharedState(text, isSize) {
  let state;
  try {
    state = JSON.parse(text);
  } catch {
    throw new Error("its contents are not a scene (not JSON)");
  }
  if (!isPlainObject(state)) throw new Error(`it holds ${describe(state)}, not a scene`);
  for (const key of Object.keys(state)) {
    if (!sharedKeys.includes(key)) throw new Error(`it holds ${quotedName(key)}, which a Share link never has`);
  }
  if (typeof state.scene !== "string") throw new Error(`its scene is ${describe(state.scene)}, not text`);
  const size = state.size === undefined ? "300" : state.size;
  if ((typeof size !== "string" && typeof size !== "number") || !isSize(String(size))) {
    throw new Error(`its size ${quotedName(size)} is not a size the page renders`);
  }
  for (const key of ["smooth", "boundedShadows", "closedEdges"]) {
    if (state[key] !== undefined && typeof state[key] !== "boolean") {
      throw new Error(`its ${key} switch is ${describe(state[key])}, not true or false`);
    }
  }
  if (state.name !== undefined && !isPlainName(state.name)) {
    throw new Error(`its scene name ${quotedName(state.name)} is not a plain file name`);
  }
  const files = new Map();
  if (state.files !== undefined) {
    if (!isPlainObject(state.files)) throw new Error(`its files are ${describe(state.files)}, not names and contents`);
    for (const [name, data] of Object.entries(state.files)) {
      if (!isPlainName(name)) throw new Error(`its file name ${quotedName(name)} is not a plain file name`);
      try {
        files.set(name, bytesOfBase64(data));
      } catch {
        throw new Error(`its file ${quotedName(name)} is not base64 text`);
      }
    }
  }
  return {
    scene: state.scene,
    size: String(size),
    smooth: !!state.smooth,
    boundedShadows: !!state.boundedShadows,
    closedEdges: !!state.closedEdges,
    name: state.name,
    files,
  };
}

// The text deflated into a Share link's fragment (base64url), inflated;
// stops with an error past maxLinkText.
export async function inflateLink(data) {
  let binary;
  try {
    binary = atob(data.replace(/-/g, "+").replace(/_/g, "/"));
  } catch {
    throw new Error("it is not base64");
  }
  const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
  const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate-raw")).getReader();
  const decoder = new TextDecoder("utf-8", { fatal: true });
  let text = "";
  let total = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > maxLinkText) {
        // Cancelling only frees the stream; its failure changes nothing.
        reader.cancel().catch(() => {});
        throw new Error(`it inflates to more than ${maxLinkText / 1024 / 1024} MB`);
      }
      text += decoder.decode(value, { stream: true });
    }
    return text + decoder.decode();
  } catch (e) {
    if (e.message.startsWith("it inflates")) throw e;
    throw new Error("its compressed data is damaged");
  }
}
