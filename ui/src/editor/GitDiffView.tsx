import { useEffect, useRef, useState } from "react";
import { actions, store, useText } from "../app/store";
import { languageOf } from "../state/languages";
import { monaco } from "./monaco";
import { DYNAMIC_THEME } from "./themes";
import "./gitDiffView.css";

/**
 * A diff tab: the file's older text (the index, or the last commit) beside the newer (the work
 * tree, or the index) in Monaco's diff editor, with the file's syntax colours; one column when the
 * area is narrow; or a conflict block's current side beside its incoming one. Read-only: the
 * documents' editor is where the text changes.
 */
export default function GitDiffView({ tabId }: { tabId: number }) {
  const host = useRef<HTMLDivElement>(null);
  const text = useText();
  const tab = store.getState().diffTabs.find((entry) => entry.id === tabId);
  const [failed, setFailed] = useState("");

  useEffect(() => {
    const element = host.current;
    const shown = store.getState().diffTabs.find((entry) => entry.id === tabId);
    if (element === null || shown === undefined) return;
    const language = languageOf(shown.name);
    const original = monaco.editor.createModel("", language);
    const modified = monaco.editor.createModel("", language);
    const diff = monaco.editor.createDiffEditor(element, {
      readOnly: true,
      originalEditable: false,
      automaticLayout: true,
      renderSideBySide: true,
      useInlineViewWhenSpaceIsLimited: true,
      renderSideBySideInlineBreakpoint: 700,
      theme: DYNAMIC_THEME,
      minimap: { enabled: false },
    });
    diff.setModel({ original, modified });
    let live = true;
    actions.gitDiffTabs
      .diffTexts(shown)
      .then((texts) => {
        if (!live) return;
        original.setValue(texts.original);
        modified.setValue(texts.modified);
        element.dataset.loaded = "true";
      })
      .catch((failure: unknown) => {
        if (live) setFailed(failure instanceof Error ? failure.message : String(failure));
      });
    return () => {
      live = false;
      diff.dispose();
      original.dispose();
      modified.dispose();
    };
  }, [tabId]);

  if (tab === undefined) return null;
  return (
    <div className="git-diff-view">
      <div className="git-diff-view-heads" aria-hidden>
        {tab.conflict !== undefined ? (
          <>
            <span>{text("changes.current")}</span>
            <span>{text("changes.incoming")}</span>
          </>
        ) : (
          <>
            <span>{text(tab.staged ? "changes.head" : "changes.index")}</span>
            <span>{text(tab.staged ? "changes.index" : "changes.workTree")}</span>
          </>
        )}
      </div>
      {failed !== "" && (
        <div className="git-diff-view-error" role="alert">
          {failed}
        </div>
      )}
      <div className="git-diff-view-editor" ref={host} />
    </div>
  );
}
