import "./palette.css";
import { useEffect, useLayoutEffect, useMemo, useRef, type KeyboardEvent } from "react";
import { Search, X } from "lucide-react";
import { commands } from "../../app/commands";
import { actions, store, useText, useWorkbench } from "../../app/store";
import { useTypedKeys } from "../../app/typeAhead";
import { messageText, t } from "../../i18n/texts";
import { branchMatches, relativeDate } from "../../state/gitBranches";
import { fillIn } from "../../state/gitWork";
import {
  commandMatches,
  OPENED_FILE_HINT,
  openDocumentMatches,
  paletteCommands,
  quickOpenFiles,
  rowToRun,
} from "../../state/paletteMatches";
import type { WorkbenchState } from "../../state/workbench";

interface PaletteItem {
  key: string;
  label: string;
  hint: string;
  run(): void;
}

const LIST_ID = "palette-list";
const optionId = (index: number) => `palette-option-${index}`;

type ItemsSource = Pick<
  WorkbenchState,
  | "paletteMode"
  | "paletteQuery"
  | "locale"
  | "root"
  | "tree"
  | "tabs"
  | "gitBranches"
  | "branchStartFor"
  | "branchDeleting"
  | "taskChoices"
>;

/** The branch picker's rows: create from the typed name first, then the matching branches. */
function branchItems(source: ItemsSource): PaletteItem[] {
  const { paletteQuery: query, locale, gitBranches, branchStartFor, branchDeleting } = source;
  const say = (key: Parameters<typeof t>[1], name: string) => fillIn(t(locale, key), { name });
  const rows: PaletteItem[] = [];
  const name = query.trim();
  if (branchStartFor === null && !branchDeleting && name !== "") {
    rows.push({
      key: "+create",
      label: say("git.createBranch", name),
      hint: "",
      run: () => void actions.gitWork.createBranch(name, null),
    });
    rows.push({
      key: "+createFrom",
      label: say("git.createBranchFrom", name),
      hint: "",
      run: () => actions.gitWork.chooseStart(name),
    });
  }
  const now = Date.now();
  const candidates = branchDeleting
    ? gitBranches.filter((branch) => !branch.remote && !branch.current)
    : gitBranches;
  for (const branch of branchMatches(candidates, query)) {
    const when = branch.date > 0 ? relativeDate(branch.date, now, locale) : "";
    rows.push({
      key: `${branch.remote ? "r" : "l"}:${branch.name}`,
      label: branch.current ? `● ${branch.name}` : branch.name,
      hint: [branch.remote ? t(locale, "git.remoteBranch") : "", when, branch.commit]
        .filter(Boolean)
        .join(" · "),
      run: () => void actions.gitWork.pickBranch(branch),
    });
  }
  return rows;
}

/** The task picker's rows: the tasks whose label holds the typed text. */
function taskItems({ taskChoices, paletteQuery }: ItemsSource): PaletteItem[] {
  const query = paletteQuery.trim().toLowerCase();
  return taskChoices
    .filter((label) => label.toLowerCase().includes(query))
    .map((label) => ({
      key: `task:${label}`,
      label,
      hint: "",
      run: () => void actions.tasks.chooseTask(label),
    }));
}

/** The rows of the palette for its mode and query. */
function paletteItems(source: ItemsSource): PaletteItem[] {
  if (source.paletteMode === "branches") return branchItems(source);
  if (source.paletteMode === "tasks") return taskItems(source);
  return fileAndCommandItems(source);
}

function fileAndCommandItems({
  paletteMode: mode,
  paletteQuery: query,
  locale,
  root,
  tree,
  tabs: documents,
}: ItemsSource): PaletteItem[] {
  if (mode === "commands") {
    const label = (message: Parameters<typeof messageText>[1]) => messageText(locale, message);
    return commandMatches(paletteCommands(commands), query, label).map((command) => ({
      key: command.id,
      label: label(command.label),
      hint: command.hint,
      run: command.run,
    }));
  }
  if (mode === "files" && root !== null) {
    return quickOpenFiles(tree, query).map((file) => ({
      key: file.path,
      label: file.name,
      hint: file.path,
      run: () => void actions.tabs.openPath(file.path),
    }));
  }
  if (mode === "files") {
    return openDocumentMatches(documents, query).map((doc) => ({
      key: String(doc.id),
      label: doc.name,
      hint: doc.path ?? OPENED_FILE_HINT,
      run: () => actions.palette.showOpenDocument(doc.id),
    }));
  }
  return [];
}

function usePaletteItems(): PaletteItem[] {
  const paletteMode = useWorkbench((s) => s.paletteMode);
  const paletteQuery = useWorkbench((s) => s.paletteQuery);
  const locale = useWorkbench((s) => s.locale);
  const root = useWorkbench((s) => s.root);
  const tree = useWorkbench((s) => s.tree);
  const tabs = useWorkbench((s) => s.tabs);
  const gitBranches = useWorkbench((s) => s.gitBranches);
  const branchStartFor = useWorkbench((s) => s.branchStartFor);
  const branchDeleting = useWorkbench((s) => s.branchDeleting);
  const taskChoices = useWorkbench((s) => s.taskChoices);
  return useMemo(
    () =>
      paletteItems({
        paletteMode,
        paletteQuery,
        locale,
        root,
        tree,
        tabs,
        gitBranches,
        branchStartFor,
        branchDeleting,
        taskChoices,
      }),
    [
      paletteMode,
      paletteQuery,
      locale,
      root,
      tree,
      tabs,
      gitBranches,
      branchStartFor,
      branchDeleting,
      taskChoices,
    ],
  );
}

function paletteTitle(
  mode: NonNullable<WorkbenchState["paletteMode"]>,
  startFor: string | null,
  deleting: boolean,
  text: (key: Parameters<typeof t>[1]) => string,
): string {
  if (mode === "files") return text("workbench.quickOpen");
  if (mode === "commands") return text("workbench.commandPalette");
  if (mode === "tasks") return text("tasks.pickTask");
  if (startFor !== null) return fillIn(text("git.pickStart"), { name: startFor });
  return text(deleting ? "git.deleteBranch" : "git.branchPlaceholder");
}

/** Enter: runs the highlighted row of the rows as they are now. */
function runHighlighted() {
  const state = store.getState();
  const items = paletteItems(state);
  const row = rowToRun(state.paletteIndex, items.length);
  if (row !== null) runItem(items[row]);
}

/** Closes the palette, then runs the item. */
function runItem(item: PaletteItem) {
  actions.palette.closePalette();
  item.run();
}

/** The command palette and quick open, over the whole window. */
export function Palette() {
  const text = useText();
  const mode = useWorkbench((s) => s.paletteMode);
  const query = useWorkbench((s) => s.paletteQuery);
  const index = useWorkbench((s) => s.paletteIndex);
  const noFolder = useWorkbench((s) => s.root === null);
  const startFor = useWorkbench((s) => s.branchStartFor);
  const deleting = useWorkbench((s) => s.branchDeleting);
  const items = usePaletteItems();
  const input = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);

  // The input takes the focus once the dialog is drawn; on closing, the focus goes back to where
  // it was unless something else (an editor widget the command opened) has taken it meanwhile.
  useLayoutEffect(() => {
    const previous = document.activeElement;
    input.current?.focus();
    return () => {
      const now = document.activeElement;
      const lost = now === null || now === document.body || !now.isConnected;
      if (lost && previous instanceof HTMLElement && previous.isConnected) previous.focus();
    };
  }, []);

  useEffect(() => {
    input.current?.focus();
  }, [mode]);

  // Keys typed after the shortcut, before the palette was drawn.
  useTypedKeys("palette", input, {
    set: actions.palette.setPaletteQuery,
    enter: runHighlighted,
  });

  const highlighted = items.length === 0 ? -1 : Math.min(index, items.length - 1);

  useEffect(() => {
    if (highlighted < 0) return;
    list.current?.querySelector(`#${optionId(highlighted)}`)?.scrollIntoView({ block: "nearest" });
  }, [highlighted]);

  if (mode === null) return null;
  const title = paletteTitle(mode, startFor, deleting, text);

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    switch (event.key) {
      case "ArrowDown":
      case "ArrowUp": {
        event.preventDefault();
        actions.palette.moveHighlight(event.key === "ArrowDown" ? 1 : -1, items.length);
        break;
      }
      case "Enter":
        event.preventDefault();
        runHighlighted();
        break;
      case "Escape":
        event.preventDefault();
        actions.palette.closePalette();
        break;
    }
  };

  return (
    <div
      className="palette-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) actions.palette.closePalette();
      }}
    >
      <div className="palette" role="dialog" aria-modal="true" aria-label={title}>
        <div className="palette-entry">
          <Search size={16} aria-hidden className="palette-search-icon" />
          <input
            ref={input}
            className="palette-input"
            value={query}
            placeholder={title}
            aria-label={title}
            role="combobox"
            aria-expanded="true"
            aria-controls={LIST_ID}
            aria-autocomplete="list"
            aria-activedescendant={highlighted < 0 ? undefined : optionId(highlighted)}
            spellCheck={false}
            autoComplete="off"
            onChange={(event) => actions.palette.setPaletteQuery(event.target.value)}
            onKeyDown={onKeyDown}
          />
          <button
            type="button"
            className="palette-close"
            title="Закрыть"
            aria-label="Закрыть"
            onClick={actions.palette.closePalette}
          >
            <X size={15} aria-hidden />
          </button>
        </div>
        <div className="palette-list" id={LIST_ID} role="listbox" aria-label={title} ref={list}>
          {items.map((item, i) => (
            <div
              key={item.key}
              id={optionId(i)}
              role="option"
              aria-selected={i === highlighted}
              className={`palette-row${i === highlighted ? " active" : ""}`}
              onMouseMove={() => {
                if (i !== store.getState().paletteIndex) actions.palette.setPaletteIndex(i);
              }}
              onClick={() => runItem(item)}
            >
              <span className="palette-label">{item.label}</span>
              <span className="palette-hint">{item.hint}</span>
            </div>
          ))}
          {items.length === 0 && (
            <div className="palette-empty">
              {text(
                mode === "files" && noFolder ? "workbench.openFolderFirst" : "workbench.noMatches",
              )}
            </div>
          )}
        </div>
      </div>
    </div>
  );
}
