import { Code, Command, Settings, UserRound } from "lucide-react";
import { actions, useText, useWorkbench } from "../../app/store";
import { commands } from "../../app/commands";
import { lazyNamed, Slot } from "./slots";

// The drop-down menus load when first opened.
const FileMenu = lazyNamed(() => import("./TopMenus"), "FileMenu");
const LanguageMenu = lazyNamed(() => import("./TopMenus"), "LanguageMenu");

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
          <Slot>{openMenu === "file" && <FileMenu />}</Slot>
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
        <button
          type="button"
          className="top-button"
          onClick={() => {
            actions.frame.closeMenu();
            actions.settings.openSettings();
          }}
        >
          <Settings size={14} aria-hidden />
          <span className="top-button-label">{text("frame.settingsButton")}</span>
        </button>
      </nav>
      <div className="top-right">
        <button
          type="button"
          className="top-button account-button"
          title="Аккаунт и синхронизация"
          onClick={() => {
            actions.frame.closeMenu();
            actions.settings.openSettings("account");
          }}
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
          <Slot>{openMenu === "lang" && <LanguageMenu />}</Slot>
        </div>
        <button
          type="button"
          className="top-icon-button"
          title={text("workbench.devTools")}
          aria-label={text("workbench.devTools")}
          onClick={actions.settings.toggleSettings}
        >
          <Settings size={16} aria-hidden />
        </button>
      </div>
    </header>
  );
}
