import { createStore, type StoreApi } from "zustand/vanilla";
import type { KeyValueStore } from "../services/storage";
import { accountActions, initialAccount, type AccountState } from "./account";
import { assistantActions, initialAssistant, type AssistantState } from "./assistant";
import { debugActions, initialDebug, type DebugState } from "./debug";
import { devtoolsActions, initialDevtools, type DevtoolsState } from "./devtools";
import { explorerActions, initialExplorer, type ExplorerState } from "./explorer";
import { frameActions, initialFrame, type FrameState } from "./frame";
import { gitActions, initialGit, type GitState } from "./git";
import { gitRemoteActions, initialGitRemote, type GitRemoteState } from "./gitRemote";
import { gitWorkActions, initialGitWork, type GitWorkState } from "./gitWork";
import { gitConflictsActions, initialGitConflicts, type GitConflictsState } from "./gitConflicts";
import { gitDiffTabsActions, initialGitDiffTabs, type GitDiffTabsState } from "./gitDiffTabs";
import { homeActions, initialHome, type HomeState } from "./home";
import {
  initialLanguageServers,
  languageServersActions,
  type LanguageServersState,
} from "./languageServers";
import { initialPalette, paletteActions, type PaletteState } from "./palette";
import { initialPlugins, pluginsActions, type PluginsState } from "./plugins";
import { pickPreferences, type Preferences } from "./preferences";
import { searchActions, initialSearch, type SearchState } from "./search";
import type { WorkbenchServices } from "./services";
import { initialSettings, settingsActions, type SettingsState } from "./settings";
import { initialSnippets, snippetsActions, type SnippetsState } from "./snippets";
import { initialStatusbar, statusbarActions, type StatusbarState } from "./statusbar";
import { readStoredFields } from "./storage";
import { initialTabs, tabsActions, type TabsState } from "./tabs";
import { initialTasks, tasksActions, type TasksState } from "./tasks";
import { initialTerminal, terminalActions, type TerminalState } from "./terminal";
import { terminalProgramActions } from "./terminalPrograms";
import { initialTypeAhead, typeAheadActions, type TypeAheadState } from "./typeAhead";

// The workbench state is one record made of the areas' fields; each area owns its fields, their
// initial values and its actions. This file only puts them together.

export type WorkbenchState = FrameState &
  ExplorerState &
  TabsState &
  HomeState &
  SearchState &
  TerminalState &
  PaletteState &
  StatusbarState &
  GitState &
  GitWorkState &
  GitRemoteState &
  GitDiffTabsState &
  GitConflictsState &
  AssistantState &
  PluginsState &
  SettingsState &
  AccountState &
  SnippetsState &
  DevtoolsState &
  TypeAheadState &
  LanguageServersState &
  DebugState &
  TasksState;

export type WorkbenchStore = StoreApi<WorkbenchState>;

export type { WorkbenchServices } from "./services";

/**
 * The workbench state at start: stored fields from the store, documents from the drafts, the
 * terminal transcript from its banner line.
 */
export function createInitialState(kv: KeyValueStore, terminalBanner = ""): WorkbenchState {
  const stored = readStoredFields((key) => kv.get(key));
  return {
    ...initialFrame(),
    ...initialExplorer(stored),
    ...initialTabs(kv),
    ...initialHome(),
    ...initialSearch(),
    ...initialTerminal(terminalBanner, stored.terminalShell),
    ...initialPalette(),
    ...initialStatusbar(),
    ...initialGit(),
    ...initialGitWork(stored),
    ...initialGitRemote(stored),
    ...initialGitDiffTabs(),
    ...initialGitConflicts(),
    ...initialAssistant(stored),
    ...initialPlugins(stored),
    ...initialSettings(stored),
    ...initialAccount(),
    ...initialSnippets(stored),
    ...initialDevtools(),
    ...initialTypeAhead(),
    ...initialLanguageServers(stored),
    ...initialDebug(stored),
    ...initialTasks(),
  };
}

export function createWorkbenchStore(initial: WorkbenchState): WorkbenchStore {
  return createStore<WorkbenchState>()(() => initial);
}

export function preferencesOf(state: WorkbenchState): Preferences {
  return pickPreferences(state);
}

/** Every area's actions, under the area's name. */
export function workbenchActions(store: WorkbenchStore, services: WorkbenchServices) {
  // A save re-reads the open folder's tree; the explorer is made after the tabs it opens from.
  let explorer: ReturnType<typeof explorerActions> | null = null;
  const tabs = tabsActions(store, services, () => void explorer?.refreshTree());
  explorer = explorerActions(store, services, tabs.openPath);
  const settings = settingsActions(store, services);
  const git = gitActions(store, services);
  const terminalPrograms = terminalProgramActions(store, services);
  const tasks = tasksActions(store, services, terminalPrograms);
  return {
    frame: frameActions(store, services),
    explorer,
    tabs,
    home: homeActions(store, services),
    search: searchActions(store, services, {
      documentText: tabs.documentText,
      setDocumentValue: tabs.setDocumentValue,
    }),
    terminal: terminalActions(store, services),
    palette: paletteActions(store, services),
    statusbar: statusbarActions(store, services),
    git,
    gitWork: gitWorkActions(store, services, {
      refreshGit: git.refreshGit,
      openReadOnly: tabs.openReadOnly,
    }),
    gitRemote: gitRemoteActions(store, services, git.refreshGit),
    gitDiffTabs: gitDiffTabsActions(store, services),
    gitConflicts: gitConflictsActions(store, services, { saveDocument: tabs.saveDocument }),
    assistant: assistantActions(store, services),
    plugins: pluginsActions(store, services),
    settings,
    account: accountActions(store, services, { applyPreferences: settings.applyPreferences }),
    snippets: snippetsActions(store, services),
    devtools: devtoolsActions(store, services),
    typeAhead: typeAheadActions(store, services),
    languageServers: languageServersActions(store, services),
    debug: debugActions(store, services, {
      openPath: tabs.openPath,
      runTask: tasks.runPreLaunchTask,
      runInTerminal: terminalPrograms.run,
    }),
    terminalPrograms,
    tasks,
  };
}

export type WorkbenchActions = ReturnType<typeof workbenchActions>;
