import "./home.css";
import { FilePlus, FolderOpen } from "lucide-react";
import { actions, useText } from "../../app/store";

/** The home tab: a plain start screen until the full welcome page arrives. */
export function HomePage() {
  const text = useText();
  return (
    <section className="home-page">
      <h1 className="home-title">Veltrane Studio</h1>
      <p className="home-hint">{text("workbench.byteLimit")}</p>
      <div className="home-actions">
        <button type="button" className="home-action" onClick={actions.tabs.newDocument}>
          <FilePlus size={16} aria-hidden />
          {text("workbench.newFile")}
        </button>
        <button
          type="button"
          className="home-action"
          onClick={() => void actions.tabs.openFileDialog()}
        >
          <FolderOpen size={16} aria-hidden />
          {text("workbench.open")}
        </button>
      </div>
    </section>
  );
}
