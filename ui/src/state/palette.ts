import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";

// The palette: quick open of files and the command list.

export interface PaletteState {
  /** Closed, quick open, or the command palette. */
  paletteMode: "files" | "commands" | null;
  paletteQuery: string;
  /** The highlighted row. */
  paletteIndex: number;
}

export function initialPalette(): PaletteState {
  return { paletteMode: null, paletteQuery: "", paletteIndex: 0 };
}

export function paletteActions(store: Slice<PaletteState>, _services: WorkbenchServices) {
  return {
    setPaletteMode: (paletteMode: PaletteState["paletteMode"]) =>
      store.setState({ paletteMode, paletteQuery: "", paletteIndex: 0 }),
  };
}
