// The scene editor: CodeMirror with line numbers and the scene format's
// keywords, numbers and comments coloured, the render's diagnostics marked
// on their lines. Bundled into editor.bundle.js by esbuild when the site is
// built.
import { EditorView, basicSetup } from "codemirror";
import { isolateHistory } from "@codemirror/commands";
import { StreamLanguage } from "@codemirror/language";
import { lintGutter, setDiagnostics } from "@codemirror/lint";

const keyword =
  /^(eye|image|light_position|translate|material|texture|include|options|sphere|squished_sphere|textured_sphere|cylinder|cone|triangle|smooth_triangle|textured_triangle|smooth_textured_triangle)(?=\s|$)/;
const number = /^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?/;

const sceneLanguage = StreamLanguage.define({
  // A closing brace typed for you would stand on a line of its own after
  // Enter, and a line that starts with "}" stops the reader: braces are
  // left to the writer.
  languageData: { closeBrackets: { brackets: ["(", "[", "'", '"'] }, commentTokens: { line: "#" } },
  token(stream) {
    if (stream.eatSpace()) return null;
    // "#" and "/*" start comments that run to the end of their line.
    if (stream.match("#") || stream.match("/*")) {
      stream.skipToEnd();
      return "comment";
    }
    if (stream.sol() || /\s/.test(stream.string.charAt(stream.pos - 1))) {
      if (stream.match(keyword)) return "keyword";
    }
    if (stream.match(number)) return "number";
    stream.next();
    return null;
  },
});

export function create(parent, text, onChange) {
  const view = new EditorView({
    doc: text,
    parent,
    extensions: [
      basicSetup,
      sceneLanguage,
      lintGutter(),
      EditorView.updateListener.of((update) => {
        if (update.docChanged) onChange();
      }),
      EditorView.contentAttributes.of({ "aria-label": "Scene" }),
    ],
  });
  return {
    text: () => view.state.doc.toString(),
    setText: (t) => view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: t } }),
    // Several changes ({from, to, insert}, in the text's positions before
    // any) as one step of the undo history.
    change: (changes) => view.dispatch({ changes, annotations: isolateHistory.of("full") }),
    // The render's diagnostics ({line, message, severity}) marked on their
    // lines: a gutter marker, the line underlined, the message on hover.
    mark: (diagnostics) => {
      const doc = view.state.doc;
      const marks = diagnostics
        .filter((d) => d.line >= 1 && d.line <= doc.lines)
        .map((d) => {
          const line = doc.line(d.line);
          return { from: line.from, to: line.to, severity: d.severity, message: d.message };
        });
      view.dispatch(setDiagnostics(view.state, marks));
    },
    goToLine: (n) => {
      const line = view.state.doc.line(Math.max(1, Math.min(n, view.state.doc.lines)));
      view.dispatch({ selection: { anchor: line.from }, scrollIntoView: true });
      view.focus();
    },
    view,
  };
}
