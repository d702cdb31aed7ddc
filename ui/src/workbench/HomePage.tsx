import { FilePlus, FolderOpen } from "lucide-react";
import { text } from "../i18n/workbench";
import { actions, useWorkbench } from "./app";

/** The home tab: a plain start screen until the full welcome page arrives. */
export function HomePage() {
  const locale = useWorkbench((s) => s.locale);
  return (
    <section className="home-page">
      <h1 className="home-title">Veltrane Studio</h1>
      <p className="home-hint">{text(locale, "byteLimit")}</p>
      <div className="home-actions">
        <button type="button" className="home-action" onClick={actions.newDocument}>
          <FilePlus size={16} aria-hidden />
          {text(locale, "newFile")}
        </button>
        <button type="button" className="home-action" onClick={() => void actions.openFileDialog()}>
          <FolderOpen size={16} aria-hidden />
          {text(locale, "open")}
        </button>
      </div>
    </section>
  );
}
