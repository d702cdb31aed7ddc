import type { Locale } from "../i18n/locale";
import type { Message } from "../i18n/texts";
import { isHostUnavailable } from "../services/backend";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";

// The frame: sidebar, top bar menus, zen mode, the statistics strip and the notice bar.

export type SidebarView =
  | "files"
  | "search"
  | "outline"
  | "plugins"
  | "git"
  | "bookmarks"
  | "snippets"
  | "dashboard"
  | "debug";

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
export function showError(store: Slice<Pick<FrameState, "notice">>, failure: unknown): void {
  let notice: Message;
  if (isHostUnavailable(failure)) notice = { key: "workbench.fallback" };
  else notice = { text: failure instanceof Error ? failure.message : String(failure) };
  store.setState({ notice });
}

/** The panels the frame opens and closes by a flag of their area. */
export type PanelFlag =
  "terminalOpen" | "problemsOpen" | "aiOpen" | "devToolsOpen" | "settingsOpen";

type FrameSlice = Slice<
  FrameState & { [flag in PanelFlag]: boolean } & {
    locale: Locale;
    compactMode: boolean;
  }
>;

export function frameActions(store: FrameSlice, _services: WorkbenchServices) {
  const set = store.setState;
  return {
    showError: (failure: unknown) => showError(store, failure),
    setNotice: (notice: Message | null) => set({ notice }),

    /** Shows the sidebar on a view. */
    showView: (sidebarView: SidebarView) => set({ sidebar: true, sidebarView }),
    toggleSidebar: () => set((state) => ({ sidebar: !state.sidebar })),

    /** Opens a top-bar menu, or closes it when it is the open one. */
    toggleMenu: (menu: "file" | "lang") =>
      set((state) => ({ openMenu: state.openMenu === menu ? null : menu })),
    closeMenu: () => set({ openMenu: null }),
    chooseLocale: (locale: Locale) => set({ locale, openMenu: null }),

    togglePanel: (flag: PanelFlag) =>
      set((state) => ({ [flag]: !state[flag] }) as Partial<Record<PanelFlag, boolean>>),
    toggleZen: () => set((state) => ({ zenMode: !state.zenMode })),
    toggleStats: () => set((state) => ({ statsVisible: !state.statsVisible })),
    toggleCompact: () => set((state) => ({ compactMode: !state.compactMode })),
  };
}
