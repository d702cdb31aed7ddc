import type { Locale } from "./locale";
import { platformTexts } from "./platform";

// The terminal panel's own texts.
interface TerminalTexts {
  /** Stands for the folder in the prompt line while no folder is open. */
  homePrompt: string;
  /** The button that ends the running command. */
  stop: string;
}

export const terminalTexts: Record<Locale, TerminalTexts> = {
  ru: { homePrompt: platformTexts.homePromptWord, stop: "Стоп" },
  uk: { homePrompt: platformTexts.homePromptWord, stop: "Стоп" },
  en: { homePrompt: platformTexts.homePromptWord, stop: "Stop" },
};
