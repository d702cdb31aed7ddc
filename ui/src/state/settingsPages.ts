import { SETTINGS_PAGE_IDS, type SettingsPageId } from "./settings";

// The settings dialog's page search, loaded with the dialog.

/** The Russian one-line description and the Russian short label that the page search also reads. */
export const SETTINGS_PAGES: Record<SettingsPageId, { description: string; searchLabel: string }> =
  {
    appearance: { description: "Темы, плотность", searchLabel: "Оформление" },
    effects: { description: "Переходы, подсветка, фон", searchLabel: "Анимации" },
    editor: { description: "Шрифт, отображение", searchLabel: "Текстовый редактор" },
    workspace: { description: "Панели, проекты", searchLabel: "Рабочая область" },
    terminal: { description: "Команды и поведение", searchLabel: "Терминал" },
    languageServers: {
      description: "Серверы, команды, перезапуск",
      searchLabel: "Языковые серверы LSP",
    },
    plugins: { description: "Встроенные инструменты", searchLabel: "Расширения" },
    ai: { description: "Локальный помощник", searchLabel: "VeltraneAI" },
    account: { description: "Вход, синхронизация", searchLabel: "Учётная запись" },
    about: { description: "Версия и горячие клавиши", searchLabel: "О программе" },
  };

/**
 * The pages whose label in the interface language, short search label and description contain
 * the trimmed, lower-cased query; in list order.
 */
export function matchingPages(
  query: string,
  label: (page: SettingsPageId) => string,
): SettingsPageId[] {
  const wanted = query.trim().toLowerCase();
  return SETTINGS_PAGE_IDS.filter((page) => {
    const { searchLabel, description } = SETTINGS_PAGES[page];
    return `${label(page)} ${searchLabel} ${description}`.toLowerCase().includes(wanted);
  });
}

/** The requested page when it matches, else the first match; null when nothing matches. */
export function shownPage(
  requested: SettingsPageId,
  matches: readonly SettingsPageId[],
): SettingsPageId | null {
  if (matches.includes(requested)) return requested;
  return matches[0] ?? null;
}
