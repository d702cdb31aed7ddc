import "./settings.css";
import {
  Blocks,
  Bot,
  Code2,
  Info,
  Palette,
  RotateCcw,
  Search,
  SlidersHorizontal,
  Sparkles,
  SquareTerminal,
  UserRound,
  LayoutPanelLeft,
  Server,
  X,
  type LucideIcon,
} from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { actions, useText, useWorkbench } from "../../app/store";
import { useTypedKeys } from "../../app/typeAhead";
import { localStore } from "../../services/storage";
import { applyEffects, EFFECT_DEFAULTS, loadEffects } from "../../state/effectRecord";
import type { Effects } from "../../state/effects";
import type { SettingsPageId } from "../../state/settings";
import { matchingPages, SETTINGS_PAGES, shownPage } from "../../state/settingsPages";
import { EFFECTS_KEY } from "../../state/storage";
import {
  AboutPage,
  AppearancePage,
  AssistantPage,
  EditorPage,
  EffectsPage,
  PluginsPage,
  TerminalPage,
  WorkspacePage,
} from "./pages";
import { LanguageServersPage } from "./LanguageServersPage";

const settings = actions.settings;

const PAGE_ICONS: Record<SettingsPageId, LucideIcon> = {
  appearance: Palette,
  effects: Sparkles,
  editor: Code2,
  workspace: LayoutPanelLeft,
  terminal: SquareTerminal,
  languageServers: Server,
  plugins: Blocks,
  ai: Bot,
  account: UserRound,
  about: Info,
};

const FOCUSABLE =
  'button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), a[href], [tabindex]:not([tabindex="-1"])';

/**
 * The settings dialog: a modal window with the page list on the left and the shown page on the
 * right. Every control takes effect at once. Escape inside closes it; the focus then goes back
 * to where it was before the dialog opened.
 */
export function SettingsDialog({ accountPage }: { accountPage: ReactNode }) {
  const text = useText();
  const requested = useWorkbench((s) => s.settingsTab);
  const frost = useWorkbench((s) => s.theme === "frost");
  const [query, setQuery] = useState("");
  const [effects, setEffects] = useState<Effects>(() => loadEffects(localStore.get(EFFECTS_KEY)));
  const dialog = useRef<HTMLDivElement>(null);
  const search = useRef<HTMLInputElement>(null);
  useTypedKeys("settings", search, { set: setQuery });

  useEffect(() => {
    const before = document.activeElement;
    search.current?.focus();
    return () => {
      if (before instanceof HTMLElement && before.isConnected) before.focus();
    };
  }, []);

  const matches = matchingPages(query, (page) => text(`settings.page_${page}`));
  const page = shownPage(requested, matches);

  const changeEffects = (change: Partial<Effects>) => {
    const next = { ...effects, ...change };
    setEffects(next);
    applyEffects(next, document.documentElement, localStore);
  };
  const resetEffects = () => {
    setEffects({ ...EFFECT_DEFAULTS });
    applyEffects({ ...EFFECT_DEFAULTS }, document.documentElement, localStore);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      settings.closeSettings();
      return;
    }
    if (event.key !== "Tab" || dialog.current === null) return;
    // The focus stays inside the dialog while it is open.
    const items = [...dialog.current.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
      (element) => element.offsetParent !== null,
    );
    if (items.length === 0) return;
    const first = items[0];
    const last = items[items.length - 1];
    if (event.shiftKey && document.activeElement === first) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && document.activeElement === last) {
      event.preventDefault();
      first.focus();
    }
  };

  const content: Record<SettingsPageId, () => ReactNode> = {
    appearance: () => <AppearancePage />,
    effects: () => <EffectsPage effects={effects} change={changeEffects} reset={resetEffects} />,
    editor: () => <EditorPage />,
    workspace: () => <WorkspacePage />,
    terminal: () => <TerminalPage />,
    languageServers: () => <LanguageServersPage />,
    plugins: () => <PluginsPage />,
    ai: () => <AssistantPage />,
    account: () => accountPage,
    about: () => <AboutPage icon={<SlidersHorizontal size={22} />} />,
  };

  return (
    <div
      className={`settings-backdrop${frost ? " frost" : ""}`}
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) settings.closeSettings();
      }}
    >
      <div
        ref={dialog}
        className="settings-dialog"
        role="dialog"
        aria-modal="true"
        aria-label="Настройки Veltrane Studio"
        onKeyDown={onKeyDown}
      >
        <header className="settings-header">
          <span className="settings-brand">
            <SlidersHorizontal size={18} aria-hidden />
          </span>
          <div className="settings-header-text">
            <h1 className="settings-title">{text("settings.title")}</h1>
            <span className="settings-subtitle">Veltrane Studio / Preferences</span>
          </div>
          <span className="settings-version">50.3</span>
          <button
            type="button"
            className="settings-icon-button"
            title="Закрыть (Esc)"
            aria-label="Закрыть (Esc)"
            onClick={settings.closeSettings}
          >
            <X size={16} aria-hidden />
          </button>
        </header>
        <div className="settings-body">
          <nav className="settings-nav">
            <label className="settings-search">
              <Search size={14} aria-hidden />
              <input
                ref={search}
                type="search"
                aria-label="Поиск настроек"
                placeholder={text("settings.searchPlaceholder")}
                value={query}
                onChange={(event) => setQuery(event.target.value)}
              />
            </label>
            <div className="settings-caption">{text("settings.caption")}</div>
            <ul className="settings-pages">
              {matches.map((id) => {
                const Icon = PAGE_ICONS[id];
                return (
                  <li key={id}>
                    <button
                      type="button"
                      className={`settings-page-item${id === page ? " current" : ""}`}
                      aria-current={id === page ? "page" : undefined}
                      data-page-id={id}
                      onClick={() => {
                        settings.setSettingsTab(id);
                        setQuery("");
                      }}
                    >
                      <Icon size={16} aria-hidden />
                      <span className="settings-page-text">
                        <span className="settings-page-label">{text(`settings.page_${id}`)}</span>
                        <span className="settings-page-description">
                          {SETTINGS_PAGES[id].description}
                        </span>
                      </span>
                    </button>
                  </li>
                );
              })}
            </ul>
            {matches.length === 0 && <p className="settings-nothing">Ничего не найдено</p>}
            <p className="settings-nav-foot">Локальные настройки сохраняются автоматически</p>
          </nav>
          <section
            className="settings-content"
            aria-label={page === null ? undefined : text(`settings.page_${page}`)}
          >
            {page !== null && (
              <>
                <div className="settings-page-head">
                  <div>
                    <h2 className="settings-page-title">{text(`settings.page_${page}`)}</h2>
                    <p className="settings-page-subtitle">{SETTINGS_PAGES[page].description}</p>
                  </div>
                  {(page === "appearance" || page === "editor") && (
                    <button
                      type="button"
                      className="settings-button"
                      onClick={settings.resetPreferences}
                    >
                      <RotateCcw size={14} aria-hidden />
                      {" Сбросить"}
                    </button>
                  )}
                </div>
                <div className="settings-page" data-page={page}>
                  {content[page]()}
                </div>
              </>
            )}
          </section>
        </div>
        <footer className="settings-footer">
          <span className="settings-saved">
            <i className="settings-dot" aria-hidden />
            {" Настройки сохраняются автоматически"}
          </span>
          <button
            type="button"
            className="settings-button primary"
            onClick={settings.closeSettings}
          >
            {text("settings.close")}
          </button>
        </footer>
      </div>
    </div>
  );
}
