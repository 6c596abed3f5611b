// The files a scene's textures and includes are found among: the user's own
// (added with the picker, dropped, or fetched for an example) and, apart
// from them, those a Share link brought. A link's file never replaces one of
// the user's: while the link's scene is shown its file is used in place of
// theirs of the same name, and bringing their own scene back brings their
// files back with it. The link's files become the user's own only when the
// user keeps them. Both sets are kept in the browser (storage.js).
import { changeKeptFiles, keptFiles, linkFiles, ownFiles } from "./storage.js";

const own = new Map();
const fromLink = new Map();

// The user's own files as kept, and the link's too when the work kept is a
// link's scene (else what a link left is forgotten).
export async function loadFiles(withLinkFiles) {
  for (const [name, bytes] of await keptFiles(ownFiles)) own.set(name, bytes);
  if (withLinkFiles) {
    for (const [name, bytes] of await keptFiles(linkFiles)) fromLink.set(name, bytes);
  } else {
    changeKeptFiles(linkFiles, new Map(), "all");
  }
}

// Every file a render is given, a Map of plain names to bytes: the link's
// in place of the user's of the same name.
export function sceneFiles() {
  return new Map([...own, ...fromLink]);
}

export const ownNames = () => [...own.keys()];
export const linkNames = () => [...fromLink.keys()];
export const linkFilesNow = () => new Map(fromLink);

// Files the user adds: their own, in place of a link's of the same name.
export function addOwnFiles(added) {
  for (const [name, bytes] of added) {
    own.set(name, bytes);
    fromLink.delete(name);
  }
  changeKeptFiles(ownFiles, added);
  changeKeptFiles(linkFiles, new Map(), [...added.keys()]);
}

// The files a link brought (a Map), in place of any an earlier link brought.
export function setLinkFiles(files) {
  fromLink.clear();
  for (const [name, bytes] of files) fromLink.set(name, bytes);
  changeKeptFiles(linkFiles, files, "all");
}

// The link's files become the user's own.
export function keepLinkFiles() {
  const kept = new Map(fromLink);
  fromLink.clear();
  addOwnFiles(kept);
}
