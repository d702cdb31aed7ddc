import { useEffect, useRef } from "react";
import { commands } from "../app/commands";
import { actions, store } from "../app/store";
import { activeEditor, type EditorHandle } from "../services/activeEditor";
import { latestAfterFrame } from "../services/afterFrame";
import { isModified } from "../state/documents";
import { languageOf } from "../state/languages";
import { liveText } from "../state/liveText";
import { EDITOR_PREFERENCE_FIELDS } from "../state/preferences";
import { preferencesDiffer, screenReaderSupport } from "../state/settings";
import { preferencesOf } from "../state/workbench";
import { attachBlame } from "./gitBlame";
import { attachGitMarks } from "./gitDecorations";
import { monaco } from "./monaco";
import { stopLanguageServices } from "./languageService";
import { startLanguageServers } from "./languageServers";
import { startTaskMarkers } from "./taskMarkers";
import { attachDebugging } from "./debugging";
import { keepOverlaysInside } from "./overlayWidth";
import { holdScrollWidth } from "./heldScrollWidth";
import { typeDirectly } from "./directTyping";
import { holdKeysUntilServices } from "./heldKeys";
import {
  accessibilityOptions,
  FIXED_OPTIONS,
  editorLanguageOf,
  isLargeText,
  preferenceOptions,
  sizedOptions,
} from "./options";
import { applyDynamicTheme, defineEditorThemes } from "./themes";

function modelUri(id: number, path: string | null, name: string): monaco.Uri {
  if (path !== null) return monaco.Uri.file(path);
  return monaco.Uri.from({ scheme: "inmemory", authority: "veltrane", path: `/${id}/${name}` });
}

/**
 * Whether the person went on typing in a text field outside the editor while the editor loaded:
 * one has the keyboard focus that did not have it when the document was asked to be shown.
 */
function typingElsewhere(editorElement: HTMLElement, focusedBefore: Element | null): boolean {
  const focused = document.activeElement;
  if (!(focused instanceof HTMLElement) || focused === focusedBefore) return false;
  if (editorElement.contains(focused)) return false;
  return (
    focused instanceof HTMLTextAreaElement ||
    (focused instanceof HTMLInputElement && focused.type !== "checkbox") ||
    focused.isContentEditable
  );
}

/**
 * The code editor for one document. A fresh instance and model are made for every document shown
 * and disposed with it, so undo history and scroll position stay with the instance.
 */
export default function CodeEditor({
  documentId,
  focusedBefore,
}: {
  documentId: number;
  /** What had the keyboard focus when the document was asked to be shown. */
  focusedBefore: Element | null;
}) {
  const host = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const element = host.current;
    const doc = store.getState().tabs.find((entry) => entry.id === documentId);
    if (element === null || doc === undefined) return;

    const state = store.getState();
    const uri = modelUri(doc.id, doc.path, doc.name);
    monaco.editor.getModel(uri)?.dispose();
    // Whether the document is edited as a large one is decided once, from the text it opened with,
    // before its model exists (the language service picks models up as they are made).
    const large = isLargeText(doc.value);
    if (large) stopLanguageServices();
    const model = monaco.editor.createModel(
      doc.value,
      editorLanguageOf(languageOf(doc.name), large),
      uri,
    );
    let screenReader = screenReaderSupport(state.screenReader, state.screenReaderRunning);
    const editor = monaco.editor.create(element, {
      ...sizedOptions({ ...FIXED_OPTIONS, ...preferenceOptions(preferencesOf(state)) }, large),
      ...accessibilityOptions(screenReader),
      readOnly: doc.readOnly === true,
      model,
    });

    const directTyping = typeDirectly(element, editor, () => screenReader);
    const overlays = keepOverlaysInside(editor, element);
    const heldWidth = holdScrollWidth(editor);
    const debugging = attachDebugging(editor, model, documentId);

    const live = liveText(model, doc.value, doc.savedValue, !isModified(doc));
    let applying = false;

    const reportModified = () => {
      const current = store.getState().tabs.find((entry) => entry.id === documentId);
      if (current !== undefined && isModified(current) !== live.modified()) {
        actions.tabs.setDocumentModified(documentId, !isModified(current));
      }
    };

    const handle: EditorHandle = {
      instance: editor,
      documentId,
      text: live.text,
      selectedText: () => {
        const selection = editor.getSelection();
        return selection === null ? "" : model.getValueInRange(selection);
      },
      replaceSelection: (replacement, source) => {
        const selection = editor.getSelection() ?? new monaco.Selection(1, 1, 1, 1);
        editor.executeEdits(source, [
          { range: selection, text: replacement, forceMoveMarkers: true },
        ]);
      },
      runAction: (id) => {
        const action = editor.getAction(id);
        if (action === null || !action.isSupported()) return false;
        editor.focus();
        void action.run();
        return true;
      },
      revealLine: (line, column = 1) => {
        editor.revealLineInCenter(line);
        editor.setPosition({ lineNumber: line, column });
        editor.focus();
      },
      cursorLine: () => editor.getPosition()?.lineNumber ?? 1,
      markers: () =>
        monaco.editor.getModelMarkers({ resource: model.uri }).map((marker) => ({
          startLineNumber: marker.startLineNumber,
          message: marker.message,
          severity: marker.severity,
          owner: marker.owner,
        })),
    };
    activeEditor.set(handle);

    // Ctrl + wheel zooms the editor font instead of scrolling.
    const onWheel = (event: WheelEvent) => {
      if (!event.ctrlKey) return;
      event.preventDefault();
      event.stopPropagation();
      actions.settings.stepFontSize(event.deltaY < 0 ? 1 : -1);
    };
    element.addEventListener("wheel", onWheel, { capture: true, passive: false });

    const { KeyMod, KeyCode } = monaco;
    // By key position, so that these work here under any keyboard layout.
    editor.addCommand(KeyMod.CtrlCmd | KeyCode.KeyP, commands.quickOpen.run);
    editor.addCommand(KeyMod.CtrlCmd | KeyCode.KeyK, commands.quickOpen.run);
    editor.addCommand(KeyMod.CtrlCmd | KeyCode.KeyG, commands.goToLine.run);
    editor.addCommand(KeyMod.CtrlCmd | KeyMod.Shift | KeyCode.KeyP, commands.commandPalette.run);

    // Change marks against Git's index, for a file on disk; keys move between the changes and
    // show their hunks inline.
    const gitMarks = doc.path === null ? null : attachGitMarks(editor, model, doc.path);
    // Who last changed the current line, at its end; every line's commit on demand.
    const blame = doc.path === null ? null : attachBlame(editor, model, doc.path);
    const releaseHeldKeys = holdKeysUntilServices(editor, element);
    editor.addCommand(KeyMod.Alt | KeyCode.F5, () => gitMarks?.goToChange(true));
    editor.addCommand(KeyMod.Alt | KeyMod.Shift | KeyCode.F5, () => gitMarks?.goToChange(false));
    editor.addCommand(KeyMod.Alt | KeyCode.F3, () => gitMarks?.showHunk("next"));
    editor.addCommand(KeyMod.Alt | KeyMod.Shift | KeyCode.F3, () => gitMarks?.showHunk("previous"));

    // The status bar and the views that follow the cursor learn of it after the frame that shows
    // the key: their updates would otherwise run between the key and its frame.
    const reportCursor = latestAfterFrame(actions.statusbar.setCursorPosition);
    const cursorListener = editor.onDidChangeCursorPosition(({ position }) =>
      reportCursor({ line: position.lineNumber, column: position.column }),
    );
    // The status bar shows this document's cursor from the start, not the last document's.
    const { lineNumber, column } = editor.getPosition() ?? { lineNumber: 1, column: 1 };
    actions.statusbar.setCursorPosition({ line: lineNumber, column });
    const contentListener = model.onDidChangeContent(() => {
      if (!applying) reportModified();
      activeEditor.notifyEdit(documentId);
    });

    // A line asked for before this editor showed the document (or while it does) is revealed
    // now, once; see `pendingReveal`.
    const revealPending = () => {
      const place = actions.tabs.takeReveal(documentId);
      if (place !== null) handle.revealLine(place.line, place.column);
    };

    const unsubscribe = store.subscribe((next, previous) => {
      if (next.pendingReveal !== previous.pendingReveal && next.pendingReveal !== null)
        revealPending();
      if (next.theme !== previous.theme) applyDynamicTheme(monaco.editor, next.theme);
      if (preferencesDiffer(next, previous, EDITOR_PREFERENCE_FIELDS)) {
        const options = preferenceOptions(preferencesOf(next));
        editor.updateOptions(sizedOptions(options, large));
        model.updateOptions({ tabSize: options.tabSize });
      }
      const support = screenReaderSupport(next.screenReader, next.screenReaderRunning);
      if (support !== screenReader) {
        screenReader = support;
        editor.updateOptions(accessibilityOptions(support));
      }
      if (next.tabs === previous.tabs) return;
      const current = next.tabs.find((entry) => entry.id === documentId);
      if (current === undefined) return;
      if (current.name !== previous.tabs.find((entry) => entry.id === documentId)?.name) {
        monaco.editor.setModelLanguage(model, editorLanguageOf(languageOf(current.name), large));
      }
      live.follow(current.value, current.savedValue, (text) => {
        // A tool changed the text: replace the whole content as one undoable edit.
        applying = true;
        editor.pushUndoStop();
        editor.executeEdits("veltrane", [
          { range: model.getFullModelRange(), text, forceMoveMarkers: true },
        ]);
        editor.pushUndoStop();
        applying = false;
      });
      reportModified();
    });

    defineEditorThemes(monaco.editor, store.getState().theme);
    startLanguageServers();
    startTaskMarkers();
    actions.tabs.markEditorReady();
    document.documentElement.dataset.editorReady = "true";
    // The editor takes the keys unless the person is typing somewhere else while it loaded.
    if (!typingElsewhere(element, focusedBefore)) editor.focus();
    revealPending();

    return () => {
      // The text goes back into the state before the model is gone.
      actions.tabs.syncLiveText();
      unsubscribe();
      directTyping.dispose();
      overlays.dispose();
      heldWidth.dispose();
      gitMarks?.dispose();
      blame?.dispose();
      releaseHeldKeys();
      debugging.dispose();
      cursorListener.dispose();
      reportCursor.cancel();
      contentListener.dispose();
      element.removeEventListener("wheel", onWheel, { capture: true });
      if (activeEditor.current === handle) activeEditor.set(null);
      delete document.documentElement.dataset.editorReady;
      editor.dispose();
      model.dispose();
    };
  }, [documentId, focusedBefore]);

  return <div className="code-editor" ref={host} />;
}
