import {
  pickPreferences,
  PREFERENCE_DEFAULTS,
  PREFERENCE_FIELDS,
  stepFontSize,
  type Preferences,
} from "./preferences";
import type { AssistantState } from "./assistant";
import type { ExplorerState } from "./explorer";
import type { FrameState } from "./frame";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";
import type { AiMode, ScreenReaderMode, StoredFields } from "./storage";
import type { TerminalState } from "./terminal";

// The 11 preferences and the settings dialog that edits them.

export interface SettingsState extends Preferences {
  /** The user's choice of the editor's screen reader support (stored). */
  screenReader: ScreenReaderMode;
  /** Whether the desktop said a screen reader runs (asked once at start). */
  screenReaderRunning: boolean;
  settingsOpen: boolean;
  /** The requested page of the settings dialog; kept between openings. */
  settingsTab: SettingsPageId;
}

export const SETTINGS_PAGE_IDS = [
  "appearance",
  "effects",
  "editor",
  "workspace",
  "terminal",
  "languageServers",
  "plugins",
  "ai",
  "account",
  "about",
] as const;
export type SettingsPageId = (typeof SETTINGS_PAGE_IDS)[number];

export function isSettingsPageId(value: unknown): value is SettingsPageId {
  return typeof value === "string" && (SETTINGS_PAGE_IDS as readonly string[]).includes(value);
}

export const RESET_QUESTION = "Восстановить настройки оформления и редактора по умолчанию?";

export function initialSettings(stored: StoredFields): SettingsState {
  return {
    ...pickPreferences(stored),
    screenReader: stored.screenReader,
    screenReaderRunning: false,
    settingsOpen: false,
    settingsTab: "appearance",
  };
}

/**
 * Whether the editor works for a screen reader. That support writes the focused text field on
 * every render, which repaints the whole window in WebKitGTK without a GPU, so it is on only
 * while a screen reader runs unless the user decided otherwise.
 */
export function screenReaderSupport(mode: ScreenReaderMode, running: boolean): boolean {
  return mode === "auto" ? running : mode === "on";
}

/** True when any of the named preferences differs between two states. */
export function preferencesDiffer(
  a: Preferences,
  b: Preferences,
  fields: readonly (keyof Preferences)[] = PREFERENCE_FIELDS,
): boolean {
  return fields.some((field) => a[field] !== b[field]);
}

type SettingsSlice = Slice<
  SettingsState &
    Pick<FrameState, "sidebar"> &
    Pick<TerminalState, "terminalOpen"> &
    Pick<ExplorerState, "recentFolders"> &
    Pick<AssistantState, "aiMode" | "aiModel" | "aiIncludeCode">
>;

export function settingsActions(store: SettingsSlice, services: WorkbenchServices) {
  const set = store.setState;
  return {
    applyPreferences: (preferences: Preferences) => set(pickPreferences(preferences)),

    /** Changes some preferences, keeping the others. */
    changePreferences: (change: Partial<Preferences>) =>
      set(pickPreferences({ ...pickPreferences(store.getState()), ...change })),

    /** Moves the font size by one step within its bounds. */
    stepFontSize: (direction: 1 | -1) =>
      set((state) => ({ fontSize: stepFontSize(state.fontSize, direction) })),

    /** Opens the dialog, on the given page or the one it showed last. */
    openSettings: (page?: SettingsPageId) =>
      set(page === undefined ? { settingsOpen: true } : { settingsOpen: true, settingsTab: page }),
    closeSettings: () => set({ settingsOpen: false }),
    toggleSettings: () => set((state) => ({ settingsOpen: !state.settingsOpen })),
    setSettingsTab: (settingsTab: SettingsPageId) => set({ settingsTab }),

    /**
     * After a yes to the confirmation, the ten appearance and editor preferences go back to their
     * defaults; the interface language stays.
     */
    resetPreferences: () => {
      if (!services.confirmer.confirm(RESET_QUESTION)) return;
      set({ ...PREFERENCE_DEFAULTS });
    },

    setScreenReader: (screenReader: ScreenReaderMode) => set({ screenReader }),

    /**
     * Asks the desktop whether a screen reader runs. Outside the window, or when the desktop
     * cannot say, the answer stays "no": the preference can still turn the support on.
     */
    detectScreenReader: async () => {
      try {
        const running = await services.backend.invoke("shell:screen_reader");
        set({ screenReaderRunning: running === true });
      } catch {
        set({ screenReaderRunning: false });
      }
    },

    setSidebar: (sidebar: boolean) => set({ sidebar }),
    setTerminalOpen: (terminalOpen: boolean) => set({ terminalOpen }),
    setAiMode: (aiMode: AiMode) => set({ aiMode }),
    setAiModel: (aiModel: string) => set({ aiModel }),
    setAiIncludeCode: (aiIncludeCode: boolean) => set({ aiIncludeCode }),
    clearRecent: () => set({ recentFolders: [] }),
  };
}
