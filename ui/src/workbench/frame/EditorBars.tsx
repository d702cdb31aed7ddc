import {
  BarChart3,
  Bookmark,
  ChevronRight,
  Lightbulb,
  Maximize2,
  Minus,
  MoreHorizontal,
  PenLine,
  Plus,
  Scissors,
  Sparkles,
  X,
} from "lucide-react";
import {
  lazy,
  Suspense,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type ReactNode,
} from "react";
import { commands } from "../../app/commands";
import { actions, useText, useWorkbench } from "../../app/store";
import { folderLabel } from "../../state/remote";
import { documentStats } from "../../state/documentStats";
import { activeDocument } from "../../state/tabs";
import { fittingItems } from "../../state/toolbarFit";
import type { WorkbenchState } from "../../state/workbench";

// The bars of the editor area around the editor itself: the toolbar and path bar above it, the
// statistics and info strips below it.

interface ToolItem {
  label: string;
  tooltip: string;
  icon: ReactNode;
  /** Whether the item's state is on; absent for a plain action. */
  pressed?: boolean;
  run: () => void;
}

/** Whether the active document has a bookmark on the cursor line. */
function bookmarkedHere(state: WorkbenchState): boolean {
  const doc = activeDocument(state);
  if (doc === undefined) return false;
  const file = doc.path ?? doc.name;
  const line = state.cursorPosition.line;
  return state.bookmarks.some((mark) => mark.file === file && mark.line === line);
}

// The second group (Bookmark onwards) sits at the right end of the bar.
const SECOND_GROUP = 3;
// The overflow button's width, as its CSS sets it.
const OVERFLOW_WIDTH = 28;

/**
 * Measures the bar and its items and keeps as many items on it as fit (`fittingItems`); an item
 * keeps the width measured while it was last shown.
 */
function useFittingItems(count: number) {
  const bar = useRef<HTMLDivElement>(null);
  const widths = useRef<number[]>([]);
  const [shown, setShown] = useState(count);
  useLayoutEffect(() => {
    const element = bar.current;
    if (element === null) return;
    const measure = () => {
      element.querySelectorAll<HTMLElement>(":scope > .tool-button").forEach((button, index) => {
        const width = button.getBoundingClientRect().width;
        if (width > 0) widths.current[index] = width;
      });
      const style = getComputedStyle(element);
      setShown(
        fittingItems({
          widths: widths.current,
          gap: parseFloat(style.columnGap) || 0,
          available:
            element.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
          overflowWidth: OVERFLOW_WIDTH,
        }),
      );
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return { bar, shown };
}

/** The "…" button and its menu of the items the bar has no room for. */
function OverflowMenu({ items, atEnd }: { items: ToolItem[]; atEnd: boolean }) {
  const text = useText();
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (!open) return;
    box.current?.querySelector<HTMLElement>(".menu-item")?.focus();
    const outside = (event: PointerEvent) => {
      if (!box.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", outside);
    return () => document.removeEventListener("pointerdown", outside);
  }, [open]);
  const close = () => {
    setOpen(false);
    button.current?.focus();
  };
  return (
    <div
      ref={box}
      className={`toolbar-overflow${atEnd ? " at-end" : ""}`}
      onKeyDown={(event) => {
        if (event.key === "Escape" && open) {
          event.stopPropagation();
          close();
        }
      }}
    >
      <button
        ref={button}
        type="button"
        className="toolbar-overflow-button"
        title={text("frame.moreTools")}
        aria-label={text("frame.moreTools")}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((was) => !was)}
      >
        <MoreHorizontal size={15} aria-hidden />
      </button>
      {open && (
        <div className="menu-popup menu-popup-right toolbar-overflow-menu" role="menu">
          {items.map((item) => (
            <button
              key={item.label}
              type="button"
              role={item.pressed === undefined ? "menuitem" : "menuitemcheckbox"}
              aria-checked={item.pressed}
              className={`menu-item${item.pressed ? " current" : ""}`}
              title={item.tooltip}
              onClick={() => {
                close();
                item.run();
              }}
            >
              <span className="menu-item-label">
                {item.icon}
                {item.label}
              </span>
              {item.pressed && <span className="menu-hint">✓</span>}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

export function EditorToolbar() {
  const bookmarked = useWorkbench(bookmarkedHere);
  const zen = useWorkbench((s) => s.zenMode);
  const stats = useWorkbench((s) => s.statsVisible);
  const size = 14;
  const items: ToolItem[] = [
    {
      label: "Format",
      tooltip: "Форматирование",
      icon: <Sparkles size={size} aria-hidden />,
      run: commands.formatDocument.run,
    },
    {
      label: "Rename",
      tooltip: "Переименование символа",
      icon: <PenLine size={size} aria-hidden />,
      run: commands.renameSymbol.run,
    },
    {
      label: "Quick Fix",
      tooltip: "Быстрое исправление",
      icon: <Lightbulb size={size} aria-hidden />,
      run: commands.quickFix.run,
    },
    {
      label: "Bookmark",
      tooltip: "Поставить закладку",
      icon: <Bookmark size={size} fill={bookmarked ? "currentColor" : "none"} aria-hidden />,
      pressed: bookmarked,
      run: commands.toggleBookmark.run,
    },
    {
      label: "Snippet",
      tooltip: "Сохранить сниппет",
      icon: <Scissors size={size} aria-hidden />,
      run: commands.saveSnippet.run,
    },
    {
      label: "Zen",
      tooltip: "Zen Mode",
      icon: <Maximize2 size={size} aria-hidden />,
      pressed: zen,
      run: actions.frame.toggleZen,
    },
    {
      label: "Stats",
      tooltip: "Статистика",
      icon: <BarChart3 size={size} aria-hidden />,
      pressed: stats,
      run: actions.frame.toggleStats,
    },
  ];
  const { bar, shown } = useFittingItems(items.length);
  return (
    <div className="editor-toolbar" role="toolbar" aria-label="Editor" ref={bar}>
      {items.map((item, index) => {
        const classes = ["tool-button"];
        if (item.pressed) classes.push("active");
        if (index === SECOND_GROUP) classes.push("group-start");
        if (index >= shown) classes.push("overflowed");
        return (
          <button
            key={item.label}
            type="button"
            className={classes.join(" ")}
            title={item.tooltip}
            aria-pressed={item.pressed}
            onClick={item.run}
          >
            {item.icon}
            <span>{item.label}</span>
          </button>
        );
      })}
      {shown < items.length && (
        <OverflowMenu items={items.slice(shown)} atEnd={shown <= SECOND_GROUP} />
      )}
    </div>
  );
}

export function PathBar() {
  const text = useText();
  const root = useWorkbench((s) => s.root);
  const remote = useWorkbench((s) => s.remote);
  const name = useWorkbench((s) => activeDocument(s)?.name);
  const fontSize = useWorkbench((s) => s.fontSize);
  return (
    <div className="path-bar">
      <span className="path-segment">
        {root === null ? text("workbench.local") : folderLabel(root, remote)}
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

const DiskCompare = lazy(() => import("../../editor/DiskCompare"));

/**
 * Over the editor of a document whose file changed on disk while it had changes of its own (or
 * whose save found such a change), or whose file is gone: what happened and the choices.
 */
export function DiskBar() {
  const text = useText();
  const doc = useWorkbench((s) => activeDocument(s));
  const [compare, setCompare] = useState<{ id: number; disk: string } | null>(null);
  if (doc === undefined || doc.disk === undefined) return null;
  const id = doc.id;
  const comparing = compare !== null && compare.id === id;
  const toggleCompare = async () => {
    if (comparing) return setCompare(null);
    const disk = await actions.tabs.diskText(id);
    if (disk !== null) setCompare({ id, disk });
  };
  const settle = (choice: () => Promise<unknown>) => () => {
    setCompare(null);
    void choice();
  };
  return (
    <div className="disk-bar-area">
      <div className="disk-bar" role="alert">
        <span className="disk-bar-text">
          {text(doc.disk === "deleted" ? "frame.diskDeleted" : "frame.diskChanged")}
        </span>
        {doc.disk === "changed" && (
          <button type="button" aria-pressed={comparing} onClick={() => void toggleCompare()}>
            {text("frame.diskCompare")}
          </button>
        )}
        <button type="button" onClick={settle(() => actions.tabs.keepMine(id))}>
          {text("frame.diskKeepMine")}
        </button>
        {doc.disk === "changed" && (
          <button type="button" onClick={settle(() => actions.tabs.loadFromDisk(id))}>
            {text("frame.diskLoad")}
          </button>
        )}
      </div>
      {comparing && (
        <div className="disk-compare-area">
          <div className="disk-compare-heads" aria-hidden>
            <span>{text("frame.diskOnDisk")}</span>
            <span>{text("frame.diskMine")}</span>
          </div>
          <Suspense fallback={<div className="disk-compare" />}>
            <DiskCompare documentId={id} disk={compare.disk} />
          </Suspense>
        </div>
      )}
    </div>
  );
}
