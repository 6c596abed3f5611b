// window.glintbox.render for scripts: the page's renderer with glimmer's
// outputs. What a script passes is checked first (untrusted.js).
import { parseSize, sizeRule, startRender } from "./renderer.js";
import { renderArguments } from "./untrusted.js";

// The scripting API: the PPM bytes glimmer writes, the lines it prints.
// Arguments that are not what it takes reject with an Error saying why.
// Files may be named as the scene names them, folders and all
// ("../textures/tiles.bmp"), or by their plain names.
window.glintbox = {
  render: (sceneText, options) => {
    let args;
    try {
      args = renderArguments(sceneText, options);
    } catch (e) {
      return Promise.reject(e);
    }
    const size = parseSize(args.size);
    if (!size) return Promise.reject(new Error("size must be " + sizeRule));
    const job = {
      scene: sceneText,
      name: args.name,
      width: size[0],
      height: size[1],
      files: args.files,
      smooth: args.smooth,
      boundedShadows: args.boundedShadows,
      closedEdges: args.closedEdges,
    };
    return startRender(job, null).done.then(({ image, console, diagnostics, status, workers }) => ({
      image,
      console,
      diagnostics,
      status,
      workers,
    }));
  },
};
