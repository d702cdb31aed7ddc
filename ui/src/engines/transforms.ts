// The text transform engine: runs one catalogue tool on the whole text of a
// document and returns the new text and/or a notice, or a failure text.

import {
  copyContent,
  countTodos,
  findDuplicates,
  REMOVE_COMMENTS_NOTICE,
  sha256,
  type ClipboardWriter,
  type DigestProvider,
} from "./transformsAnalysis";
import { sentenceCase, slugify, titleCase } from "./transformsCase";
import {
  csvToJson,
  jsonKeys,
  jsonMinify,
  jsonToCsv,
  jsonValidate,
  sortJsonKeys,
} from "./transformsData";
import {
  blankToSeparator,
  compactSpaces,
  ensureNewline,
  normalizeEol,
  numberLines,
  removeBom,
  reverseLines,
  reverseText,
  sortDescending,
  spacesToTabs,
  stripQuotes,
  tabsToSpaces,
  uniqueLines,
  unindent,
  wrapQuotes,
} from "./transformsLines";
import { markdownChecklist, markdownToc } from "./transformsMarkdown";
import {
  base64Decode,
  base64Encode,
  htmlEscape,
  htmlUnescape,
  urlDecode,
  urlEncode,
} from "./transformsWeb";
import { errorText, fail, succeed, type ToolResult } from "./textConventions";
import { TRANSFORM_IDS, type TransformId } from "./toolIds";
import type { XmlCheck } from "./xmlCheck";

export type { ClipboardWriter, DigestProvider } from "./transformsAnalysis";
export type { ToolResult } from "./textConventions";

export const XML_SYNTAX_ERROR = "XML: ошибка синтаксиса";
export const BUILT_IN_EDITOR_NOTICE = "Этот плагин использует встроенный редактор";

/** What the engine needs from the page. */
export interface TransformEnv {
  readonly clipboard: ClipboardWriter;
  readonly xmlCheck: XmlCheck;
  /** SHA-256 provider; defaults to crypto.subtle, null when there is none. */
  readonly subtle?: DigestProvider | null;
}

type Transform = (
  text: string,
  tabSize: number,
  env: TransformEnv,
) => ToolResult | Promise<ToolResult>;

const text = (change: (text: string, tabSize: number) => string): Transform => {
  return (input, tabSize) => succeed(change(input, tabSize));
};

const message = (report: (text: string) => string): Transform => {
  return (input) => succeed(undefined, report(input));
};

function defaultSubtle(): DigestProvider | null {
  return (globalThis.crypto?.subtle as DigestProvider | undefined) ?? null;
}

const TRANSFORMS = {
  reverseLines: text(reverseLines),
  uniqueLines: text(uniqueLines),
  sortDescending: text(sortDescending),
  numberLines: text(numberLines),
  unindent: text(unindent),
  tabsToSpaces: text(tabsToSpaces),
  spacesToTabs: text(spacesToTabs),
  normalizeEol: text(normalizeEol),
  ensureNewline: text(ensureNewline),
  titleCase: text(titleCase),
  sentenceCase: text(sentenceCase),
  slugify: text(slugify),
  urlEncode: (input) => urlEncode(input),
  urlDecode: (input) => urlDecode(input),
  base64Encode: text(base64Encode),
  base64Decode: (input) => base64Decode(input),
  htmlEscape: text(htmlEscape),
  htmlUnescape: text(htmlUnescape),
  jsonMinify: (input) => jsonMinify(input),
  jsonValidate: (input) => jsonValidate(input),
  jsonKeys: (input) => jsonKeys(input),
  sortJsonKeys: (input, tabSize) => sortJsonKeys(input, tabSize),
  jsonToCsv: (input) => jsonToCsv(input),
  csvToJson: (input, tabSize) => csvToJson(input, tabSize),
  markdownToc: text(markdownToc),
  markdownChecklist: text(markdownChecklist),
  removeComments: () => succeed(undefined, REMOVE_COMMENTS_NOTICE),
  countTodos: message(countTodos),
  findDuplicates: message(findDuplicates),
  sha256: (input, _tabSize, env) =>
    sha256(input, env.subtle === undefined ? defaultSubtle() : env.subtle),
  copyContent: (input, _tabSize, env) => copyContent(input, env.clipboard),
  reverseText: text(reverseText),
  compactSpaces: text(compactSpaces),
  xmlValidate: (input, _tabSize, env) =>
    env.xmlCheck(input) ? succeed(undefined, "XML: синтаксис корректный") : fail(XML_SYNTAX_ERROR),
  removeBOM: text(removeBom),
  wrapQuotes: text(wrapQuotes),
  stripQuotes: text(stripQuotes),
  blankToSeparator: text(blankToSeparator),
} satisfies Record<TransformId, Transform>;

export { TRANSFORM_IDS, type TransformId };

export function isTransformId(id: string): id is TransformId {
  return Object.hasOwn(TRANSFORMS, id);
}

/**
 * Runs tool `id` on `text`. Only `copyContent` has an effect outside the
 * result (it writes to the clipboard). Never rejects: every failure comes back
 * as a result with `ok` false.
 */
export async function transformText(
  id: string,
  input: string,
  tabSize: number,
  env: TransformEnv,
): Promise<ToolResult> {
  if (!isTransformId(id)) return succeed(undefined, BUILT_IN_EDITOR_NOTICE);
  try {
    return await TRANSFORMS[id](input, tabSize, env);
  } catch (error) {
    return fail(errorText(error));
  }
}
