import type { editor as Editor, IDisposable } from "monaco-editor/editor/editor.api";
import { directlyTypedText } from "../state/directTyping";
import { monaco } from "./monaco";

/**
 * Types characters into `editor` from the `beforeinput` events of its hidden text field and
 * cancels the field's own insertion (see `state/directTyping.ts`). `screenReader` tells whether the
 * editor's screen reader support is on at the time of the key. An editor that takes its input
 * through another element (the EditContext of other engines) is left as it is.
 */
export function typeDirectly(
  editor: Editor.IStandaloneCodeEditor,
  screenReader: () => boolean,
): IDisposable {
  const field = editor.getDomNode()?.querySelector("textarea.inputarea");
  if (!(field instanceof HTMLTextAreaElement)) return { dispose: () => {} };
  const onBeforeInput = (event: InputEvent) => {
    const text = directlyTypedText(event, {
      readOnly: editor.getOption(monaco.editor.EditorOption.readOnly),
      screenReader: screenReader(),
    });
    if (text === null) return;
    event.preventDefault();
    editor.trigger("keyboard", "type", { text });
  };
  field.addEventListener("beforeinput", onBeforeInput);
  return { dispose: () => field.removeEventListener("beforeinput", onBeforeInput) };
}
