import { useCallback } from "react";
import { useStore } from "zustand";
import { platformTexts } from "../i18n/platform";
import { messageText, t, type Message, type TextKey } from "../i18n/texts";
import { activeEditor, insertAsOneEdit } from "../services/activeEditor";
import { hostBackend } from "../services/backend";
import { windowConfirmer, windowPrompter } from "../services/dialogs";
import { xmlCheckWithParser } from "../engines/xmlCheck";
import { localStore } from "../services/storage";
import { hostStreams } from "../services/streams";
import { windowTimers } from "../services/timers";
import {
  createInitialState,
  createWorkbenchStore,
  workbenchActions,
  type WorkbenchState,
} from "../state/workbench";

// The one workbench of the page and its actions, wired to the window's services.

export const store = createWorkbenchStore(
  createInitialState(localStore, platformTexts.terminalBanner),
);

export const actions = workbenchActions(store, {
  backend: hostBackend,
  streams: hostStreams,
  confirmer: windowConfirmer,
  prompter: windowPrompter,
  timers: windowTimers,
  text: (key) => t(store.getState().locale, key),
  clipboard: { writeText: async (text) => navigator.clipboard.writeText(text) },
  editor: () => activeEditor.current,
  insertText: insertAsOneEdit,
  xmlCheck: (text) => xmlCheckWithParser(new DOMParser())(text),
});

export function useWorkbench<T>(selector: (state: WorkbenchState) => T): T {
  return useStore(store, selector);
}

/** Texts in the current interface language, for views. */
export function useText(): (key: TextKey) => string {
  const locale = useWorkbench((s) => s.locale);
  return useCallback((key: TextKey) => t(locale, key), [locale]);
}

/** A message of the state in the current interface language. */
export function useMessage(message: Message | null): string {
  const locale = useWorkbench((s) => s.locale);
  return message === null ? "" : messageText(locale, message);
}
