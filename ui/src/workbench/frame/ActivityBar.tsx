import {
  Bookmark,
  Bot,
  Bug,
  Files,
  GitBranch,
  Languages,
  LayoutDashboard,
  ListTree,
  Puzzle,
  Scissors,
  Search,
  SquareTerminal,
  TriangleAlert,
  type LucideIcon,
} from "lucide-react";
import { actions, useText, useWorkbench } from "../../app/store";
import type { TextKey } from "../../i18n/texts";
import type { PanelFlag, SidebarView } from "../../state/frame";
import type { WorkbenchState } from "../../state/workbench";

interface ActivityButton {
  icon: LucideIcon;
  /** A dictionary key, or a tooltip shown the same in every language. */
  tooltip: { key: TextKey } | { text: string };
  /** A sidebar view to show, or a panel flag to toggle. */
  target: { view: SidebarView } | { panel: PanelFlag };
}

const BUTTONS: ActivityButton[] = [
  { icon: Files, tooltip: { key: "workbench.files" }, target: { view: "files" } },
  { icon: Search, tooltip: { key: "workbench.search" }, target: { view: "search" } },
  { icon: ListTree, tooltip: { key: "frame.outlineLabel" }, target: { view: "outline" } },
  {
    icon: SquareTerminal,
    tooltip: { key: "workbench.terminal" },
    target: { panel: "terminalOpen" },
  },
  { icon: TriangleAlert, tooltip: { text: "Problems" }, target: { panel: "problemsOpen" } },
  {
    icon: Bot,
    tooltip: { text: "VeltraneAI — встроенный помощник" },
    target: { panel: "aiOpen" },
  },
  { icon: Puzzle, tooltip: { text: "Plugins" }, target: { view: "plugins" } },
  { icon: GitBranch, tooltip: { text: "Git / Source Control" }, target: { view: "git" } },
  { icon: Bookmark, tooltip: { text: "Закладки" }, target: { view: "bookmarks" } },
  { icon: Scissors, tooltip: { text: "Сниппеты" }, target: { view: "snippets" } },
  { icon: LayoutDashboard, tooltip: { text: "Панель проекта" }, target: { view: "dashboard" } },
  { icon: Bug, tooltip: { key: "debug.view" }, target: { view: "debug" } },
];

function isActive(state: WorkbenchState, target: ActivityButton["target"]): boolean {
  if ("panel" in target) return state[target.panel];
  return state.sidebar && state.sidebarView === target.view;
}

function Button({ button }: { button: ActivityButton }) {
  const text = useText();
  const active = useWorkbench((s) => isActive(s, button.target));
  const label = "key" in button.tooltip ? text(button.tooltip.key) : button.tooltip.text;
  const Icon = button.icon;
  const { target } = button;
  return (
    <button
      type="button"
      className={`activity-button${active ? " active" : ""}`}
      title={label}
      aria-label={label}
      aria-pressed={active}
      onClick={() =>
        "view" in target
          ? actions.frame.showView(target.view)
          : actions.frame.togglePanel(target.panel)
      }
    >
      <Icon size={21} strokeWidth={1.8} aria-hidden />
    </button>
  );
}

export function ActivityBar() {
  const text = useText();
  return (
    <nav className="activity-bar" aria-label="Activity">
      {BUTTONS.map((button) => (
        <Button
          key={"view" in button.target ? button.target.view : button.target.panel}
          button={button}
        />
      ))}
      <button
        type="button"
        className="activity-button activity-language"
        data-menu-toggle
        title={text("workbench.language")}
        aria-label={text("workbench.language")}
        onClick={() => actions.frame.toggleMenu("lang")}
      >
        <Languages size={21} strokeWidth={1.8} aria-hidden />
      </button>
    </nav>
  );
}
