import type { Locale } from "./locale";

// The home tab's own table; for now only the label of the home tab in the tab strip.
export const homeTexts: Record<Locale, { tab: string }> = {
  ru: { tab: "Главная" },
  uk: { tab: "Головна" },
  en: { tab: "Home" },
};
