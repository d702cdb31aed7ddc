// Calls into the program's window: back-end commands and the shell's own facilities, all over the
// web view's "invoke" message handler. The handler's promise resolves with the reply or rejects
// with the back end's error text.

interface InvokeHandler {
  postMessage(message: { cmd: string; args: Record<string, unknown> }): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { invoke?: InvokeHandler } };
  }
}

function findHandler(): InvokeHandler | null {
  if (typeof window === "undefined") return null;
  const handler = window.webkit?.messageHandlers?.invoke;
  return handler !== undefined && typeof handler.postMessage === "function" ? handler : null;
}

const handler = findHandler();

export interface OpenDialogOptions {
  title?: string;
  multiple?: boolean;
  directory?: boolean;
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
}

export interface Backend {
  /** Fixed when the page loads: true inside the program's window, false in a plain browser. */
  readonly inHost: boolean;
  invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  /** One absolute path, or null when cancelled (anything that is not a path counts as cancelled). */
  openDialog(options: OpenDialogOptions): Promise<string | null>;
  saveDialog(options: SaveDialogOptions): Promise<string | null>;
  openUrl(url: string): Promise<void>;
}

async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  if (handler === null) throw new Error(`${cmd}: not running inside Veltrane Studio`);
  try {
    return (await handler.postMessage({ cmd, args })) as T;
  } catch (failure) {
    throw failure instanceof Error ? failure : new Error(String(failure));
  }
}

function asPath(reply: unknown): string | null {
  return typeof reply === "string" && reply !== "" ? reply : null;
}

export const hostBackend: Backend = {
  inHost: handler !== null,
  invoke,
  openDialog: async (options) => asPath(await invoke("shell:open_dialog", { ...options })),
  saveDialog: async (options) => asPath(await invoke("shell:save_dialog", { ...options })),
  openUrl: async (url) => {
    await invoke("shell:open_url", { url });
  },
};

export const inHost = hostBackend.inHost;
