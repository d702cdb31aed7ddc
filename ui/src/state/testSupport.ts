import { messageText, t } from "../i18n/texts";
import { channelBackend, type Backend } from "../services/backend";
import type { EditorHandle } from "../services/activeEditor";
import { createStreams, type Streams } from "../services/streams";
import type { Timers } from "../services/timers";
import type { LspServer } from "../services/commands";
import type { Document } from "./documents";
import { memoryStore } from "../services/storage";
import {
  createInitialState,
  createWorkbenchStore,
  workbenchActions,
  type WorkbenchServices,
  type WorkbenchState,
  type WorkbenchStore,
} from "./workbench";

/** Timers driven by hand: `advance` runs what is due. */
export function manualTimers(): Timers & { advance(ms: number): void } {
  let now = 0;
  let nextHandle = 1;
  const pending = new Map<number, { at: number; callback: () => void }>();
  return {
    setTimeout(callback, ms) {
      const handle = nextHandle++;
      pending.set(handle, { at: now + ms, callback });
      return handle;
    },
    clearTimeout(handle) {
      pending.delete(handle);
    },
    advance(ms) {
      now += ms;
      for (const [handle, timer] of [...pending].sort((a, b) => a[1].at - b[1].at)) {
        if (timer.at > now) continue;
        pending.delete(handle);
        timer.callback();
      }
    },
  };
}

type Handler = (args: Record<string, unknown>) => unknown;

/**
 * A back end answering from a table of command handlers; a handler may throw its error text.
 * The dialogs answer with the given paths (null: cancelled).
 */
export function tableBackend(
  handlers: Record<string, Handler>,
  dialogs: { open?: string | null; save?: string | null } = {},
): Backend & { calls: [string, Record<string, unknown>][] } {
  const calls: [string, Record<string, unknown>][] = [];
  const all: Record<string, Handler> = {
    "shell:open_dialog": () => dialogs.open ?? null,
    "shell:save_dialog": () => dialogs.save ?? null,
    "shell:open_url": () => null,
    ...handlers,
  };
  const backend: Backend = {
    async invoke(cmd, ...[args]) {
      const given = { ...args } as Record<string, unknown>;
      calls.push([cmd, given]);
      const handler = all[cmd];
      if (handler === undefined) throw new Error(`Command ${cmd} not found`);
      return (await handler(given)) as never;
    },
  };
  return Object.assign(backend, { calls });
}

/** The back end of a page outside the program's window. */
export const browserBackend: Backend = channelBackend(null);

/** Services for tests: texts in the store's current language, confirmations answered. */
export function testServices(
  store: WorkbenchStore,
  backend: Backend,
  options: {
    answer?: boolean;
    timers?: Timers;
    reply?: string | null;
    editor?: EditorHandle | null;
    /** A clipboard write fails with this text. */
    clipboardError?: string;
    xmlCheck?: (text: string) => boolean;
    streams?: Streams;
  } = {},
) {
  const asked: string[] = [];
  const prompted: [message: string, initial: string][] = [];
  const clipboard: string[] = [];
  const timers = options.timers ?? manualTimers();
  const streams = options.streams ?? createStreams(backend);
  const services: WorkbenchServices = {
    backend,
    streams,
    timers,
    confirmer: {
      confirm: (message) => {
        asked.push(message);
        return options.answer ?? true;
      },
    },
    prompter: {
      prompt: (message, initial) => {
        prompted.push([message, initial]);
        return options.reply === undefined ? initial : options.reply;
      },
    },
    text: (key) => t(store.getState().locale, key),
    clipboard: {
      writeText: async (text) => {
        if (options.clipboardError !== undefined) throw new Error(options.clipboardError);
        clipboard.push(text);
      },
    },
    editor: () => options.editor ?? null,
    insertText: (text, source) => {
      if (options.editor === undefined || options.editor === null) return false;
      options.editor.replaceSelection(text, source);
      return true;
    },
    xmlCheck: options.xmlCheck ?? (() => false),
  };
  return { services, asked, prompted, clipboard, streams };
}

// Fixtures of the tabs' tests: a workbench over a back end, and documents.

export function tabsWorkbench(
  backend: Backend,
  state: Partial<WorkbenchState> = {},
  answer = true,
) {
  const store = createWorkbenchStore({ ...createInitialState(memoryStore()), ...state });
  const timers = manualTimers();
  const { services, asked } = testServices(store, backend, { answer, timers });
  const { tabs } = workbenchActions(store, services);
  const notice = () => {
    const { notice: message, locale } = store.getState();
    return message === null ? "" : messageText(locale, message);
  };
  const tab = (id: number) => store.getState().tabs.find((entry) => entry.id === id);
  return { store, actions: tabs, asked, timers, notice, tab };
}

export const testDocument = (
  id: number,
  path: string | null,
  value = "",
  savedValue = value,
): Document => ({
  id,
  path,
  name: path?.split("/").pop() ?? `untitled-${id}.txt`,
  value,
  savedValue,
});

/** Language servers as the back end lists them, for the sessions' tests. */
export const LSP_TEST_SERVERS: LspServer[] = [
  {
    id: "clangd",
    name: "clangd",
    languages: ["c", "cpp"],
    command: ["clangd"],
    found: true,
    rootMarkers: [],
  },
  {
    id: "pylsp",
    name: "pylsp",
    languages: ["python"],
    command: ["pylsp"],
    found: true,
    rootMarkers: [],
  },
  { id: "zig", name: "zig", languages: ["zig"], command: ["zls"], found: false, rootMarkers: [] },
];
