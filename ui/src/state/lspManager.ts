import type { EditorMarkerData } from "./lspConvert";
import type { EditorContentChange } from "./lspEdits";
import {
  LspSession,
  type LspServerInfo as LspServer,
  type LspTransport,
  type ServerPhase,
  type SessionDocument,
} from "./lspSessions";

// Every language server session of the page: which server serves a document and which folder
// its session belongs to; sessions start when a document needs one and end when nothing of
// theirs is open.

/** The folder a document's session belongs to: the open folder if it holds it, else its own. */
export function sessionFolder(path: string, openFolder: string | null): string {
  if (
    openFolder !== null &&
    path.startsWith(openFolder.endsWith("/") ? openFolder : openFolder + "/")
  )
    return openFolder;
  return path.slice(0, path.lastIndexOf("/")) || "/";
}

/** The server for an editor language: the first that lists it. */
export function serverForLanguage(
  servers: readonly LspServer[],
  languageId: string,
): LspServer | null {
  return servers.find((server) => server.languages.includes(languageId)) ?? null;
}

export interface ManagerHooks {
  diagnostics(path: string, markers: EditorMarkerData[]): void;
  status(serverId: string, phase: ServerPhase, message: string | null): void;
  serverRequest?(method: string, params: unknown): unknown;
}

/**
 * Every session of the page: started when a document of the server's languages is open, one per
 * server and folder. A server that could not be started is not asked again.
 */
export class LspManager {
  private readonly sessions = new Map<string, LspSession>();
  /** Servers that could not be started. */
  private readonly missing = new Set<string>();
  /** Sessions whose server stopped for good. */
  private readonly givenUp = new Set<string>();
  private documents: SessionDocument[] = [];
  private openFolder: string | null = null;

  constructor(
    private readonly transport: LspTransport,
    private readonly servers: readonly LspServer[],
    private readonly hooks: ManagerHooks,
  ) {}

  serverFor(languageId: string): LspServer | null {
    return serverForLanguage(this.servers, languageId);
  }

  private key(serverId: string, folder: string): string {
    return `${serverId}\n${folder}`;
  }

  /** The session serving a document, if one is open for it. */
  sessionFor(path: string, languageId: string): LspSession | null {
    const server = this.serverFor(languageId);
    if (server === null) return null;
    return this.sessions.get(this.key(server.id, sessionFolder(path, this.openFolder))) ?? null;
  }

  /**
   * The open documents (and the open folder) now: sessions start for documents that need one,
   * documents newly open are opened, those closed are closed.
   */
  sync(documents: readonly SessionDocument[], openFolder: string | null): void {
    this.documents = [...documents];
    this.openFolder = openFolder;
    const wanted = new Map<string, SessionDocument[]>();
    for (const doc of documents) {
      const server = this.serverFor(doc.languageId);
      if (server === null || this.missing.has(server.id)) continue;
      const key = this.key(server.id, sessionFolder(doc.path, openFolder));
      if (this.givenUp.has(key)) continue;
      const list = wanted.get(key);
      if (list === undefined) {
        wanted.set(key, [doc]);
        if (!this.sessions.has(key)) this.startSession(server, doc, openFolder);
      } else list.push(doc);
    }
    for (const [key, session] of this.sessions) {
      const docs = wanted.get(key) ?? [];
      const paths = new Set(docs.map((doc) => doc.path));
      for (const path of session.openPaths()) if (!paths.has(path)) session.close(path);
      for (const doc of docs) session.open(doc);
      // A session of another folder with nothing open any more ends.
      if (docs.length === 0 && session.folder !== openFolder) {
        session.end();
        this.sessions.delete(key);
      }
    }
  }

  private startSession(server: LspServer, first: SessionDocument, openFolder: string | null) {
    const folder = sessionFolder(first.path, openFolder);
    const key = this.key(server.id, folder);
    const session: LspSession = new LspSession(this.transport, server, folder, {
      documents: () =>
        this.documents.filter(
          (doc) =>
            this.serverFor(doc.languageId)?.id === server.id &&
            sessionFolder(doc.path, this.openFolder) === folder,
        ),
      diagnostics: (path, markers) => this.hooks.diagnostics(path, markers),
      status: (phase, message) => {
        if (phase === "missing") {
          this.missing.add(server.id);
          if (this.sessions.get(key) === session) this.sessions.delete(key);
        }
        if (phase === "failed") {
          this.givenUp.add(key);
          if (this.sessions.get(key) === session) this.sessions.delete(key);
        }
        this.hooks.status(server.id, phase, message);
      },
      serverRequest: this.hooks.serverRequest,
    });
    this.sessions.set(key, session);
    void session.start(first.path);
  }

  change(path: string, languageId: string, changes: readonly EditorContentChange[]): void {
    this.sessionFor(path, languageId)?.change(path, changes);
  }

  replace(path: string, languageId: string, text: string): void {
    this.sessionFor(path, languageId)?.replace(path, text);
  }

  /** Ends a server's sessions and starts them again for the documents open now. */
  restart(serverId: string): void {
    for (const [key, session] of [...this.sessions]) {
      if (session.server.id !== serverId) continue;
      session.end();
      this.sessions.delete(key);
    }
    this.missing.delete(serverId);
    for (const key of [...this.givenUp]) {
      if (key.startsWith(`${serverId}\n`)) this.givenUp.delete(key);
    }
    this.sync(this.documents, this.openFolder);
  }

  /** Ends every session. */
  endAll(): void {
    for (const session of this.sessions.values()) session.end();
    this.sessions.clear();
  }
}
