import type { Locale } from "./locale";
import { platformTexts } from "./platform";

// The terminal panel's own texts.
interface TerminalTexts {
  /** Stands for the folder in the prompt line while no folder is open. */
  homePrompt: string;
  /** The button that ends the running command. */
  stop: string;
  /** The tab of the command line and its transcript. */
  commands: string;
  /** An interactive shell's tab, followed by its number. */
  shell: string;
  /** The button that opens another interactive shell. */
  newShell: string;
}

export const terminalTexts: Record<Locale, TerminalTexts> = {
  ru: {
    homePrompt: platformTexts.homePromptWord,
    stop: "Стоп",
    commands: "Команды",
    shell: "Терминал",
    newShell: "Новый терминал",
  },
  uk: {
    homePrompt: platformTexts.homePromptWord,
    stop: "Стоп",
    commands: "Команди",
    shell: "Термінал",
    newShell: "Новий термінал",
  },
  en: {
    homePrompt: platformTexts.homePromptWord,
    stop: "Stop",
    commands: "Commands",
    shell: "Terminal",
    newShell: "New terminal",
  },
};
