// Keeps the user's work in the browser across reloads: the editor's text,
// the size, the switches and the scene's name in local storage, the files
// added (textures, included files) in IndexedDB. Whatever the browser
// refuses (private windows, a full quota) is skipped: the page works the
// same, it only forgets on reload.
import { isPlainName } from "./untrusted.js";

const workKey = "glintbox.work";
const databaseName = "glintbox";

// {scene, size, smooth, boundedShadows, closedEdges, name, changed, fromLink} as last
// kept (fromLink: the scene came with a Share link, whose files are kept
// apart), or
// null. Stored by this page, but checked all the same: another page of the
// same origin can write there too.
export function keptWork() {
  let work;
  try {
    work = JSON.parse(localStorage.getItem(workKey));
  } catch {
    return null;
  }
  if (!work || typeof work !== "object" || typeof work.scene !== "string") return null;
  return {
    scene: work.scene,
    size: typeof work.size === "string" ? work.size : "300",
    smooth: work.smooth === true,
    boundedShadows: work.boundedShadows === true,
    closedEdges: work.closedEdges === true,
    name: isPlainName(work.name) ? work.name : "scene.scn",
    changed: work.changed === true,
    fromLink: work.fromLink === true,
  };
}

// Whether the browser kept it.
export function keepWork(work) {
  try {
    localStorage.setItem(workKey, JSON.stringify(work));
    return true;
  } catch {
    return false;
  }
}

// The user's own files (store "files"), and apart from them those a Share
// link brought (store "link-files"), both keyed by name, the bytes as the
// value. Opening a link never writes into the user's store.
export const ownFiles = "files";
export const linkFiles = "link-files";

function openFiles() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(databaseName, 2);
    request.onupgradeneeded = () => {
      for (const store of [ownFiles, linkFiles]) {
        if (!request.result.objectStoreNames.contains(store)) request.result.createObjectStore(store);
      }
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

// The files kept in `store`, a Map of name → bytes (empty when there are
// none or the browser keeps nothing).
export async function keptFiles(store = ownFiles) {
  const files = new Map();
  try {
    const db = await openFiles();
    await new Promise((resolve, reject) => {
      const request = db.transaction(store).objectStore(store).openCursor();
      request.onsuccess = () => {
        const cursor = request.result;
        if (!cursor) return resolve();
        if (isPlainName(cursor.key) && cursor.value instanceof Uint8Array) files.set(cursor.key, cursor.value);
        cursor.continue();
      };
      request.onerror = () => reject(request.error);
    });
    db.close();
  } catch {
    // The browser keeps nothing here (a private window): no files kept.
  }
  return files;
}

// Changes what `store` keeps: `remove` (names, or "all") taken away, then
// `files` (a Map of name → bytes) put beside the rest, in one transaction.
export async function changeKeptFiles(store, files, remove = []) {
  try {
    const db = await openFiles();
    await new Promise((resolve, reject) => {
      const transaction = db.transaction(store, "readwrite");
      const objects = transaction.objectStore(store);
      if (remove === "all") objects.clear();
      else for (const name of remove) objects.delete(name);
      for (const [name, bytes] of files) objects.put(bytes, name);
      transaction.oncomplete = resolve;
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error);
    });
    db.close();
  } catch {
    // Refused (a private window, a full quota): the files live until the
    // page is closed, as the page's notice about keeping says.
  }
}
