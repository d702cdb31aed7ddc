import type { WorkbenchActions, WorkbenchState } from "./workbench";

// What the home page's buttons do. Most of them lead into other areas, so they are wired here
// from those areas' actions.

interface StoreAccess {
  setState(change: Partial<WorkbenchState>): void;
}

export function homePageActions(store: StoreAccess, actions: WorkbenchActions) {
  const openAssistant = () => store.setState({ aiOpen: true });
  const openFolderDialog = () => void actions.explorer.openFolderDialog();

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
    showGit: () => actions.frame.showView("git"),
    showPlugins: () => actions.frame.showView("plugins"),
    openRecent: (path: string) => {
      actions.home.hideHome();
      void actions.explorer.openRecentFolder(path);
    },
    openAppearance: () => store.setState({ settingsOpen: true }),
    openRemote: () => void actions.explorer.openRemoteFolderPrompt(),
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
