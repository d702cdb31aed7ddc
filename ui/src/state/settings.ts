import { pickPreferences, PREFERENCE_FIELDS, stepFontSize, type Preferences } from "./preferences";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";
import type { StoredFields } from "./storage";

// The 11 preferences and the settings dialog that edits them.

export interface SettingsState extends Preferences {
  settingsOpen: boolean;
  /** The page of the settings dialog. */
  settingsTab: string;
}

export function initialSettings(stored: StoredFields): SettingsState {
  return { ...pickPreferences(stored), settingsOpen: false, settingsTab: "appearance" };
}

/** True when any of the named preferences differs between two states. */
export function preferencesDiffer(
  a: Preferences,
  b: Preferences,
  fields: readonly (keyof Preferences)[] = PREFERENCE_FIELDS,
): boolean {
  return fields.some((field) => a[field] !== b[field]);
}

export function settingsActions(store: Slice<SettingsState>, _services: WorkbenchServices) {
  return {
    applyPreferences: (preferences: Preferences) => store.setState(pickPreferences(preferences)),

    /** Moves the font size by one step within its bounds. */
    stepFontSize: (direction: 1 | -1) =>
      store.setState((state) => ({ fontSize: stepFontSize(state.fontSize, direction) })),
  };
}
