import { useEffect, useRef } from "react";
import { store } from "../app/store";
import { currentText } from "../services/activeEditor";
import { languageOf } from "../state/languages";
import { monaco } from "./monaco";
import { DYNAMIC_THEME } from "./themes";

/**
 * The file as it is on disk beside the document as it is in the editor, side by side with the
 * differences marked; read-only, for deciding between the two.
 */
export default function DiskCompare({ documentId, disk }: { documentId: number; disk: string }) {
  const host = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = host.current;
    const doc = store.getState().tabs.find((entry) => entry.id === documentId);
    if (element === null || doc === undefined) return;
    const language = languageOf(doc.name);
    const original = monaco.editor.createModel(disk, language);
    const modified = monaco.editor.createModel(currentText(doc), language);
    const diff = monaco.editor.createDiffEditor(element, {
      readOnly: true,
      originalEditable: false,
      automaticLayout: true,
      // One column when 700 pixels or narrower, also after a resize; the headings above follow
      // the same width in the style sheet.
      renderSideBySide: true,
      useInlineViewWhenSpaceIsLimited: true,
      renderSideBySideInlineBreakpoint: 700,
      theme: DYNAMIC_THEME,
      minimap: { enabled: false },
    });
    diff.setModel({ original, modified });
    return () => {
      diff.dispose();
      original.dispose();
      modified.dispose();
    };
  }, [documentId, disk]);
  return <div className="disk-compare" ref={host} />;
}
