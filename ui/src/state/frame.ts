import type { Message } from "../i18n/texts";
import { isHostUnavailable } from "../services/backend";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";

// The frame: sidebar, top bar menus, zen mode, the statistics strip and the notice bar.

export type SidebarView =
  "files" | "search" | "outline" | "plugins" | "git" | "bookmarks" | "snippets" | "dashboard";

export interface FrameState {
  sidebar: boolean;
  sidebarView: SidebarView;
  openMenu: "file" | "lang" | null;
  zenMode: boolean;
  statsVisible: boolean;
  /** The notice bar's message; null hides the bar. */
  notice: Message | null;
}

export function initialFrame(): FrameState {
  return {
    sidebar: true,
    sidebarView: "files",
    openMenu: null,
    zenMode: false,
    statsVisible: false,
    notice: null,
  };
}

/**
 * Shows a failure in the notice bar: the `fallback` text when the page runs outside the program's
 * window, else an error's message or the text form of anything else, unchanged.
 */
export function showError(store: Slice<FrameState>, failure: unknown): void {
  let notice: Message;
  if (isHostUnavailable(failure)) notice = { key: "workbench.fallback" };
  else notice = { text: failure instanceof Error ? failure.message : String(failure) };
  store.setState({ notice });
}

export function frameActions(store: Slice<FrameState>, _services: WorkbenchServices) {
  return {
    showError: (failure: unknown) => showError(store, failure),
    setNotice: (notice: Message | null) => store.setState({ notice }),
  };
}
