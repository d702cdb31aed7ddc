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
  /** The settings switch that makes the panel open on a new shell, and its help. */
  shellByDefault: string;
  shellByDefaultHelp: string;
}

export const terminalTexts: Record<Locale, TerminalTexts> = {
  ru: {
    homePrompt: platformTexts.homePromptWord,
    stop: "Стоп",
    commands: "Команды",
    shell: "Терминал",
    newShell: "Новый терминал",
    shellByDefault: "Открывать интерактивный терминал",
    shellByDefaultHelp:
      "Ctrl+` открывает последнюю вкладку; если терминалов нет, запускается новый вместо строки команд.",
  },
  uk: {
    homePrompt: platformTexts.homePromptWord,
    stop: "Стоп",
    commands: "Команди",
    shell: "Термінал",
    newShell: "Новий термінал",
    shellByDefault: "Відкривати інтерактивний термінал",
    shellByDefaultHelp:
      "Ctrl+` відкриває останню вкладку; якщо терміналів немає, запускається новий замість рядка команд.",
  },
  en: {
    homePrompt: platformTexts.homePromptWord,
    stop: "Stop",
    commands: "Commands",
    shell: "Terminal",
    newShell: "New terminal",
    shellByDefault: "Open an interactive terminal",
    shellByDefaultHelp:
      "Ctrl+` opens the tab used last; with no terminal running, a new one starts instead of the command line.",
  },
};
