import { nextHeldWidth } from "../state/scrollWidthHold";
import { monaco } from "./monaco";

/**
 * Holds the editor's text area a step wider than its widest line once that line is wider than the
 * view (see `state/scrollWidthHold.ts`), through an empty view zone of no height whose least width
 * is the held width. Text replaced as a whole, a new font or wrapping switched lets go of it: the
 * widths of the lines are measured anew then.
 */
export function holdScrollWidth(editor: monaco.editor.IStandaloneCodeEditor): {
  dispose(): void;
} {
  let zoneId: string | null = null;
  let held = 0;
  let pending = false;
  let disposed = false;

  const setHeld = (width: number) => {
    held = width;
    editor.changeViewZones((zones) => {
      if (zoneId !== null) zones.removeZone(zoneId);
      zoneId =
        width === 0
          ? null
          : zones.addZone({
              afterLineNumber: 0,
              heightInPx: 0,
              minWidthInPx: width,
              domNode: document.createElement("div"),
              suppressMouseDown: true,
            });
    });
  };

  // The editor reports a new width while it draws; the zone changes after that drawing is done.
  const update = () => {
    if (pending) return;
    pending = true;
    queueMicrotask(() => {
      pending = false;
      if (disposed) return;
      const next = nextHeldWidth(
        editor.getContentWidth(),
        editor.getLayoutInfo().contentWidth,
        held,
      );
      if (next !== held) setHeld(next);
    });
  };
  const letGo = () => {
    if (held !== 0) setHeld(0);
    update();
  };

  const listeners = [
    editor.onDidContentSizeChange((event) => {
      if (event.contentWidthChanged) update();
    }),
    editor.onDidChangeModelContent((event) => {
      if (event.isFlush) letGo();
    }),
    editor.onDidChangeConfiguration((event) => {
      const { fontInfo, wrappingInfo } = monaco.editor.EditorOption;
      if (event.hasChanged(fontInfo) || event.hasChanged(wrappingInfo)) letGo();
    }),
  ];
  return {
    dispose() {
      disposed = true;
      for (const listener of listeners) listener.dispose();
    },
  };
}
