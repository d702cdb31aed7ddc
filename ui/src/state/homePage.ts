import type { CommandId, UserCommand } from "./commands";
import type { SidebarView } from "./frame";
import type { WorkbenchActions, WorkbenchState } from "./workbench";

// What the home page's buttons do. Most of them lead into other areas, so they are wired here
// from those areas' actions and the registry of user actions.

interface StoreAccess {
  getState(): WorkbenchState;
  setState(change: Partial<WorkbenchState>): void;
}

/** Folder operations of the explorer, reached when the explorer provides them. */
interface FolderOperations {
  openFolderDialog(): unknown;
  openRecentFolder(path: string): unknown;
}

/** The sidebar switch of the frame, reached when the frame provides it. */
interface ViewSwitch {
  showView(view: SidebarView): void;
}

export function homePageActions(
  store: StoreAccess,
  actions: WorkbenchActions,
  commands: Record<CommandId, UserCommand>,
) {
  const explorer = actions.explorer as Partial<FolderOperations>;
  const frame = actions.frame as Partial<ViewSwitch>;

  const showView = (view: SidebarView) => {
    if (frame.showView !== undefined) frame.showView(view);
    else store.setState({ sidebar: true, sidebarView: view });
  };

  const openFolderDialog = () => {
    if (explorer.openFolderDialog !== undefined) void explorer.openFolderDialog();
    else commands.openFolder.run();
  };

  const openAssistant = () => store.setState({ aiOpen: true });

  return {
    newFile: () => {
      actions.home.hideHome();
      actions.tabs.newDocument();
    },
    openProject: () => {
      actions.home.hideHome();
      openFolderDialog();
    },
    openAssistant,
    openFolder: () => {
      actions.home.hideHome();
      openFolderDialog();
    },
    showGit: () => showView("git"),
    showPlugins: () => showView("plugins"),
    openRecent: (path: string) => {
      actions.home.hideHome();
      if (explorer.openRecentFolder !== undefined) void explorer.openRecentFolder(path);
    },
    openAppearance: () => store.setState({ settingsOpen: true }),
    openTerminal: () => {
      actions.home.hideHome();
      store.setState({ terminalOpen: true });
    },
    openPalette: () => {
      actions.home.hideHome();
      actions.palette.setPaletteMode("commands");
    },
  };
}

export type HomePageActions = ReturnType<typeof homePageActions>;
