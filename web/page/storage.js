// Keeps the user's work in the browser across reloads: the editor's text,
// the size, the switches and the scene's name in local storage, the files
// added (textures, included files) in IndexedDB. Whatever the browser
// refuses (private windows, a full quota) is skipped: the page works the
// same, it only forgets on reload.
import { isPlainName } from "./untrusted.js";

const workKey = "glintbox.work";
const databaseName = "glintbox";
const fileStore = "files";

// {scene, size, smooth, boundedShadows, name, changed} as last kept, or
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
    name: isPlainName(work.name) ? work.name : "scene.scn",
    changed: work.changed === true,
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

function openFiles() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(databaseName, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(fileStore);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

// The files kept, a Map of name → bytes (empty when there are none or the
// browser keeps nothing).
export async function keptFiles() {
  const files = new Map();
  try {
    const db = await openFiles();
    await new Promise((resolve, reject) => {
      const request = db.transaction(fileStore).objectStore(fileStore).openCursor();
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

// Keeps `files` (a Map of name → bytes) beside those kept already.
export async function keepFiles(files) {
  try {
    const db = await openFiles();
    await new Promise((resolve, reject) => {
      const transaction = db.transaction(fileStore, "readwrite");
      for (const [name, bytes] of files) transaction.objectStore(fileStore).put(bytes, name);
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
