import { actions, useText, useWorkbench } from "../../app/store";
import { commands } from "../../app/commands";
import { LOCALES, type Locale } from "../../i18n/locale";
import { activeDocument } from "../../state/tabs";

// The top bar's File and language menus.

const LANGUAGE_NAMES: Record<Locale, string> = {
  ru: "Русский",
  uk: "Українська",
  en: "English",
};

export function FileMenu() {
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
export function LanguageMenu() {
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
