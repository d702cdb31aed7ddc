import type { editor as Editor, IDisposable } from "monaco-editor/editor/editor.api";
import { directlyTypedText } from "../state/directTyping";
import { monaco } from "./monaco";

/**
 * Types characters into `editor` from the `beforeinput` events of its hidden text field and
 * cancels the field's own insertion (see `state/directTyping.ts`). `screenReader` tells whether the
 * editor's screen reader support is on at the time of the key. The listener sits on `host`, the
 * element the editor was created in, because the editor replaces its field when its screen reader
 * support changes; inputs of its widgets (find, rename), the fields of editors inside it (peek
 * views) and the EditContext element of other engines are left as they are.
 */
export function typeDirectly(
  host: HTMLElement,
  editor: Editor.IStandaloneCodeEditor,
  screenReader: () => boolean,
): IDisposable {
  const onBeforeInput = (event: InputEvent) => {
    const field = event.target;
    if (!(field instanceof HTMLTextAreaElement) || !field.classList.contains("inputarea")) return;
    // The field of an editor inside this one (a peek view's) belongs to that editor.
    if (field.closest(".monaco-editor") !== editor.getDomNode()) return;
    const text = directlyTypedText(event, {
      readOnly: editor.getOption(monaco.editor.EditorOption.readOnly),
      screenReader: screenReader(),
    });
    if (text === null) return;
    event.preventDefault();
    editor.trigger("keyboard", "type", { text });
  };
  host.addEventListener("beforeinput", onBeforeInput, { capture: true });
  return {
    dispose: () => host.removeEventListener("beforeinput", onBeforeInput, { capture: true }),
  };
}
