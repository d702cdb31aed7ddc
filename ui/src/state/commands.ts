import type { Message } from "../i18n/texts";
import { debugCommands, type DebugCommandId } from "./debugCommands";
import type { SidebarView } from "./frame";
import type { PaletteCommandId } from "./paletteOrder";
import { bookmarkFile, isBookmarked } from "./snippets";
import { taskCommands } from "./taskCommands";
import { activeDocument } from "./tabs";
import { viewOpen, type InputTarget } from "./typeAhead";
import type { WorkbenchActions, WorkbenchState } from "./workbench";

// The user's actions in one registry. The command palette, the menus, the global shortcuts and the
// toolbars are all drawn from it, so an action is described and wired once.

export interface UserCommand {
  id: CommandId;
  /** A dictionary key, or a label shown the same in every language. */
  label: Message;
  /** Short text shown at the right of a palette row: usually the keys. */
  hint: string;
  run(): void;
  /** Absent: always enabled. */
  enabled?(state: WorkbenchState): boolean;
  /** For switches: whether it is on now. */
  checked?(state: WorkbenchState): boolean;
}

export type CommandId =
  PaletteCommandId | DebugCommandId | "runBuildTask" | "commandPalette" | "saveAs" | "closeTab";

/** Reads and changes the state for the few commands that need no area action. */
interface StoreAccess {
  getState(): WorkbenchState;
  setState(change: Partial<WorkbenchState>): void;
}

/** The commands that open a view with an input, and that input. */
const OPENS_INPUT: Partial<Record<CommandId, InputTarget>> = {
  commandPalette: "palette",
  quickOpen: "palette",
  goToLine: "palette",
  search: "search",
  terminal: "terminal",
  editorSettings: "settings",
  assistant: "assistant",
  plugins: "plugins",
  dashboard: "snippets",
  gitSwitchBranch: "palette",
  gitDeleteBranch: "palette",
};

const key = (name: Extract<Message, { key: string }>["key"]): Message => ({ key: name });
const fixed = (text: string): Message => ({ text });

export function createCommands(
  store: StoreAccess,
  actions: WorkbenchActions,
): Record<CommandId, UserCommand> {
  const toggle = (field: "wordWrap" | "minimap") => () =>
    store.setState({ [field]: !store.getState()[field] });
  const editorAction = (id: string) => () => actions.palette.runEditorAction(id);
  const sidebarOn = (view: SidebarView) => () =>
    store.setState({ sidebar: true, sidebarView: view });
  const hasDocument = (state: WorkbenchState) => activeDocument(state) !== undefined;
  const hasFolder = (state: WorkbenchState) => state.root !== null;
  const list: UserCommand[] = [
    {
      id: "newFile",
      label: key("workbench.newFile"),
      hint: "Ctrl+N",
      run: actions.tabs.newDocument,
    },
    {
      id: "open",
      label: key("workbench.open"),
      hint: "Ctrl+O",
      run: () => void actions.tabs.openFileDialog(),
    },
    {
      id: "openFolder",
      label: key("workbench.openFolder"),
      hint: "Folder",
      run: () => void actions.explorer.openFolderDialog(),
    },
    {
      id: "openRemoteFolder",
      label: key("remote.open"),
      hint: "SSH",
      run: () => void actions.explorer.openRemoteFolderPrompt(),
    },
    {
      id: "save",
      label: key("workbench.save"),
      hint: "Ctrl+S",
      run: () => {
        const doc = activeDocument(store.getState());
        if (doc !== undefined) void actions.tabs.saveDocument(doc.id, false);
      },
    },
    {
      id: "search",
      label: key("workbench.search"),
      hint: "Ctrl+Shift+F",
      // Shows the view; the keyboard focus stays where it is.
      run: () => store.setState({ sidebar: true, sidebarView: "search" }),
    },
    {
      id: "terminal",
      label: key("workbench.terminal"),
      hint: "Ctrl+`",
      run: actions.terminal.toggleTerminal,
      checked: (state) => state.terminalOpen,
    },
    {
      id: "quickOpen",
      label: key("workbench.quickOpen"),
      hint: "Ctrl+P / Ctrl+K",
      run: () => actions.palette.setPaletteMode("files"),
    },
    {
      id: "goToLine",
      label: key("workbench.goToLine"),
      hint: "Ctrl+G",
      run: actions.palette.goToLine,
    },
    {
      id: "outline",
      label: key("frame.outlineLabel"),
      hint: "Outline",
      run: () => actions.frame.showView("outline"),
    },
    {
      id: "editorSettings",
      label: key("frame.editorSettings"),
      hint: "Settings",
      run: actions.settings.toggleSettings,
      checked: (state) => state.settingsOpen,
    },
    {
      id: "toggleWrap",
      label: key("workbench.toggleWrap"),
      hint: "Editor",
      run: toggle("wordWrap"),
      checked: (state) => state.wordWrap,
    },
    {
      id: "toggleMinimap",
      label: key("workbench.toggleMinimap"),
      hint: "Editor",
      run: toggle("minimap"),
      checked: (state) => state.minimap,
    },
    {
      id: "increaseFont",
      label: key("workbench.increaseFont"),
      hint: "Editor",
      run: () => actions.settings.stepFontSize(1),
    },
    {
      id: "decreaseFont",
      label: key("workbench.decreaseFont"),
      hint: "Editor",
      run: () => actions.settings.stepFontSize(-1),
    },
    {
      id: "devTools",
      label: key("workbench.devTools"),
      hint: "Self-host",
      run: actions.devtools.toggleDevTools,
      checked: (state) => state.devToolsOpen,
    },
    {
      id: "assistant",
      label: fixed("VeltraneAI — встроенный помощник"),
      hint: "Offline / Ollama",
      run: () => actions.assistant.setOpen(true),
    },
    {
      id: "problems",
      label: fixed("Проблемы в коде"),
      hint: "Problems",
      run: actions.statusbar.toggleProblems,
      checked: (state) => state.problemsOpen,
    },
    {
      id: "newProjectFile",
      label: fixed("Новый файл в проекте"),
      hint: "Explorer",
      run: () => void actions.explorer.createEntry(false),
    },
    {
      id: "newProjectFolder",
      label: fixed("Новая папка в проекте"),
      hint: "Explorer",
      run: () => void actions.explorer.createEntry(true),
    },
    {
      id: "plugins",
      label: fixed("Plugins"),
      hint: "Extensions",
      run: () => store.setState({ sidebar: true, sidebarView: "plugins" }),
    },
    {
      id: "gitStatus",
      label: fixed("Git: статус"),
      hint: "Source Control",
      run: actions.git.showView,
    },
    {
      id: "gitDiff",
      label: fixed("Git: показать изменения"),
      hint: "Diff",
      run: actions.git.showChanges,
    },
    {
      id: "gitSwitchBranch",
      label: key("git.switchBranch"),
      hint: "Branch",
      run: actions.gitWork.openBranchPicker,
      enabled: hasFolder,
    },
    {
      id: "gitFetch",
      label: key("git.cmdFetch"),
      hint: "Fetch",
      run: () => void actions.gitRemote.fetch(),
      enabled: hasFolder,
    },
    {
      id: "gitPull",
      label: key("git.cmdPull"),
      hint: "Pull",
      run: () => void actions.gitRemote.pull(),
      enabled: hasFolder,
    },
    {
      id: "gitPush",
      label: key("git.cmdPush"),
      hint: "Push",
      run: () => void actions.gitRemote.push(),
      enabled: hasFolder,
    },
    {
      id: "gitStash",
      label: key("git.cmdStash"),
      hint: "Stash",
      run: () => void actions.gitWork.stashChanges("", false),
      enabled: hasFolder,
    },
    {
      id: "gitFileHistory",
      label: key("git.fileHistory"),
      hint: "History",
      run: () => {
        const doc = activeDocument(store.getState());
        if (doc?.path) void actions.gitWork.showHistory(doc.path);
      },
      enabled: (state) => hasFolder(state) && (activeDocument(state)?.path ?? null) !== null,
    },
    {
      id: "gitBranchHistory",
      label: key("git.branchHistory"),
      hint: "History",
      run: () => void actions.gitWork.showHistory(null),
      enabled: hasFolder,
    },
    {
      id: "gitRenameBranch",
      label: key("git.renameBranch"),
      hint: "Branch",
      run: () => void actions.gitWork.renameBranch(),
      enabled: hasFolder,
    },
    {
      id: "gitBlameLine",
      label: key("git.blameLine"),
      hint: "Blame",
      run: actions.gitWork.toggleBlameLine,
      checked: (state) => state.gitBlameLine,
    },
    {
      id: "gitBlameFile",
      label: key("git.blameFile"),
      hint: "Blame",
      run: actions.gitWork.toggleBlameFile,
      checked: (state) => state.gitBlameFile,
      enabled: hasDocument,
    },
    {
      id: "gitDeleteBranch",
      label: key("git.deleteBranch"),
      hint: "Branch",
      run: actions.gitWork.openDeletePicker,
      enabled: hasFolder,
    },
    {
      id: "toggleBookmark",
      label: fixed("Добавить/убрать закладку"),
      hint: "Ctrl+Alt+B",
      run: actions.snippets.toggleBookmark,
      enabled: hasDocument,
      checked: (state) => {
        const doc = activeDocument(state);
        return (
          doc !== undefined &&
          isBookmarked(state.bookmarks, bookmarkFile(doc), state.cursorPosition.line)
        );
      },
    },
    {
      id: "bookmarks",
      label: fixed("Перейти к закладкам"),
      hint: "Bookmarks",
      run: sidebarOn("bookmarks"),
    },
    {
      id: "saveSnippet",
      label: fixed("Сохранить сниппет"),
      hint: "Selection",
      run: actions.snippets.saveSnippet,
      enabled: hasDocument,
    },
    {
      id: "snippets",
      label: fixed("Открыть библиотеку сниппетов"),
      hint: "Snippets",
      run: sidebarOn("snippets"),
    },
    {
      id: "dashboard",
      label: fixed("Панель проекта"),
      hint: "Dashboard",
      run: sidebarOn("dashboard"),
    },
    {
      id: "zenMode",
      label: fixed("Zen Mode"),
      hint: "Focus",
      run: actions.frame.toggleZen,
      checked: (state) => state.zenMode,
    },
    {
      id: "projectStats",
      label: fixed("Статистика проекта"),
      hint: "Stats",
      run: actions.frame.toggleStats,
      checked: (state) => state.statsVisible,
    },
    {
      id: "formatDocument",
      label: fixed("Форматировать документ"),
      hint: "Shift+Alt+F",
      run: editorAction("editor.action.formatDocument"),
    },
    {
      id: "renameSymbol",
      label: fixed("Переименовать символ"),
      hint: "F2",
      run: editorAction("editor.action.rename"),
    },
    {
      id: "quickFix",
      label: fixed("Быстрые исправления"),
      hint: "Ctrl+.",
      run: editorAction("editor.action.quickFix"),
    },
    {
      id: "organizeImports",
      label: fixed("Организовать импорты"),
      hint: "TypeScript",
      run: editorAction("editor.action.organizeImports"),
    },
    {
      id: "goToDefinition",
      label: fixed("Перейти к определению"),
      hint: "F12",
      run: editorAction("editor.action.revealDefinition"),
    },
    {
      id: "findReferences",
      label: fixed("Найти все ссылки"),
      hint: "Shift+F12",
      run: editorAction("editor.action.referenceSearch.trigger"),
    },
    {
      id: "foldAll",
      label: fixed("Свернуть все блоки кода"),
      hint: "Editor",
      run: editorAction("editor.foldAll"),
    },
    {
      id: "unfoldAll",
      label: fixed("Развернуть все блоки кода"),
      hint: "Editor",
      run: editorAction("editor.unfoldAll"),
    },
    {
      id: "sortLines",
      label: fixed("Отсортировать строки"),
      hint: "Editor",
      run: editorAction("editor.action.sortLinesAscending"),
    },
    {
      id: "trimWhitespace",
      label: fixed("Удалить лишние пробелы"),
      hint: "Editor",
      run: editorAction("editor.action.trimTrailingWhitespace"),
    },
    {
      id: "parameterHints",
      label: fixed("Показать подсказку параметров"),
      hint: "Editor",
      run: editorAction("editor.action.triggerParameterHints"),
    },
    // Outside the palette's list.
    {
      id: "commandPalette",
      label: key("workbench.commandPalette"),
      hint: "Ctrl+Shift+P",
      run: () => actions.palette.setPaletteMode("commands"),
    },
    {
      id: "saveAs",
      label: key("workbench.saveAs"),
      hint: "Ctrl+Shift+S",
      run: () => {
        const doc = activeDocument(store.getState());
        if (doc !== undefined) void actions.tabs.saveDocument(doc.id, true);
      },
      enabled: (state) => activeDocument(state) !== undefined,
    },
    {
      id: "closeTab",
      label: key("workbench.close"),
      hint: "Ctrl+W",
      run: () => {
        const doc = activeDocument(store.getState());
        if (doc !== undefined) actions.tabs.closeDocument(doc.id);
      },
      enabled: (state) => activeDocument(state) !== undefined,
    },
    ...debugCommands(actions),
    ...taskCommands(actions),
  ];
  // A command that leaves a view with an input open has that input take the keys typed while
  // the view loads.
  for (const command of list) {
    const target = OPENS_INPUT[command.id];
    if (target === undefined) continue;
    const run = command.run;
    command.run = () => {
      run();
      if (viewOpen(store.getState(), target)) actions.typeAhead.awaitInput(target);
    };
  }
  return Object.fromEntries(list.map((command) => [command.id, command])) as Record<
    CommandId,
    UserCommand
  >;
}
