// Some languages' services (JavaScript, TypeScript, CSS, HTML, JSON) load in a chunk of their own
// when a document of theirs first opens; until then the editor has no definition, references or
// rename for it and drops those keys. A key pressed in that moment is held and its action runs
// once the service has arrived, unless the caret has moved on meanwhile.
import type { editor as editorApi } from "monaco-editor/editor/editor.api";

interface HeldKey {
  key: string;
  ctrl?: boolean;
  shift?: boolean;
  alt?: boolean;
  action: string;
}

const HELD_KEYS: readonly HeldKey[] = [
  { key: "F12", action: "editor.action.revealDefinition" },
  { key: "F12", shift: true, action: "editor.action.goToReferences" },
  { key: "F12", alt: true, action: "editor.action.peekDefinition" },
  { key: "F12", ctrl: true, action: "editor.action.goToImplementation" },
  { key: "F2", action: "editor.action.rename" },
  { key: "f", shift: true, alt: true, action: "editor.action.formatDocument" },
  { key: ".", ctrl: true, action: "editor.action.quickFix" },
];

/** Languages whose services arrive after their first document opens. */
const LATE_SERVICES = new Set([
  "javascript",
  "typescript",
  "css",
  "scss",
  "less",
  "html",
  "handlebars",
  "razor",
  "json",
]);

const ARRIVAL_LIMIT_MS = 60_000;
const POLL_MS = 50;

export function heldKeyAction(event: KeyboardEvent): string | undefined {
  const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
  return HELD_KEYS.find(
    (held) =>
      held.key === key &&
      Boolean(held.ctrl) === (event.ctrlKey || event.metaKey) &&
      Boolean(held.shift) === event.shiftKey &&
      Boolean(held.alt) === event.altKey,
  )?.action;
}

// A language counts as arrived once one of its held actions has been seen supported.
const arrived = new Set<string>();

/** Holds the keys above, on `element` (the editor's own), until their action can run. */
export function holdKeysUntilServices(
  editor: editorApi.IStandaloneCodeEditor,
  element: HTMLElement,
): () => void {
  let timer: number | undefined;
  const cancel = () => {
    if (timer !== undefined) window.clearInterval(timer);
    timer = undefined;
  };
  const onKeyDown = (event: KeyboardEvent) => {
    const language = editor.getModel()?.getLanguageId();
    if (language === undefined || !LATE_SERVICES.has(language) || arrived.has(language)) return;
    if (!editor.hasTextFocus()) return;
    const id = heldKeyAction(event);
    const action = id === undefined ? null : editor.getAction(id);
    if (action === null) return;
    if (action.isSupported()) {
      arrived.add(language);
      return;
    }
    event.preventDefault();
    event.stopPropagation();
    cancel();
    const model = editor.getModel();
    const position = editor.getPosition();
    const started = Date.now();
    timer = window.setInterval(() => {
      // A caret moved since, or another document, means the person has moved on.
      const moved = position === null || !position.equals(editor.getPosition() ?? position);
      if (editor.getModel() !== model || moved || Date.now() - started > ARRIVAL_LIMIT_MS) {
        cancel();
        return;
      }
      if (!action.isSupported()) return;
      cancel();
      arrived.add(language);
      void action.run();
    }, POLL_MS);
  };
  // Before the editor's own key handling, so the key is not taken as unbound meanwhile.
  element.addEventListener("keydown", onKeyDown, { capture: true });
  return () => {
    cancel();
    element.removeEventListener("keydown", onKeyDown, { capture: true });
  };
}
