import { Code, Command, Settings, UserRound } from "lucide-react";
import { actions, useText, useWorkbench } from "../../app/store";
import { commands } from "../../app/commands";
import { LOCALES, type Locale } from "../../i18n/locale";
import { activeDocument } from "../../state/tabs";

const LANGUAGE_NAMES: Record<Locale, string> = {
  ru: "Русский",
  uk: "Українська",
  en: "English",
};

function FileMenu() {
  const text = useText();
  const activeId = useWorkbench((s) => activeDocument(s)?.id);
  const hasDocument = activeId !== undefined;
  const item = (label: string, hint: string, run: () => void, disabled = false) => (
    <button type="button" role="menuitem" className="menu-item" disabled={disabled} onClick={run}>
      <span>{label}</span>
      {hint !== "" && <span className="menu-hint">{hint}</span>}
    </button>
  );
  return (
    <div className="menu-popup" role="menu" aria-label={text("workbench.file")}>
      {item(text("workbench.newFile"), "Ctrl+N", commands.newFile.run)}
      {item(text("workbench.open"), "Ctrl+O", commands.open.run)}
      {item(text("workbench.openFolder"), "", commands.openFolder.run)}
      <div className="menu-separator" role="separator" />
      {item(text("workbench.save"), "Ctrl+S", commands.save.run, !hasDocument)}
      {item(
        text("workbench.saveAs"),
        "",
        () => {
          if (activeId !== undefined) void actions.tabs.saveDocument(activeId, true);
        },
        !hasDocument,
      )}
    </div>
  );
}

/** The language switch and its menu; the activity bar's language button opens the same menu. */
function LanguageMenu() {
  const locale = useWorkbench((s) => s.locale);
  return (
    <div className="menu-popup menu-popup-right" role="menu">
      {LOCALES.map((code) => (
        <button
          key={code}
          type="button"
          role="menuitemradio"
          aria-checked={code === locale}
          className={`menu-item${code === locale ? " current" : ""}`}
          onClick={() => actions.frame.chooseLocale(code)}
        >
          <span>{LANGUAGE_NAMES[code]}</span>
          {code === locale && <span className="menu-hint">✓</span>}
        </button>
      ))}
    </div>
  );
}

export function TopBar() {
  const text = useText();
  const openMenu = useWorkbench((s) => s.openMenu);
  const wordWrap = useWorkbench((s) => s.wordWrap);
  const locale = useWorkbench((s) => s.locale);
  return (
    <header className="top-bar">
      <div className="brand">
        <span className="brand-icon" aria-hidden>
          <Code size={16} />
        </span>
        <span className="brand-name">
          Veltrane <span className="brand-light">Studio</span>
        </span>
      </div>
      <nav className="top-menus" aria-label="Menu">
        <div className="menu-group">
          <button
            type="button"
            className={`top-button${openMenu === "file" ? " open" : ""}`}
            aria-haspopup="menu"
            aria-expanded={openMenu === "file"}
            onClick={() => actions.frame.toggleMenu("file")}
          >
            {text("workbench.file")}
          </button>
          {openMenu === "file" && <FileMenu />}
        </div>
        <button type="button" className="top-button" onClick={commands.toggleWrap.run}>
          {text("workbench.edit")}
          {wordWrap ? " ✓" : ""}
        </button>
        <button type="button" className="top-button" onClick={actions.frame.toggleSidebar}>
          {text("workbench.view")}
        </button>
        <button
          type="button"
          className="top-button"
          onClick={() => actions.frame.togglePanel("terminalOpen")}
        >
          {text("workbench.terminal")}
        </button>
        <button
          type="button"
          className="top-button"
          onClick={() => {
            actions.frame.closeMenu();
            commands.commandPalette.run();
          }}
        >
          <Command size={14} aria-hidden />
          <span className="top-button-label">{text("workbench.commandPalette")}</span>
        </button>
        <button type="button" className="top-button" onClick={() => actions.frame.openSettings()}>
          <Settings size={14} aria-hidden />
          <span className="top-button-label">{text("frame.settingsButton")}</span>
        </button>
      </nav>
      <div className="top-right">
        <button
          type="button"
          className="top-button account-button"
          title="Аккаунт и синхронизация"
          onClick={() => actions.frame.openSettings("account")}
        >
          <UserRound size={14} aria-hidden />
          <span className="top-button-label">Аккаунт</span>
        </button>
        <span className="version-tag">v1.0.0</span>
        <div className="menu-group">
          <button
            type="button"
            className={`top-button language-switch${openMenu === "lang" ? " open" : ""}`}
            title={text("workbench.language")}
            aria-label={`${text("workbench.language")}: ${locale.toUpperCase()}`}
            aria-haspopup="menu"
            aria-expanded={openMenu === "lang"}
            onClick={() => actions.frame.toggleMenu("lang")}
          >
            {locale.toUpperCase()}
          </button>
          {openMenu === "lang" && <LanguageMenu />}
        </div>
        <button
          type="button"
          className="top-icon-button"
          title={text("workbench.devTools")}
          aria-label={text("workbench.devTools")}
          onClick={() => actions.frame.togglePanel("settingsOpen")}
        >
          <Settings size={16} aria-hidden />
        </button>
      </div>
    </header>
  );
}
