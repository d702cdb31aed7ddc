import "./palette.css";
import { useEffect, useLayoutEffect, useMemo, useRef, type KeyboardEvent } from "react";
import { Search, X } from "lucide-react";
import { commands } from "../../app/commands";
import { actions, store, useText, useWorkbench } from "../../app/store";
import { useTypedKeys } from "../../app/typeAhead";
import { messageText, t } from "../../i18n/texts";
import { branchMatches, relativeDate } from "../../state/gitBranches";
import { fillIn } from "../../state/gitWork";
import { lineQuery } from "../../state/places";
import {
  commandMatches,
  matchesAtPlace,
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
  | "activeTabId"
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

/** Quick open's one row for `:line[:column]`: the place in the document in front. */
function lineItems(source: ItemsSource): PaletteItem[] | null {
  const place = lineQuery(source.paletteQuery);
  if (place === null) return null;
  if (place === "pending" || place === "invalid") return [];
  if (!source.tabs.some((doc) => doc.id === source.activeTabId)) return [];
  const text = t(
    source.locale,
    place.column === null ? "workbench.goToLineRow" : "workbench.goToLineColumnRow",
  );
  return [
    {
      key: ":line",
      label: fillIn(text, { line: String(place.line), column: String(place.column ?? "") }),
      hint: "",
      run: () => actions.palette.goToPlace(place),
    },
  ];
}

function fileAndCommandItems(source: ItemsSource): PaletteItem[] {
  const { paletteMode: mode, paletteQuery: query, locale, root, tree, tabs: documents } = source;
  if (mode === "files") {
    const line = lineItems(source);
    if (line !== null) return line;
  }
  if (mode === "commands") {
    const label = (message: Parameters<typeof messageText>[1]) => messageText(locale, message);
    return commandMatches(paletteCommands(commands), query, label).map((command) => ({
      key: command.id,
      label: label(command.label),
      hint: command.hint,
      run: command.run,
    }));
  }
  // `main.c:42` opens the file at that line, as compilers print places.
  if (mode === "files" && root !== null) {
    const { matches, place } = matchesAtPlace(query, (q) => quickOpenFiles(tree, q));
    return matches.map((file) => ({
      key: file.path,
      label: file.name,
      hint: place === null ? file.path : `${file.path}:${place.line}`,
      run: () =>
        void (place === null
          ? actions.tabs.openPath(file.path)
          : actions.tabs.openPath(file.path, place.line, place.column)),
    }));
  }
  if (mode === "files") {
    const { matches, place } = matchesAtPlace(query, (q) => openDocumentMatches(documents, q));
    return matches.map((doc) => ({
      key: String(doc.id),
      label: doc.name,
      hint: doc.path ?? OPENED_FILE_HINT,
      run: () =>
        place === null
          ? actions.palette.showOpenDocument(doc.id)
          : actions.tabs.revealInDocument(doc.id, place.line, place.column),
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
  const activeTabId = useWorkbench((s) => s.activeTabId);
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
        activeTabId,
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
      activeTabId,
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

/** What an empty list says. */
function emptyText(
  mode: NonNullable<WorkbenchState["paletteMode"]>,
  query: string,
  noFolder: boolean,
  noDocument: boolean,
): Parameters<typeof t>[1] {
  if (mode === "files" && lineQuery(query) !== null) {
    return noDocument ? "workbench.noDocumentForLine" : "workbench.typeLineNumber";
  }
  return mode === "files" && noFolder ? "workbench.openFolderFirst" : "workbench.noMatches";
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
  const noDocument = useWorkbench((s) => !s.tabs.some((doc) => doc.id === s.activeTabId));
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
              {text(emptyText(mode, query, noFolder, noDocument))}
            </div>
          )}
        </div>
      </div>
    </div>
  );
}
