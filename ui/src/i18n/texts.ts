import { changesTexts } from "./changes";
import { debugTexts } from "./debug";
import { frameTexts } from "./frame";
import { gitTexts } from "./git";
import { homeTexts } from "./home";
import { languageServersTexts } from "./languageServers";
import type { Locale } from "./locale";
import { remoteTexts } from "./remote";
import { searchTexts } from "./search";
import { settingsTexts } from "./settings";
import { tasksTexts } from "./tasks";
import { terminalTexts } from "./terminal";
import { workbenchTexts } from "./workbench";

// Every dictionary of the page by area. A text is named "<area>.<key>", e.g. "workbench.open";
// a new area adds its table here.
const DICTIONARIES = {
  workbench: workbenchTexts,
  home: homeTexts,
  frame: frameTexts,
  changes: changesTexts,
  settings: settingsTexts,
  terminal: terminalTexts,
  search: searchTexts,
  lsp: languageServersTexts,
  git: gitTexts,
  debug: debugTexts,
  tasks: tasksTexts,
  remote: remoteTexts,
};

type Dictionaries = typeof DICTIONARIES;
type Area = keyof Dictionaries;

/** The name of one text: its area, a dot and its key in that area's dictionary. */
export type TextKey = {
  [A in Area]: `${A}.${keyof Dictionaries[A][Locale] & string}`;
}[Area];

/** The one way to look a text up. */
export function t(locale: Locale, key: TextKey): string {
  const dot = key.indexOf(".");
  const table = DICTIONARIES[key.slice(0, dot) as Area][locale] as Record<string, string>;
  return table[key.slice(dot + 1)];
}

/**
 * What the state keeps where the screen shows a text: a dictionary key, translated when drawn,
 * or a plain text shown as it is (a back end's error text, a file name, a fixed label).
 */
export type Message = { key: TextKey } | { text: string };

export function messageText(locale: Locale, message: Message): string {
  return "key" in message ? t(locale, message.key) : message.text;
}
