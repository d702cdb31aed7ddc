import type { ArgsParameter, CommandName, CommandReply } from "./commands";

// Calls into the program's window: back-end commands and the shell's own facilities, all over the
// web view's "invoke" message handler. The handler's promise resolves with the reply or rejects
// with the back end's error text. Outside the window every call is refused with HostUnavailable.

interface InvokeHandler {
  postMessage(message: { cmd: string; args: Record<string, unknown> }): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { invoke?: InvokeHandler } };
  }
}

/** The refusal of every call when the page runs outside the program's window. */
export class HostUnavailable extends Error {
  constructor(cmd: string) {
    super(`${cmd}: not running inside Veltrane Studio`);
    this.name = "HostUnavailable";
  }
}

export function isHostUnavailable(failure: unknown): failure is HostUnavailable {
  return failure instanceof HostUnavailable;
}

export interface Backend {
  /** False when the page runs outside the program's window; absent counts as inside. */
  readonly inHost?: boolean;
  invoke<C extends CommandName>(cmd: C, ...args: ArgsParameter<C>): Promise<CommandReply<C>>;
}

function findHandler(): InvokeHandler | null {
  if (typeof window === "undefined") return null;
  const handler = window.webkit?.messageHandlers?.invoke;
  return handler !== undefined && typeof handler.postMessage === "function" ? handler : null;
}

/** A back end over the given channel; with none, every call is refused with HostUnavailable. */
export function channelBackend(handler: InvokeHandler | null): Backend {
  return {
    inHost: handler !== null,
    async invoke(cmd, ...[args]) {
      if (handler === null) throw new HostUnavailable(cmd);
      try {
        const reply = await handler.postMessage({ cmd, args: { ...args } });
        return reply as CommandReply<typeof cmd>;
      } catch (failure) {
        throw failure instanceof Error ? failure : new Error(String(failure));
      }
    },
  };
}

export const hostBackend: Backend = channelBackend(findHandler());

export interface OpenDialogOptions {
  title?: string;
  directory?: boolean;
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
}

/** Anything that is not a path counts as cancelled. */
function asPath(reply: unknown): string | null {
  return typeof reply === "string" && reply !== "" ? reply : null;
}

/** The native open dialog for one file or folder: its absolute path, or null when cancelled. */
export async function openDialog(
  backend: Backend,
  options: OpenDialogOptions,
): Promise<string | null> {
  return asPath(await backend.invoke("shell:open_dialog", { ...options, multiple: false }));
}

/** The native save dialog: the chosen path, or null when cancelled. */
export async function saveDialog(
  backend: Backend,
  options: SaveDialogOptions,
): Promise<string | null> {
  return asPath(await backend.invoke("shell:save_dialog", { ...options }));
}
