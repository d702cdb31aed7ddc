import type { Backend } from "../services/backend";
import type { Timers } from "../services/timers";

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

/** A back end answering from a table of command handlers; a handler may throw its error text. */
export function tableBackend(
  handlers: Record<string, Handler>,
  dialogs: { open?: string | null; save?: string | null } = {},
): Backend & { calls: [string, Record<string, unknown>][] } {
  const calls: [string, Record<string, unknown>][] = [];
  const invoke = async <T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> => {
    calls.push([cmd, args]);
    const handler = handlers[cmd];
    if (handler === undefined) throw new Error(`Command ${cmd} not found`);
    return handler(args) as T;
  };
  return {
    inHost: true,
    calls,
    invoke,
    openDialog: async (options) => {
      calls.push(["shell:open_dialog", { ...options }]);
      return dialogs.open ?? null;
    },
    saveDialog: async (options) => {
      calls.push(["shell:save_dialog", { ...options }]);
      return dialogs.save ?? null;
    },
    openUrl: async () => {},
  };
}

export const browserBackend: Backend = {
  inHost: false,
  invoke: () => Promise.reject(new Error("no host")),
  openDialog: () => Promise.reject(new Error("no host")),
  saveDialog: () => Promise.reject(new Error("no host")),
  openUrl: () => Promise.reject(new Error("no host")),
};
