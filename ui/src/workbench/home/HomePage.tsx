import "./home.css";
import type { ReactNode } from "react";
import {
  ArrowRight,
  Clock,
  CodeXml,
  Command,
  FilePlus,
  Folder,
  FolderOpen,
  GitBranch,
  Puzzle,
  Server,
  Settings,
  Sparkles,
  SquareTerminal,
} from "lucide-react";
import { actions, store, useText, useWorkbench } from "../../app/store";
import { isRemoteUri, recentLabel } from "../../state/remote";
import { homeRecentFolders } from "../../state/home";
import { homePageActions } from "../../state/homePage";
import type { TextKey } from "../../i18n/texts";

const home = homePageActions(store, actions);

/** The tilted code window beside the hero; decoration only. */
function CodeWindow() {
  return (
    <div className="home-art" aria-hidden="true">
      <div className="home-code">
        <div className="home-code-dots">
          <span className="home-dot-red" />
          <span className="home-dot-amber" />
          <span className="home-dot-green" />
        </div>
        <pre className="home-code-lines">
          <span className="home-tok-key">const</span> studio ={" "}
          <span className="home-tok-str">&apos;Veltrane&apos;</span>;{"\n"}
          <span className="home-tok-key">function</span> <span className="home-tok-fn">build</span>
          () {"{"}
          {"\n"}
          {"  "}
          <span className="home-tok-key">return</span>{" "}
          <span className="home-tok-str">&apos;something great&apos;</span>;{"\n"}
          {"}"}
        </pre>
      </div>
      <div className="home-badge">
        <CodeXml size={26} />
      </div>
    </div>
  );
}

interface CardProps {
  tone: "blue" | "purple" | "green" | "pink";
  icon: ReactNode;
  title: TextKey;
  description: TextKey;
  onClick(): void;
}

function Card({ tone, icon, title, description, onClick }: CardProps) {
  const text = useText();
  return (
    <button type="button" className="home-card" onClick={onClick}>
      <span className={`home-tile home-tile-${tone}`} aria-hidden="true">
        {icon}
      </span>
      <span className="home-card-text">
        <span className="home-card-title">{text(title)}</span>
        <span className="home-card-desc">{text(description)}</span>
      </span>
      <ArrowRight className="home-arrow" size={16} aria-hidden />
    </button>
  );
}

function RecentProjects() {
  const text = useText();
  const recent = useWorkbench((s) => s.recentFolders);
  const shown = homeRecentFolders(recent);
  return (
    <section className="home-panel" aria-labelledby="home-recent-heading">
      <h3 className="home-panel-heading" id="home-recent-heading">
        <Clock size={15} aria-hidden />
        {text("home.recent")}
      </h3>
      {shown.length === 0 ? (
        <p className="home-empty">{text("home.emptyRecent")}</p>
      ) : (
        <ul className="home-rows">
          {shown.map((folder) => (
            <li key={folder}>
              <button
                type="button"
                className="home-row"
                title={folder}
                onClick={() => home.openRecent(folder)}
              >
                {isRemoteUri(folder) ? (
                  <Server size={15} aria-hidden />
                ) : (
                  <Folder size={15} aria-hidden />
                )}
                <span className="home-row-text home-path">{recentLabel(folder)}</span>
                <ArrowRight className="home-arrow" size={14} aria-hidden />
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

function QuickActions() {
  const text = useText();
  const rows: { icon: ReactNode; label: TextKey; run(): void }[] = [
    { icon: <Settings size={15} />, label: "home.appearance", run: home.openAppearance },
    { icon: <SquareTerminal size={15} />, label: "home.terminal", run: home.openTerminal },
    { icon: <Command size={15} />, label: "home.palette", run: home.openPalette },
    { icon: <Server size={15} />, label: "remote.open", run: home.openRemote },
  ];
  return (
    <section className="home-panel" aria-labelledby="home-actions-heading">
      <h3 className="home-panel-heading" id="home-actions-heading">
        <Sparkles size={15} aria-hidden />
        {text("home.actions")}
      </h3>
      <ul className="home-rows">
        {rows.map((row) => (
          <li key={row.label}>
            <button type="button" className="home-row" onClick={row.run}>
              <span className="home-row-icon" aria-hidden="true">
                {row.icon}
              </span>
              <span className="home-row-text">{text(row.label)}</span>
              <ArrowRight className="home-arrow" size={14} aria-hidden />
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}

/** The home tab: the welcome page. */
export function HomePage() {
  const text = useText();
  return (
    <div className="home-page">
      <div className="home-content">
        <div className="home-topline">
          <span className="home-brand-line">
            <span className="home-live-dot" aria-hidden="true" />
            VELTRANE STUDIO / HOME
          </span>
          <span className="home-release">1.0 · Release</span>
        </div>

        <section className="home-hero">
          <div className="home-hero-text">
            <p className="home-eyebrow">
              <Sparkles size={14} aria-hidden />
              {text("home.eyebrow")}
            </p>
            <h1 className="home-headline">
              {text("home.headline")}
              <br />
              <span className="home-accent">{text("home.tagline")}</span>
            </h1>
            <p className="home-intro">{text("home.intro")}</p>
            <div className="home-buttons">
              <button
                type="button"
                className="home-button home-button-primary"
                onClick={home.newFile}
              >
                <FilePlus size={16} aria-hidden />
                {text("home.newFile")}
              </button>
              <button type="button" className="home-button" onClick={home.openProject}>
                <FolderOpen size={16} aria-hidden />
                {text("home.openProject")}
              </button>
              <button type="button" className="home-button" onClick={home.openAssistant}>
                <Sparkles size={16} aria-hidden />
                VeltraneAI
              </button>
            </div>
          </div>
          <CodeWindow />
        </section>

        <div className="home-section-head">
          <div>
            <p className="home-overline">{text("home.quickAccess")}</p>
            <h2 className="home-section-title">{text("home.continue")}</h2>
          </div>
          <span className="home-tools">{text("home.tools")}</span>
        </div>

        <div className="home-cards">
          <Card
            tone="blue"
            icon={<FolderOpen size={20} />}
            title="home.folder"
            description="home.folderDesc"
            onClick={home.openFolder}
          />
          <Card
            tone="purple"
            icon={<GitBranch size={20} />}
            title="home.git"
            description="home.gitDesc"
            onClick={home.showGit}
          />
          <Card
            tone="green"
            icon={<Puzzle size={20} />}
            title="home.extensions"
            description="home.extensionsDesc"
            onClick={home.showPlugins}
          />
          <Card
            tone="pink"
            icon={<Sparkles size={20} />}
            title="home.assistant"
            description="home.assistantDesc"
            onClick={home.openAssistant}
          />
        </div>

        <div className="home-panels">
          <RecentProjects />
          <QuickActions />
        </div>

        <footer className="home-footer">
          <span className="home-footer-left">
            <span className="home-live-dot" aria-hidden="true" />
            Veltrane Studio · {text("home.ready")}
          </span>
          <span className="home-footer-right">
            Ctrl+N · {text("home.newFile")} / Ctrl+P · {text("workbench.quickOpen")}
          </span>
        </footer>
      </div>
    </div>
  );
}
