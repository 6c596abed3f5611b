// The page's switches (smooth triangles, bounded shadows, closed edges):
// what the user chose, which renders, keeps and shares; and what the
// scene's own options statement sets, which shows checked and fixed for as
// long as the last render's scene had it.
const boxes = { smooth: "smooth", boundedShadows: "bounded", closedEdges: "closed" };
const chosen = { smooth: false, boundedShadows: false, closedEdges: false };
const byScene = "set by the scene's options statement";
const box = (key) => document.getElementById(boxes[key]);

// {smooth, boundedShadows, closedEdges} as the user chose them.
export function chosenSwitches() {
  return { ...chosen };
}

// The user's choice, from kept work or a link.
export function setChosenSwitches(state) {
  for (const key of Object.keys(boxes)) {
    chosen[key] = state[key] === true;
    if (!box(key).disabled) box(key).checked = chosen[key];
  }
}

// The switches the last render's scene set ({smooth, ...}, from the
// reader): those show checked and cannot be changed here; the others show
// the user's choice again.
export function followScene(set) {
  for (const key of Object.keys(boxes)) {
    const element = box(key);
    const label = element.parentElement;
    const fixed = !!(set && set[key]);
    // The label's own explanation, kept the first time it is replaced.
    if (label.dataset.ownTitle === undefined) label.dataset.ownTitle = label.title;
    element.disabled = fixed;
    element.checked = fixed || chosen[key];
    label.classList.toggle("by-scene", fixed);
    label.title = fixed ? byScene : label.dataset.ownTitle;
  }
}

// Calls `changed` when the user turns a switch.
export function watchSwitches(changed) {
  for (const key of Object.keys(boxes)) {
    box(key).onchange = () => {
      chosen[key] = box(key).checked;
      changed();
    };
  }
}
