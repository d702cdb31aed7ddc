// Conversions between the language server protocol and the editor. Positions in the protocol are
// 0-based lines and 0-based UTF-16 offsets in the line; the editor counts lines and columns from 1
// in UTF-16 code units too, so a column is the offset plus one.

export type { LspPosition, LspRange, LspTextEdit } from "./textEdits";
import type { LspPosition, LspRange } from "./textEdits";
export interface LspLocation {
  uri: string;
  range: LspRange;
}

/** A range as the editor gives and takes it (1-based). */
export interface EditorRange {
  startLineNumber: number;
  startColumn: number;
  endLineNumber: number;
  endColumn: number;
}
export interface EditorPosition {
  lineNumber: number;
  column: number;
}

export function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function isPosition(value: unknown): value is LspPosition {
  return isObject(value) && typeof value.line === "number" && typeof value.character === "number";
}

export function isRange(value: unknown): value is LspRange {
  return isObject(value) && isPosition(value.start) && isPosition(value.end);
}

export function toLspPosition(position: EditorPosition): LspPosition {
  return { line: position.lineNumber - 1, character: position.column - 1 };
}

export function toLspRange(range: EditorRange): LspRange {
  return {
    start: { line: range.startLineNumber - 1, character: range.startColumn - 1 },
    end: { line: range.endLineNumber - 1, character: range.endColumn - 1 },
  };
}

export function toEditorRange(range: LspRange): EditorRange {
  return {
    startLineNumber: range.start.line + 1,
    startColumn: range.start.character + 1,
    endLineNumber: range.end.line + 1,
    endColumn: range.end.character + 1,
  };
}

// ---- Files and URIs -------------------------------------------------------------------------

/** A file's URI: `file://` and the path with every byte outside the safe set percent-encoded. */
export function pathToUri(path: string): string {
  const encoded = [...new TextEncoder().encode(path)]
    .map((byte) => {
      const char = String.fromCharCode(byte);
      return /[A-Za-z0-9\-._~/!$&'()*+,;=@]/.test(char) && byte < 0x80
        ? char
        : `%${byte.toString(16).toUpperCase().padStart(2, "0")}`;
    })
    .join("");
  return `file://${encoded}`;
}

/** The path of a `file:` URI, or null for another scheme. */
export function uriToPath(uri: string): string | null {
  const match = /^file:\/\/[^/]*(\/.*)$/i.exec(uri);
  if (match === null) return null;
  try {
    return decodeURIComponent(match[1]);
  } catch {
    return null;
  }
}

// ---- Diagnostics --------------------------------------------------------------------------------

/** The editor's marker severities. */
export const MarkerSeverity = { Hint: 1, Info: 2, Warning: 4, Error: 8 } as const;

export interface EditorMarkerData extends EditorRange {
  severity: number;
  message: string;
  source?: string;
  code?: string;
}

/** LSP DiagnosticSeverity (1 error … 4 hint) → the editor's; absent counts as an error. */
export function markerSeverity(severity: unknown): number {
  switch (severity) {
    case 2:
      return MarkerSeverity.Warning;
    case 3:
      return MarkerSeverity.Info;
    case 4:
      return MarkerSeverity.Hint;
    default:
      return MarkerSeverity.Error;
  }
}

/** A publishDiagnostics list as markers; malformed entries are left out. */
export function markersOf(diagnostics: unknown): EditorMarkerData[] {
  if (!Array.isArray(diagnostics)) return [];
  const markers: EditorMarkerData[] = [];
  for (const diagnostic of diagnostics) {
    if (!isObject(diagnostic) || !isRange(diagnostic.range)) continue;
    if (typeof diagnostic.message !== "string") continue;
    const code = diagnostic.code;
    markers.push({
      ...toEditorRange(diagnostic.range),
      severity: markerSeverity(diagnostic.severity),
      message: diagnostic.message,
      ...(typeof diagnostic.source === "string" ? { source: diagnostic.source } : {}),
      ...(typeof code === "string" || typeof code === "number" ? { code: String(code) } : {}),
    });
  }
  return markers;
}

// ---- Markdown ----------------------------------------------------------------------------------

/** Escapes what markdown would take as formatting in a plain text. */
export function escapeMarkdown(text: string): string {
  return text.replace(/[\\`*_{}[\]()#+\-.!|<>]/g, "\\$&");
}

/**
 * Hover contents, documentation and the like as markdown strings: MarkupContent (plaintext is
 * escaped), a MarkedString (a language's code becomes a fenced block) or a list of them.
 */
export function markdownOf(contents: unknown): string[] {
  if (contents === null || contents === undefined) return [];
  if (Array.isArray(contents)) return contents.flatMap(markdownOf);
  if (typeof contents === "string") return contents === "" ? [] : [contents];
  if (!isObject(contents) || typeof contents.value !== "string" || contents.value === "") return [];
  if (contents.kind === "plaintext") return [escapeMarkdown(contents.value)];
  if (contents.kind === "markdown") return [contents.value];
  if (typeof contents.language === "string") {
    return ["```" + contents.language + "\n" + contents.value + "\n```"];
  }
  return [contents.value];
}

export interface EditorHover {
  contents: string[];
  range?: EditorRange;
}

export function hoverOf(hover: unknown): EditorHover | null {
  if (!isObject(hover)) return null;
  const contents = markdownOf(hover.contents);
  if (contents.length === 0) return null;
  return { contents, ...(isRange(hover.range) ? { range: toEditorRange(hover.range) } : {}) };
}

// ---- Completion -------------------------------------------------------------------------------

/** LSP CompletionItemKind (1-based) → the name of the editor's kind. */
const COMPLETION_KINDS = [
  "Text",
  "Method",
  "Function",
  "Constructor",
  "Field",
  "Variable",
  "Class",
  "Interface",
  "Module",
  "Property",
  "Unit",
  "Value",
  "Enum",
  "Keyword",
  "Snippet",
  "Color",
  "File",
  "Reference",
  "Folder",
  "EnumMember",
  "Constant",
  "Struct",
  "Event",
  "Operator",
  "TypeParameter",
] as const;
export type CompletionKindName = (typeof COMPLETION_KINDS)[number];

export function completionKindName(kind: unknown): CompletionKindName {
  return typeof kind === "number" && kind >= 1 && kind <= COMPLETION_KINDS.length
    ? COMPLETION_KINDS[kind - 1]
    : "Property";
}

export interface EditorCompletion {
  label: string;
  /** Shown after the label: the signature or type. */
  detail?: string;
  documentation?: string;
  kind: CompletionKindName;
  insertText: string;
  /** The insert text is a snippet ($1, ${2:name}). */
  snippet: boolean;
  /** What the item replaces; null: the word at the cursor. */
  range: EditorRange | { insert: EditorRange; replace: EditorRange } | null;
  filterText?: string;
  sortText?: string;
  preselect?: boolean;
  commitCharacters?: string[];
  additionalTextEdits: { range: EditorRange; text: string }[];
  deprecated: boolean;
}

export function editsOf(edits: unknown): { range: EditorRange; text: string }[] {
  if (!Array.isArray(edits)) return [];
  return edits.flatMap((edit) =>
    isObject(edit) && isRange(edit.range) && typeof edit.newText === "string"
      ? [{ range: toEditorRange(edit.range), text: edit.newText }]
      : [],
  );
}

/** A completion answer (a list or a CompletionList) as the editor's items. */
export function completionsOf(answer: unknown): { items: EditorCompletion[]; incomplete: boolean } {
  const list = Array.isArray(answer) ? answer : isObject(answer) ? answer.items : null;
  const incomplete = isObject(answer) && answer.isIncomplete === true;
  if (!Array.isArray(list)) return { items: [], incomplete };
  const items: EditorCompletion[] = [];
  for (const item of list) {
    if (!isObject(item) || typeof item.label !== "string") continue;
    const edit = isObject(item.textEdit) ? item.textEdit : null;
    let range: EditorCompletion["range"] = null;
    if (edit !== null && isRange(edit.range)) range = toEditorRange(edit.range);
    else if (edit !== null && isRange(edit.insert) && isRange(edit.replace))
      range = { insert: toEditorRange(edit.insert), replace: toEditorRange(edit.replace) };
    const insertText =
      edit !== null && typeof edit.newText === "string"
        ? edit.newText
        : typeof item.insertText === "string"
          ? item.insertText
          : item.label;
    const documentation = markdownOf(item.documentation).join("\n\n");
    const labelDetail = isObject(item.labelDetails) ? item.labelDetails.detail : undefined;
    const detail =
      typeof item.detail === "string"
        ? item.detail
        : typeof labelDetail === "string"
          ? labelDetail
          : undefined;
    items.push({
      label: item.label,
      ...(detail !== undefined ? { detail } : {}),
      ...(documentation !== "" ? { documentation } : {}),
      kind: completionKindName(item.kind),
      insertText,
      snippet: item.insertTextFormat === 2,
      range,
      ...(typeof item.filterText === "string" ? { filterText: item.filterText } : {}),
      ...(typeof item.sortText === "string" ? { sortText: item.sortText } : {}),
      ...(item.preselect === true ? { preselect: true } : {}),
      ...(Array.isArray(item.commitCharacters)
        ? { commitCharacters: item.commitCharacters.filter((c) => typeof c === "string") }
        : {}),
      additionalTextEdits: editsOf(item.additionalTextEdits),
      deprecated: item.deprecated === true || (Array.isArray(item.tags) && item.tags.includes(1)),
    });
  }
  return { items, incomplete };
}

// ---- Signature help ----------------------------------------------------------------------------

export interface EditorSignatureHelp {
  signatures: {
    label: string;
    documentation?: { value: string };
    parameters: { label: string | [number, number]; documentation?: { value: string } }[];
    activeParameter?: number;
  }[];
  activeSignature: number;
  activeParameter: number;
}

function documentationOf(value: unknown): { documentation?: { value: string } } {
  const text = markdownOf(value).join("\n\n");
  return text === "" ? {} : { documentation: { value: text } };
}

export function signatureHelpOf(answer: unknown): EditorSignatureHelp | null {
  if (!isObject(answer) || !Array.isArray(answer.signatures)) return null;
  const signatures: EditorSignatureHelp["signatures"] = [];
  for (const signature of answer.signatures) {
    if (!isObject(signature) || typeof signature.label !== "string") continue;
    const parameters = Array.isArray(signature.parameters) ? signature.parameters : [];
    signatures.push({
      label: signature.label,
      ...documentationOf(signature.documentation),
      parameters: parameters.flatMap((parameter) => {
        if (!isObject(parameter)) return [];
        const label = parameter.label;
        const ok =
          typeof label === "string" ||
          (Array.isArray(label) &&
            label.length === 2 &&
            typeof label[0] === "number" &&
            typeof label[1] === "number");
        if (!ok) return [];
        return [
          {
            label: label as string | [number, number],
            ...documentationOf(parameter.documentation),
          },
        ];
      }),
      ...(typeof signature.activeParameter === "number"
        ? { activeParameter: signature.activeParameter }
        : {}),
    });
  }
  if (signatures.length === 0) return null;
  return {
    signatures,
    activeSignature:
      typeof answer.activeSignature === "number"
        ? Math.min(Math.max(0, answer.activeSignature), signatures.length - 1)
        : 0,
    activeParameter: typeof answer.activeParameter === "number" ? answer.activeParameter : 0,
  };
}
