import { isHostUnavailable, openDialog } from "../services/backend";
import type { RemoteOpened, SearchHit, TreeNode } from "../services/records";
import { showError, type FrameState } from "./frame";
import type { HomeState } from "./home";
import { baseName } from "./paths";
import {
  isRemoteUri,
  isSecretRemoteQuestion,
  openedRemote,
  remoteAfterEvent,
  remotePromptStart,
  type RemoteState,
} from "./remote";
import type { StoredFields } from "./storage";
import { revealInDocument, type TabsState } from "./tabs";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";

// The project explorer: the open folder, its tree and the recent folders.

export { baseName };

/** Recent folders kept, newest first. */
export const RECENT_FOLDERS_MAX = 8;

export interface ExplorerState extends RemoteState {
  /** The SSH configuration file remote folders are opened with; empty: ssh's own. */
  sshConfigFile: string;
  /** Absolute path of the open project folder. */
  root: string | null;
  /** Top level of the open folder as list_project returned it. */
  tree: TreeNode[];
  /** Raised by one on every successful folder open. */
  treeGeneration: number;
  /** Recently opened folders, newest first. */
  recentFolders: string[];
  /**
   * Directory rows shown expanded, by path. Every row starts collapsed; re-reading the tree keeps
   * the rows whose path is still there, a folder open collapses them all.
   */
  expandedDirs: Record<string, true>;
}

export function initialExplorer(stored: StoredFields): ExplorerState {
  return {
    root: null,
    tree: [],
    treeGeneration: 0,
    recentFolders: stored.recentFolders,
    expandedDirs: {},
    remote: null,
    remoteQuestion: null,
    sshConfigFile: stored.sshConfigFile,
  };
}

/** The folder at the head of the recent list, an equal entry further down dropped, at most 8. */
export function withRecentFolder(recent: readonly string[], folder: string): string[] {
  return [folder, ...recent.filter((entry) => entry !== folder)].slice(0, RECENT_FOLDERS_MAX);
}

function directoryPaths(nodes: readonly TreeNode[], into: Set<string>): Set<string> {
  for (const node of nodes) {
    if (!node.directory) continue;
    into.add(node.path);
    directoryPaths(node.children, into);
  }
  return into;
}

/** The expanded rows that are still directories of the re-read tree. */
function keepExpanded(
  expanded: Record<string, true>,
  tree: readonly TreeNode[],
): Record<string, true> {
  const present = directoryPaths(tree, new Set());
  const kept: Record<string, true> = {};
  for (const path of Object.keys(expanded)) if (present.has(path)) kept[path] = true;
  return kept;
}

type ExplorerSlice = Slice<
  ExplorerState &
    Pick<FrameState, "notice" | "openMenu" | "sidebar" | "sidebarView"> &
    Pick<HomeState, "homeVisible"> &
    Pick<TabsState, "tabs" | "activeTabId" | "pendingReveal"> & { searchResults: SearchHit[] }
>;

/** Opens a file in a tab; the tabs area's action. */
type OpenPath = (path: string, line?: number, column?: number | null) => Promise<void>;

export function explorerActions(
  store: ExplorerSlice,
  services: WorkbenchServices,
  openPath: OpenPath,
) {
  const get = store.getState;
  const set = store.setState;
  const { backend } = services;

  /** Reads the tree of a folder into `tree`; false (tree emptied, error shown) when it fails. */
  const loadTree = async (root: string): Promise<boolean> => {
    try {
      const tree = await backend.invoke("list_project", { root });
      set((state) => ({ tree, expandedDirs: keepExpanded(state.expandedDirs, tree) }));
      return true;
    } catch (failure) {
      showError(store, failure);
      set({ tree: [] });
      return false;
    }
  };

  /** Shows a freshly loaded folder: every row collapsed, the files view in front. */
  const enterFolder = (root: string) =>
    set((state) => ({
      treeGeneration: state.treeGeneration + 1,
      root,
      expandedDirs: {},
      searchResults: [],
      sidebar: true,
      sidebarView: "files",
    }));

  /** Leaves the remote folder, so that what follows runs on this machine. */
  const leaveRemote = async () => {
    if (get().remote === null) return;
    set({ remote: null });
    try {
      await backend.invoke("remote_close");
    } catch {
      // Closing a connection that is gone already leaves nothing to do.
    }
  };

  /**
   * Connects to a folder's machine and opens the folder there; the recent list keeps its
   * ssh:// address. What ssh asks goes to `remoteQuestion`; the connection's later losses and
   * returns reach `remote`.
   */
  const openRemoteFolder = async (uri: string, recentOrder: "head" | "kept"): Promise<boolean> => {
    await leaveRemote();
    set({ notice: { text: `${services.text("remote.connecting")} ${uri}` } });
    const configFile = get().sshConfigFile.trim();
    let connected: (opened: RemoteOpened | null, failure: string | null) => void = () => undefined;
    const outcome = new Promise<{ opened: RemoteOpened | null; failure: string | null }>(
      (resolve) => (connected = (opened, failure) => resolve({ opened, failure })),
    );
    let stream = "";
    try {
      const subscription = await services.streams.open(
        "remote_open",
        {
          event: (event) => {
            if ("question" in event) {
              const { id, text } = event.question;
              set({ remoteQuestion: { stream, id, text, secret: isSecretRemoteQuestion(text) } });
              return;
            }
            if (event.folder !== undefined) {
              set({ remoteQuestion: null });
              connected(event.folder, null);
              return;
            }
            set((state) =>
              state.remote === null ? {} : { remote: remoteAfterEvent(state.remote, event) },
            );
          },
          end: (error) => {
            set((state) => ({
              remoteQuestion: null,
              // The folder was closed, or the connection could not be made.
              remote: state.remote?.uri === uri ? null : state.remote,
            }));
            connected(null, error ?? services.text("remote.closed"));
          },
        },
        { uri, configFile: configFile === "" ? null : configFile },
      );
      stream = subscription.id;
    } catch (failure) {
      if (!isHostUnavailable(failure)) showError(store, failure);
      return false;
    }
    const { opened, failure } = await outcome;
    if (opened === null) {
      set({ notice: { text: failure ?? "" } });
      return false;
    }
    set({ remote: openedRemote(opened), notice: null });
    const root = opened.root;
    if (!(await loadTree(root))) return false;
    enterFolder(root);
    set((state) => ({
      homeVisible: false,
      recentFolders:
        recentOrder === "head" || !state.recentFolders.includes(opened.uri)
          ? withRecentFolder(state.recentFolders, opened.uri)
          : state.recentFolders,
    }));
    return true;
  };

  /** Opens a folder as the dialog does: it joins the head of the recent folders. */
  const openFolder = async (root: string): Promise<boolean> => {
    if (isRemoteUri(root)) return openRemoteFolder(root, "head");
    await leaveRemote();
    if (!(await loadTree(root))) return false;
    enterFolder(root);
    set((state) => ({ recentFolders: withRecentFolder(state.recentFolders, root) }));
    return true;
  };

  const actions = {
    loadTree,

    openFolderDialog: async () => {
      set({ openMenu: null });
      let path: string | null;
      try {
        path = await openDialog(backend, {
          title: services.text("workbench.openFolder"),
          directory: true,
        });
      } catch (failure) {
        showError(store, failure);
        return;
      }
      if (path !== null) await openFolder(path);
    },

    /** Opens a folder of the recent list; the list keeps its order. */
    openRecentFolder: async (path: string) => {
      if (isRemoteUri(path)) {
        await openRemoteFolder(path, "kept");
        return;
      }
      await leaveRemote();
      let tree: TreeNode[];
      try {
        tree = await backend.invoke("list_project", { root: path });
      } catch (failure) {
        // Outside the program's window recent folders do nothing.
        if (isHostUnavailable(failure)) return;
        showError(store, failure);
        set({ tree: [] });
        return;
      }
      set({ tree, homeVisible: false });
      enterFolder(path);
    },

    /** Asks for an ssh:// address, offering the hosts of the SSH configuration, and opens it. */
    openRemoteFolderPrompt: async () => {
      set({ openMenu: null });
      let hosts: string[] = [];
      try {
        const configFile = get().sshConfigFile.trim();
        hosts = await backend.invoke("ssh_hosts", {
          configFile: configFile === "" ? null : configFile,
        });
      } catch {
        // Without the list the address is typed whole.
      }
      const message =
        hosts.length === 0
          ? services.text("remote.prompt")
          : `${services.text("remote.prompt")}\n${services.text("remote.hosts")} ${hosts.join(", ")}`;
      const uri = services.prompter.prompt(message, remotePromptStart(hosts));
      if (uri === null || uri.trim() === "") return;
      await openFolder(uri.trim());
    },

    /** Opens a folder named as ssh://[user@]host[:port]/path. */
    openRemoteFolder: (uri: string) => openRemoteFolder(uri, "head"),

    setSshConfigFile: (sshConfigFile: string) => set({ sshConfigFile }),

    /** The person's answer to what ssh asked; null declines. */
    answerRemoteQuestion: async (answer: string | null) => {
      const question = get().remoteQuestion;
      if (question === null) return;
      set({ remoteQuestion: null });
      try {
        await backend.invoke("remote_answer", {
          stream: question.stream,
          id: String(question.id),
          answer,
        });
      } catch (failure) {
        showError(store, failure);
      }
    },

    /** Refreshes the tree of the open folder, keeping expanded rows expanded. */
    refreshTree: async () => {
      const { root } = get();
      if (root !== null) await loadTree(root);
    },

    toggleExpanded: (path: string) =>
      set((state) => {
        const expandedDirs = { ...state.expandedDirs };
        if (expandedDirs[path]) delete expandedDirs[path];
        else expandedDirs[path] = true;
        return { expandedDirs };
      }),

    /** Asks for a name and creates a file (opened at once) or a folder in the open folder. */
    createEntry: async (directory: boolean) => {
      const { root } = get();
      if (root === null) return;
      const name = services.prompter.prompt(
        directory ? "Имя новой папки" : "Имя нового файла (например, main.py)",
        "",
      );
      if (name === null) return;
      let created: string;
      try {
        created = await backend.invoke("create_project_entry", { root, name, directory });
      } catch (failure) {
        showError(store, failure);
        return;
      }
      await loadTree(root);
      const said = { notice: { text: directory ? "Папка создана" : "Файл создан" } };
      set(said);
      if (directory) return;
      await openPath(created);
      // Opening the file clears the notice bar; the confirmation stays unless opening failed.
      if (get().notice === null) set(said);
    },

    /**
     * Reveals a line of the active document in its editor's centre, the cursor at its start,
     * whether or not the editor is drawn yet.
     */
    goToLine: (line: number) => revealInDocument(store, store.getState().activeTabId, line),

    /**
     * Paths named on the command line: the folder opens as from the dialog, the files open as
     * tabs (the last one active), and each path that could not be used is reported.
     */
    openStartupPaths: async () => {
      let paths;
      try {
        paths = await backend.invoke("startup_paths");
      } catch (failure) {
        if (!isHostUnavailable(failure)) showError(store, failure);
        return;
      }
      if (paths.remote !== null) await openFolder(paths.remote);
      else if (paths.folder !== null) await openFolder(paths.folder);
      for (const file of paths.files) {
        const place = paths.places.find((named) => named.file === file);
        if (place === undefined) await openPath(file);
        else await openPath(file, place.line, place.column > 0 ? place.column : null);
      }
      if (paths.errors.length > 0) set({ notice: { text: paths.errors.join("\n") } });
    },
  };
  return actions;
}
