import type { LspEvent, LspServer } from "../services/commands";
import type { Document } from "./documents";
import { languageOf } from "./languages";
import { markersOf, pathToUri, uriToPath } from "./lspConvert";
import type { EditorMarkerData } from "./lspConvert";
import { contentChangesOf, type EditorContentChange } from "./lspEdits";
import {
  createRpcClient,
  defaultServerRequest,
  REQUEST_CANCELLED,
  RpcError,
  type CancelToken,
  type RpcClient,
  type RpcMessage,
} from "./lspRpc";

// A language server session: one server for one folder, the documents it has open (their
// versions), and what happens on every start of the server (lspManager.ts decides which
// sessions there are).
// The back end starts and restarts the process and carries its messages; this file speaks the
// protocol. Nothing here knows the editor: it takes and gives plain ranges and texts.

/** A server the back end knows (its reply to lsp_servers), and the events of its stream. */
export type { LspServer as LspServerInfo, LspEvent as LspStreamEvent };

/** How sessions reach the back end (lsp_start's stream and lsp_send). */
export interface LspTransport {
  start(
    args: { server: string; folder: string; file?: string },
    handlers: { event(event: LspEvent): void; end(error: string | null): void },
  ): Promise<{ id: string; root: string; end(): Promise<void> }>;
  send(stream: string, message: RpcMessage): Promise<unknown>;
}

/** An open document as a session sees it. */
export interface SessionDocument {
  path: string;
  /** The editor's language id. */
  languageId: string;
  /** Its text as it is now. */
  text(): string;
}

/**
 * starting: lsp_start asked, the server not yet initialised; running: initialised;
 * restarting: it exited and the back end starts it again; missing: it could not be started (the
 * message says why); failed: it stopped for good (the message says so); ended: the page ended it.
 */
export type ServerPhase = "starting" | "running" | "restarting" | "missing" | "failed" | "ended";

export interface SessionHooks {
  /** The open documents the session serves, asked after every start of the server. */
  documents(): SessionDocument[];
  diagnostics(path: string, markers: EditorMarkerData[]): void;
  status(phase: ServerPhase, message: string | null): void;
  /** The server's own requests; those it does not take get the usual answers. */
  serverRequest?(method: string, params: unknown): unknown;
}

/** The protocol's language id for a document (the editor calls C and C++ both "cpp"). */
export function protocolLanguageId(path: string, languageId: string): string {
  if (languageId === "cpp" && /\.c$/i.test(path)) return "c";
  return languageId;
}

/** What the page can do, as told to servers in `initialize`. */
export function clientCapabilities() {
  const markup = ["markdown", "plaintext"];
  return {
    general: { positionEncodings: ["utf-16"] },
    textDocument: {
      synchronization: { didSave: false, willSave: false, dynamicRegistration: false },
      publishDiagnostics: { relatedInformation: false, versionSupport: false },
      completion: {
        completionItem: {
          snippetSupport: true,
          documentationFormat: markup,
          deprecatedSupport: true,
          preselectSupport: true,
          insertReplaceSupport: true,
          labelDetailsSupport: true,
          tagSupport: { valueSet: [1] },
        },
        contextSupport: true,
      },
      hover: { contentFormat: markup },
      signatureHelp: {
        signatureInformation: {
          documentationFormat: markup,
          parameterInformation: { labelOffsetSupport: true },
          activeParameterSupport: true,
        },
        contextSupport: true,
      },
      definition: { linkSupport: true },
      references: {},
      rename: { prepareSupport: false },
      formatting: {},
      rangeFormatting: {},
      documentSymbol: { hierarchicalDocumentSymbolSupport: true },
    },
    workspace: {
      applyEdit: false,
      workspaceEdit: { documentChanges: true },
      configuration: true,
      workspaceFolders: true,
    },
    window: { workDoneProgress: true },
  };
}

function folderName(folder: string): string {
  return folder.slice(folder.lastIndexOf("/") + 1) || folder;
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  promise.catch(() => undefined);
  return { promise, resolve, reject };
}

/** Waits for a promise unless the token fires first. */
function untilCancelled<T>(promise: Promise<T>, token: CancelToken | undefined): Promise<T> {
  if (token === undefined) return promise;
  return new Promise<T>((resolve, reject) => {
    const listener = token.onCancellationRequested(() =>
      reject(new RpcError(REQUEST_CANCELLED, "cancelled")),
    );
    promise.then(
      (value) => {
        listener.dispose();
        resolve(value);
      },
      (error) => {
        listener.dispose();
        reject(error);
      },
    );
  });
}

/** One server process (through all its restarts) for one folder. */
export class LspSession {
  readonly rpc: RpcClient;
  private stream: { id: string; end(): Promise<void> } | null = null;
  /** The process started before the reply to lsp_start came: initialised once it has. */
  private startedEarly = false;
  private ready = deferred<void>();
  private initialised = false;
  private over = false;
  /** The server's capabilities from its last `initialize`. */
  capabilities: Record<string, unknown> = {};
  /** The root the back end chose, once known. */
  root: string;
  /** Open documents and the version last sent for each. */
  private readonly versions = new Map<string, number>();

  constructor(
    private readonly transport: LspTransport,
    readonly server: LspServer,
    readonly folder: string,
    private readonly hooks: SessionHooks,
  ) {
    this.root = folder;
    this.rpc = createRpcClient({
      send: (message) => this.send(message),
      onRequest: (method, params) => {
        if (method === "workspace/workspaceFolders") {
          return [{ uri: pathToUri(this.root), name: folderName(this.root) }];
        }
        return (hooks.serverRequest ?? defaultServerRequest)(method, params);
      },
      onNotification: (method, params) => this.notification(method, params),
    });
  }

  /** Asks the back end for the server; `file` helps it find the project's root. */
  async start(file?: string): Promise<void> {
    this.hooks.status("starting", null);
    try {
      const stream = await this.transport.start(
        { server: this.server.id, folder: this.folder, ...(file !== undefined ? { file } : {}) },
        { event: (event) => this.event(event), end: (error) => this.ended(error) },
      );
      if (this.over) {
        void stream.end().catch(() => undefined);
        return;
      }
      this.stream = stream;
      this.root = stream.root;
      if (this.startedEarly) {
        this.startedEarly = false;
        void this.initialise();
      }
    } catch (failure) {
      this.over = true;
      this.ready.reject(failure);
      this.hooks.status("missing", failure instanceof Error ? failure.message : String(failure));
    }
  }

  /** Ends the server (shutdown and exit are the back end's part). */
  end(): void {
    if (this.over) return;
    this.over = true;
    this.rpc.reset("ended");
    this.ready.reject(new RpcError(REQUEST_CANCELLED, "ended"));
    const stream = this.stream;
    this.stream = null;
    if (stream !== null) void stream.end().catch(() => undefined);
  }

  get running(): boolean {
    return this.initialised && !this.over;
  }

  get isOver(): boolean {
    return this.over;
  }

  private send(message: RpcMessage): void {
    if (this.stream === null || this.over) return;
    // Messages sent while the server restarts are dropped; the next start opens every document.
    void this.transport.send(this.stream.id, message).catch(() => undefined);
  }

  private event(event: LspEvent): void {
    if (this.over) return;
    if ("started" in event) {
      if (this.stream === null) this.startedEarly = true;
      else void this.initialise();
    } else if ("message" in event) this.rpc.receive(event.message);
    else if ("exited" in event) this.lost("restarting", null);
    else if ("failed" in event) {
      this.lost("failed", event.failed);
      this.over = true;
    }
  }

  private lost(phase: ServerPhase, message: string | null): void {
    this.initialised = false;
    this.versions.clear();
    this.rpc.reset("The language server stopped");
    // Requests made meanwhile wait for the next start (failed: they end).
    const waiting = this.ready;
    this.ready = deferred<void>();
    this.ready.promise.then(waiting.resolve, waiting.reject);
    if (phase === "failed") this.ready.reject(new RpcError(REQUEST_CANCELLED, message ?? "failed"));
    this.hooks.status(phase, message);
  }

  private ended(error: string | null): void {
    const wasOver = this.over;
    this.over = true;
    this.stream = null;
    this.initialised = false;
    this.rpc.reset("ended");
    this.ready.reject(new RpcError(REQUEST_CANCELLED, "ended"));
    if (!wasOver) this.hooks.status(error === null ? "ended" : "failed", error);
  }

  /** After every start of the process: initialize, initialized, and every open document. */
  private async initialise(): Promise<void> {
    if (this.initialised) this.lost("restarting", null);
    this.rpc.reset("The language server restarted");
    this.versions.clear();
    const rootUri = pathToUri(this.root);
    let result: unknown;
    try {
      result = await this.rpc.request("initialize", {
        processId: null,
        clientInfo: { name: "Veltrane Studio" },
        rootPath: this.root,
        rootUri,
        workspaceFolders: [{ uri: rootUri, name: folderName(this.root) }],
        capabilities: clientCapabilities(),
      });
    } catch {
      return; // restarted or ended meanwhile; the next start begins again
    }
    if (this.over) return;
    const capabilities =
      typeof result === "object" && result !== null
        ? (result as { capabilities?: unknown }).capabilities
        : undefined;
    this.capabilities =
      typeof capabilities === "object" && capabilities !== null
        ? (capabilities as Record<string, unknown>)
        : {};
    this.rpc.notify("initialized", {});
    this.initialised = true;
    for (const doc of this.hooks.documents()) this.open(doc);
    this.ready.resolve();
    this.hooks.status("running", null);
  }

  private notification(method: string, params: unknown): void {
    if (method !== "textDocument/publishDiagnostics") return;
    if (typeof params !== "object" || params === null) return;
    const { uri, diagnostics } = params as { uri?: unknown; diagnostics?: unknown };
    const path = typeof uri === "string" ? uriToPath(uri) : null;
    if (path !== null) this.hooks.diagnostics(path, markersOf(diagnostics));
  }

  /** Whether the session has the document open. */
  has(path: string): boolean {
    return this.versions.has(path);
  }

  openPaths(): string[] {
    return [...this.versions.keys()];
  }

  version(path: string): number | undefined {
    return this.versions.get(path);
  }

  /** Opens a document; before the server is initialised it is opened then. */
  open(doc: SessionDocument): void {
    if (!this.initialised || this.versions.has(doc.path)) return;
    this.versions.set(doc.path, 1);
    this.rpc.notify("textDocument/didOpen", {
      textDocument: {
        uri: pathToUri(doc.path),
        languageId: protocolLanguageId(doc.path, doc.languageId),
        version: 1,
        text: doc.text(),
      },
    });
  }

  private bump(path: string): number | null {
    const version = this.versions.get(path);
    if (version === undefined || !this.initialised) return null;
    this.versions.set(path, version + 1);
    return version + 1;
  }

  /** The editor's content changes, sent as they are (incremental sync). */
  change(path: string, changes: readonly EditorContentChange[]): void {
    if (changes.length === 0) return;
    const version = this.bump(path);
    if (version === null) return;
    this.rpc.notify("textDocument/didChange", {
      textDocument: { uri: pathToUri(path), version },
      contentChanges: contentChangesOf(changes),
    });
  }

  /** The whole new text of a document (changed outside the editor). */
  replace(path: string, text: string): void {
    const version = this.bump(path);
    if (version === null) return;
    this.rpc.notify("textDocument/didChange", {
      textDocument: { uri: pathToUri(path), version },
      contentChanges: [{ text }],
    });
  }

  close(path: string): void {
    if (!this.versions.delete(path) || !this.initialised) return;
    this.rpc.notify("textDocument/didClose", { textDocument: { uri: pathToUri(path) } });
  }

  /** A request once the server is initialised; ends with RpcError when cancelled or lost. */
  async request<R = unknown>(method: string, params: unknown, token?: CancelToken): Promise<R> {
    await untilCancelled(this.ready.promise, token);
    return this.rpc.request<R>(method, params, token);
  }
}

/**
 * Documents whose text changed outside the editor (a tool, a reload from disk) between two states
 * of the tabs: their servers get the whole new text. Files the editor shows (`live`) are left out:
 * their changes reach the server as the editor makes them.
 */
export function textsChangedOutside(
  previous: readonly Pick<Document, "id" | "path" | "name" | "value">[],
  next: readonly Pick<Document, "id" | "path" | "name" | "value">[],
  live: ReadonlySet<string>,
): { path: string; languageId: string; text: string }[] {
  const changed: { path: string; languageId: string; text: string }[] = [];
  for (const doc of next) {
    if (doc.path === null || live.has(doc.path)) continue;
    const before = previous.find((entry) => entry.id === doc.id);
    if (before !== undefined && before.path === doc.path && before.value !== doc.value) {
      changed.push({ path: doc.path, languageId: languageOf(doc.name), text: doc.value });
    }
  }
  return changed;
}
