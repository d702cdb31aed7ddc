import {
  BarChart3,
  Bookmark,
  ChevronRight,
  Lightbulb,
  Maximize2,
  Minus,
  PenLine,
  Plus,
  Scissors,
  Sparkles,
  X,
} from "lucide-react";
import type { ReactNode } from "react";
import { commands } from "../../app/commands";
import { actions, useText, useWorkbench } from "../../app/store";
import { baseName } from "../../state/explorer";
import { documentStats } from "../../state/documentStats";
import { activeDocument } from "../../state/tabs";
import type { WorkbenchState } from "../../state/workbench";

// The bars of the editor area around the editor itself: the toolbar and path bar above it, the
// statistics and info strips below it.

function ToolButton(props: {
  label: string;
  tooltip: string;
  icon: ReactNode;
  pressed?: boolean;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      className={`tool-button${props.pressed ? " active" : ""}`}
      title={props.tooltip}
      aria-pressed={props.pressed}
      onClick={props.onClick}
    >
      {props.icon}
      <span>{props.label}</span>
    </button>
  );
}

/** Whether the active document has a bookmark on the cursor line. */
function bookmarkedHere(state: WorkbenchState): boolean {
  const doc = activeDocument(state);
  if (doc === undefined) return false;
  const file = doc.path ?? doc.name;
  const line = state.cursorPosition.line;
  return state.bookmarks.some((mark) => mark.file === file && mark.line === line);
}

export function EditorToolbar() {
  const bookmarked = useWorkbench(bookmarkedHere);
  const zen = useWorkbench((s) => s.zenMode);
  const stats = useWorkbench((s) => s.statsVisible);
  const size = 14;
  return (
    <div className="editor-toolbar" role="toolbar" aria-label="Editor">
      <ToolButton
        label="Format"
        tooltip="Форматирование"
        icon={<Sparkles size={size} aria-hidden />}
        onClick={commands.formatDocument.run}
      />
      <ToolButton
        label="Rename"
        tooltip="Переименование символа"
        icon={<PenLine size={size} aria-hidden />}
        onClick={commands.renameSymbol.run}
      />
      <ToolButton
        label="Quick Fix"
        tooltip="Быстрое исправление"
        icon={<Lightbulb size={size} aria-hidden />}
        onClick={commands.quickFix.run}
      />
      <span className="toolbar-gap" />
      <ToolButton
        label="Bookmark"
        tooltip="Поставить закладку"
        icon={<Bookmark size={size} fill={bookmarked ? "currentColor" : "none"} aria-hidden />}
        pressed={bookmarked}
        onClick={commands.toggleBookmark.run}
      />
      <ToolButton
        label="Snippet"
        tooltip="Сохранить сниппет"
        icon={<Scissors size={size} aria-hidden />}
        onClick={commands.saveSnippet.run}
      />
      <ToolButton
        label="Zen"
        tooltip="Zen Mode"
        icon={<Maximize2 size={size} aria-hidden />}
        pressed={zen}
        onClick={actions.frame.toggleZen}
      />
      <ToolButton
        label="Stats"
        tooltip="Статистика"
        icon={<BarChart3 size={size} aria-hidden />}
        pressed={stats}
        onClick={actions.frame.toggleStats}
      />
    </div>
  );
}

export function PathBar() {
  const text = useText();
  const root = useWorkbench((s) => s.root);
  const name = useWorkbench((s) => activeDocument(s)?.name);
  const fontSize = useWorkbench((s) => s.fontSize);
  return (
    <div className="path-bar">
      <span className="path-segment">
        {root === null ? text("workbench.local") : baseName(root)}
      </span>
      <ChevronRight size={13} className="path-chevron" aria-hidden />
      <span className="path-segment path-file">{name ?? text("workbench.empty")}</span>
      <span className="path-actions">
        <button
          type="button"
          className="quick-open-button"
          title={text("workbench.quickOpen")}
          onClick={commands.quickOpen.run}
        >
          Ctrl+K / Ctrl+P
        </button>
        <button
          type="button"
          className="zoom-button"
          title={text("workbench.decreaseFont")}
          aria-label={text("workbench.decreaseFont")}
          onClick={commands.decreaseFont.run}
        >
          <Minus size={13} aria-hidden />
        </button>
        <span className="font-size" aria-live="polite">
          {fontSize}px
        </span>
        <button
          type="button"
          className="zoom-button"
          title={text("workbench.increaseFont")}
          aria-label={text("workbench.increaseFont")}
          onClick={commands.increaseFont.run}
        >
          <Plus size={13} aria-hidden />
        </button>
      </span>
    </div>
  );
}

export function StatsStrip() {
  const value = useWorkbench((s) => activeDocument(s)?.value);
  const bookmarks = useWorkbench((s) => s.bookmarks.length);
  const stats = value === undefined ? { lines: 1, words: 0, characters: 0 } : documentStats(value);
  return (
    <div className="stats-strip" role="status">
      <strong>Статистика редактора</strong>
      <span>Строк: {stats.lines}</span>
      <span>Слов: {stats.words}</span>
      <span>Символов: {stats.characters}</span>
      <span>Выделенных закладок: {bookmarks}</span>
      <button
        type="button"
        className="strip-close"
        title="Закрыть"
        aria-label="Закрыть"
        onClick={actions.frame.toggleStats}
      >
        <X size={13} aria-hidden />
      </button>
    </div>
  );
}
