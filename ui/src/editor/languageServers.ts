// Language servers in the editor: the protocol's answers become Monaco's providers for every
// language a server serves, the servers' diagnostics become the editor's markers (which the
// problems panel and the status bar read), and the documents of the workbench are kept open in
// their servers. The protocol and the bookkeeping live in state/lsp*.ts; this file only maps them
// onto Monaco. It loads with the editor.
import { actions, store } from "../app/store";
import { activeEditor, currentText } from "../services/activeEditor";
import { hostBackend } from "../services/backend";
import { hostStreams } from "../services/streams";
import { languageOf } from "../state/languages";
import {
  completionsOf,
  hoverOf,
  pathToUri,
  signatureHelpOf,
  toEditorRange,
  toLspPosition,
  toLspRange,
  type EditorMarkerData,
} from "../state/lspConvert";
import { editorEditsOf, locationsOf, workspaceEditFiles } from "../state/lspEdits";
import { documentSymbolsOf, outlineOf, type SymbolEntry } from "../state/lspSymbols";
import { LspManager } from "../state/lspManager";
import {
  type LspServerInfo,
  type LspSession,
  type LspTransport,
  type SessionDocument,
  textsChangedOutside,
} from "../state/lspSessions";
import { OUTLINE_MAX } from "../state/outline";
import type { WorkbenchState } from "../state/workbench";
import { monaco } from "./monaco";

type Model = monaco.editor.ITextModel;

const MARKER_OWNER = "language-server";
/** How long the outline waits after the last change before it asks the server again. */
const OUTLINE_DELAY_MS = 400;
/** Models made only to preview other files in the references list. */
const PREVIEW_LIMIT = 20;

let started = false;
let manager: LspManager | null = null;
/** The newest diagnostics per file, for models made later. */
const diagnostics = new Map<string, monaco.editor.IMarkerData[]>();
/** Files whose text reaches their server as the editor's changes. */
const live = new Set<string>();
const previews: Model[] = [];
let makingPreview = false;

/** The file a model shows; null for a document without a file. */
function pathOf(model: Model): string | null {
  return model.uri.scheme === "file" ? model.uri.path : null;
}

function documentOf(path: string) {
  return store.getState().tabs.find((doc) => doc.path === path);
}

/** The session serving a model, when its document is open and its server runs or starts. */
function sessionOf(model: Model): { session: LspSession; path: string } | null {
  const path = pathOf(model);
  const doc = path === null ? undefined : documentOf(path);
  if (manager === null || path === null || doc === undefined) return null;
  const session = manager.sessionFor(path, languageOf(doc.name));
  return session === null ? null : { session, path };
}

/** A request for a model's server; null when none serves it or the request failed. */
async function ask<R>(
  model: Model,
  method: string,
  params: (uri: string) => Record<string, unknown>,
  token?: monaco.CancellationToken,
): Promise<R | null> {
  const target = sessionOf(model);
  if (target === null) return null;
  try {
    return await target.session.request<R>(method, params(pathToUri(target.path)), token);
  } catch {
    return null;
  }
}

function markerOf(marker: EditorMarkerData): monaco.editor.IMarkerData {
  return {
    severity: marker.severity as monaco.MarkerSeverity,
    message: marker.message,
    startLineNumber: marker.startLineNumber,
    startColumn: marker.startColumn,
    endLineNumber: marker.endLineNumber,
    endColumn: marker.endColumn,
    ...(marker.source !== undefined ? { source: marker.source } : {}),
    ...(marker.code !== undefined ? { code: marker.code } : {}),
  };
}

function showDiagnostics(path: string, markers: EditorMarkerData[]): void {
  const data = markers.map(markerOf);
  diagnostics.set(path, data);
  const model = monaco.editor.getModel(monaco.Uri.file(path));
  if (model !== null) monaco.editor.setModelMarkers(model, MARKER_OWNER, data);
}

/** A model of an open document: its changes go to the server as they are. */
function attachModel(model: Model): void {
  const path = pathOf(model);
  if (path === null || makingPreview) return;
  monaco.editor.setModelMarkers(model, MARKER_OWNER, diagnostics.get(path) ?? []);
  live.add(path);
  const changes = model.onDidChangeContent((event) => {
    const doc = documentOf(path);
    if (doc !== undefined) manager?.change(path, languageOf(doc.name), event.changes);
    scheduleOutline();
  });
  model.onWillDispose(() => {
    changes.dispose();
    live.delete(path);
  });
}

function sessionDocuments(state: WorkbenchState): SessionDocument[] {
  return state.tabs.flatMap((doc) => {
    const path = doc.path;
    if (path === null) return [];
    return [
      {
        path,
        languageId: languageOf(doc.name),
        text: () => {
          const now = store.getState().tabs.find((entry) => entry.id === doc.id);
          return now === undefined ? "" : currentText(now);
        },
      },
    ];
  });
}

/** Open documents to their servers; texts changed outside the editor are sent whole. */
function syncDocuments(next: WorkbenchState, previous: WorkbenchState | null): void {
  if (manager === null) return;
  manager.sync(sessionDocuments(next), next.root);
  if (previous === null) return;
  for (const { path, languageId, text } of textsChangedOutside(previous.tabs, next.tabs, live)) {
    manager.replace(path, languageId, text);
  }
}

// ---- The outline -------------------------------------------------------------------------------

let outlineTimer: ReturnType<typeof setTimeout> | null = null;
let outlineAsked = 0;

function scheduleOutline(): void {
  if (outlineTimer !== null) clearTimeout(outlineTimer);
  outlineTimer = setTimeout(() => {
    outlineTimer = null;
    void refreshOutline();
  }, OUTLINE_DELAY_MS);
}

/** Asks the active document's server for its symbols while the outline is shown. */
async function refreshOutline(): Promise<void> {
  const state = store.getState();
  const editor = activeEditor.current;
  const model = (editor?.instance as monaco.editor.IStandaloneCodeEditor | undefined)?.getModel();
  if (!state.sidebar || state.sidebarView !== "outline" || editor === null || !model) return;
  const asked = ++outlineAsked;
  const answer = await ask<unknown>(model, "textDocument/documentSymbol", (uri) => ({
    textDocument: { uri },
  }));
  if (asked !== outlineAsked || activeEditor.current?.documentId !== editor.documentId) return;
  actions.languageServers.setOutline(
    editor.documentId,
    answer === null ? null : outlineOf(documentSymbolsOf(answer), OUTLINE_MAX),
  );
}

// ---- Providers ---------------------------------------------------------------------------------

function uriOf(path: string): monaco.Uri {
  return monaco.Uri.file(path);
}

/** Models of other files, so the references list can show their lines. */
async function previewFiles(paths: readonly string[]): Promise<void> {
  for (const path of new Set(paths)) {
    const uri = uriOf(path);
    if (monaco.editor.getModel(uri) !== null) continue;
    try {
      const file = await hostBackend.invoke("read_text_file", { path });
      if (monaco.editor.getModel(uri) !== null) continue;
      makingPreview = true;
      previews.push(monaco.editor.createModel(file.content, languageOf(path), uri));
    } catch {
      // The list shows the file without its line.
    } finally {
      makingPreview = false;
    }
  }
  while (previews.length > PREVIEW_LIMIT) {
    const oldest = previews.shift();
    if (oldest !== undefined && !oldest.isDisposed()) oldest.dispose();
  }
}

function monacoSymbol(symbol: SymbolEntry): monaco.languages.DocumentSymbol {
  return {
    name: symbol.name,
    detail: symbol.detail,
    kind: (symbol.kind - 1) as monaco.languages.SymbolKind,
    tags: [],
    range: symbol.range,
    selectionRange: symbol.selectionRange,
    children: symbol.children.map(monacoSymbol),
  };
}

/** The characters that open completion in any server; each server's own list decides. */
const COMPLETION_TRIGGERS = [".", ":", ">", "<", '"', "/", "@", "#", "'"];

function registerProviders(language: string): void {
  const { languages } = monaco;
  languages.registerCompletionItemProvider(language, {
    triggerCharacters: COMPLETION_TRIGGERS,
    async provideCompletionItems(model, position, context, token) {
      if (context.triggerCharacter !== undefined) {
        const provider = sessionOf(model)?.session.capabilities.completionProvider as
          { triggerCharacters?: string[] } | undefined;
        if (!provider?.triggerCharacters?.includes(context.triggerCharacter)) return null;
      }
      const answer = await ask<unknown>(
        model,
        "textDocument/completion",
        (uri) => ({
          textDocument: { uri },
          position: toLspPosition(position),
          context: {
            triggerKind: context.triggerKind + 1,
            ...(context.triggerCharacter !== undefined
              ? { triggerCharacter: context.triggerCharacter }
              : {}),
          },
        }),
        token,
      );
      if (answer === null) return null;
      const word = model.getWordUntilPosition(position);
      const wordRange = {
        startLineNumber: position.lineNumber,
        startColumn: word.startColumn,
        endLineNumber: position.lineNumber,
        endColumn: position.column,
      };
      const { items, incomplete } = completionsOf(answer);
      return {
        // A list asked for before any letter of the word (after "std::") is asked for again with
        // the first letters: servers cut long lists (clangd keeps 100) and do not always say so.
        incomplete: incomplete || word.word === "",
        suggestions: items.map((item) => ({
          label: item.label,
          kind: languages.CompletionItemKind[item.kind],
          insertText: item.insertText,
          range: item.range ?? wordRange,
          ...(item.snippet
            ? { insertTextRules: languages.CompletionItemInsertTextRule.InsertAsSnippet }
            : {}),
          ...(item.detail !== undefined ? { detail: item.detail } : {}),
          ...(item.documentation !== undefined
            ? { documentation: { value: item.documentation } }
            : {}),
          ...(item.filterText !== undefined ? { filterText: item.filterText } : {}),
          ...(item.sortText !== undefined ? { sortText: item.sortText } : {}),
          ...(item.preselect === true ? { preselect: true } : {}),
          ...(item.commitCharacters !== undefined
            ? { commitCharacters: item.commitCharacters }
            : {}),
          ...(item.additionalTextEdits.length > 0
            ? { additionalTextEdits: item.additionalTextEdits }
            : {}),
          ...(item.deprecated ? { tags: [languages.CompletionItemTag.Deprecated] } : {}),
        })),
      };
    },
  });

  languages.registerHoverProvider(language, {
    async provideHover(model, position, token) {
      const answer = await ask<unknown>(
        model,
        "textDocument/hover",
        (uri) => ({ textDocument: { uri }, position: toLspPosition(position) }),
        token,
      );
      const hover = hoverOf(answer);
      if (hover === null) return null;
      return {
        contents: hover.contents.map((value) => ({ value })),
        ...(hover.range !== undefined ? { range: hover.range } : {}),
      };
    },
  });

  languages.registerSignatureHelpProvider(language, {
    signatureHelpTriggerCharacters: ["(", ","],
    signatureHelpRetriggerCharacters: [")"],
    async provideSignatureHelp(model, position, token, context) {
      const answer = await ask<unknown>(
        model,
        "textDocument/signatureHelp",
        (uri) => ({
          textDocument: { uri },
          position: toLspPosition(position),
          context: {
            triggerKind: context.triggerKind,
            isRetrigger: context.isRetrigger,
            ...(context.triggerCharacter !== undefined
              ? { triggerCharacter: context.triggerCharacter }
              : {}),
          },
        }),
        token,
      );
      const help = signatureHelpOf(answer);
      return help === null ? null : { value: help, dispose: () => {} };
    },
  });

  languages.registerDefinitionProvider(language, {
    async provideDefinition(model, position, token) {
      const answer = await ask<unknown>(
        model,
        "textDocument/definition",
        (uri) => ({ textDocument: { uri }, position: toLspPosition(position) }),
        token,
      );
      const locations = locationsOf(answer);
      if (locations.length > 1) await previewFiles(locations.map((entry) => entry.path));
      return locations.map((entry) => ({ uri: uriOf(entry.path), range: entry.range }));
    },
  });

  languages.registerReferenceProvider(language, {
    async provideReferences(model, position, context, token) {
      const answer = await ask<unknown>(
        model,
        "textDocument/references",
        (uri) => ({
          textDocument: { uri },
          position: toLspPosition(position),
          context: { includeDeclaration: context.includeDeclaration },
        }),
        token,
      );
      const locations = locationsOf(answer);
      await previewFiles(locations.map((entry) => entry.path));
      return locations.map((entry) => ({ uri: uriOf(entry.path), range: entry.range }));
    },
  });

  languages.registerRenameProvider(language, {
    async provideRenameEdits(model, position, newName, token) {
      const target = sessionOf(model);
      if (target === null) return null;
      let answer: unknown;
      try {
        answer = await target.session.request(
          "textDocument/rename",
          {
            textDocument: { uri: pathToUri(target.path) },
            position: toLspPosition(position),
            newName,
          },
          token,
        );
      } catch (failure) {
        return { edits: [], rejectReason: failure instanceof Error ? failure.message : "" };
      }
      const { files, unsupported } = workspaceEditFiles(answer);
      const shown = activeEditor.current;
      const inEditor: monaco.languages.IWorkspaceTextEdit[] = [];
      const applied = await actions.languageServers.applyRename(files, unsupported, {
        applyInEditor: (documentId, edits) => {
          if (shown === null || shown.documentId !== documentId) return false;
          const shownModel = (shown.instance as monaco.editor.IStandaloneCodeEditor).getModel();
          if (shownModel === null) return false;
          for (const edit of edits) {
            inEditor.push({
              resource: shownModel.uri,
              versionId: undefined,
              textEdit: { range: toEditorRange(edit.range), text: edit.newText },
            });
          }
          return true;
        },
        documentText: actions.tabs.documentText,
        setDocumentValue: actions.tabs.setDocumentValue,
      });
      // Monaco applies the shown document's edits itself, as one step the person can undo.
      return { edits: applied ? inEditor : [] };
    },
  });

  languages.registerDocumentFormattingEditProvider(language, {
    async provideDocumentFormattingEdits(model, options, token) {
      const answer = await ask<unknown>(
        model,
        "textDocument/formatting",
        (uri) => ({
          textDocument: { uri },
          options: { tabSize: options.tabSize, insertSpaces: options.insertSpaces },
        }),
        token,
      );
      return editorEditsOf(answer);
    },
  });

  languages.registerDocumentRangeFormattingEditProvider(language, {
    async provideDocumentRangeFormattingEdits(model, range, options, token) {
      const answer = await ask<unknown>(
        model,
        "textDocument/rangeFormatting",
        (uri) => ({
          textDocument: { uri },
          range: toLspRange(range),
          options: { tabSize: options.tabSize, insertSpaces: options.insertSpaces },
        }),
        token,
      );
      return editorEditsOf(answer);
    },
  });

  languages.registerDocumentSymbolProvider(language, {
    async provideDocumentSymbols(model, token) {
      const answer = await ask<unknown>(
        model,
        "textDocument/documentSymbol",
        (uri) => ({ textDocument: { uri } }),
        token,
      );
      return answer === null ? null : documentSymbolsOf(answer).map(monacoSymbol);
    },
  });
}

/** Go to definition in another file opens it (or its tab) at the line. */
function registerOpener(): void {
  monaco.editor.registerEditorOpener({
    openCodeEditor(source, resource, selectionOrPosition) {
      if (resource.scheme !== "file") return false;
      if (source.getModel()?.uri.toString() === resource.toString()) return false;
      const line =
        selectionOrPosition === undefined
          ? undefined
          : "startLineNumber" in selectionOrPosition
            ? selectionOrPosition.startLineNumber
            : selectionOrPosition.lineNumber;
      void actions.tabs.openPath(resource.path, line);
      return true;
    },
  });
}

function transport(overrides: Record<string, string[]>): LspTransport {
  return {
    async start(args, handlers) {
      const subscription = await hostStreams.openRecord(
        "lsp_start",
        { event: handlers.event, end: handlers.end },
        { ...args, overrides },
      );
      return { id: subscription.id, root: subscription.reply.root, end: subscription.end };
    },
    send: (stream, message) => hostBackend.invoke("lsp_send", { stream, message }),
  };
}

const registered = new Set<string>();

/** Asks for the servers (with the preference's commands) and starts serving the documents. */
async function connect(): Promise<void> {
  const overrides = store.getState().languageServers;
  const off = store.getState().languageServersOff;
  let servers: LspServerInfo[];
  try {
    servers = (await hostBackend.invoke("lsp_servers", { overrides })).servers;
  } catch {
    return; // outside the program's window there are no servers
  }
  const now = store.getState();
  if (now.languageServers !== overrides || now.languageServersOff !== off) return; // changed meanwhile
  manager?.endAll();
  actions.languageServers.setServers(servers);
  // A server turned off is known (the status bar names nothing for its files) but never started.
  const enabled = servers.filter((server) => !off.includes(server.id));
  manager = new LspManager(transport(overrides), enabled, {
    diagnostics: showDiagnostics,
    status: (id, phase, message) => {
      actions.languageServers.setServerStatus(id, phase, message);
      if (phase === "running") scheduleOutline();
    },
  });
  for (const language of new Set(servers.flatMap((server) => server.languages))) {
    if (registered.has(language)) continue;
    registered.add(language);
    if (!monaco.languages.getLanguages().some((entry) => entry.id === language)) {
      monaco.languages.register({ id: language });
    }
    registerProviders(language);
  }
  syncDocuments(store.getState(), null);
}

async function load(): Promise<void> {
  registerOpener();
  monaco.editor.onDidCreateModel(attachModel);
  for (const model of monaco.editor.getModels()) attachModel(model);
  store.subscribe((next, previous) => {
    if (
      next.languageServers !== previous.languageServers ||
      next.languageServersOff !== previous.languageServersOff ||
      next.remote?.uri !== previous.remote?.uri ||
      (next.remote?.reconnections ?? 0) !== (previous.remote?.reconnections ?? 0)
    ) {
      // Other commands for the servers, one turned on or off, or another machine (or the
      // connection to it made again): the servers are asked for and their sessions start again.
      void connect();
      return;
    }
    if (next.lspRestart !== previous.lspRestart && next.lspRestart !== null) {
      manager?.restart(next.lspRestart.id);
    }
    if (next.tabs !== previous.tabs || next.root !== previous.root) syncDocuments(next, previous);
    if (
      next.activeTabId !== previous.activeTabId ||
      next.sidebarView !== previous.sidebarView ||
      next.sidebar !== previous.sidebar
    ) {
      scheduleOutline();
    }
  });
  await connect();
}

/** Starts the language servers' part of the editor, once. */
export function startLanguageServers(): void {
  if (started) return;
  started = true;
  void load();
}
