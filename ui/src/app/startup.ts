import { hostBackend } from "../services/backend";
import { localStore } from "../services/storage";
import { windowTimers } from "../services/timers";
import { anyModified } from "../state/documents";
import { startupEffects } from "../state/effects";
import { watchGitView } from "../state/git";
import { restoreNewerDrafts, startPersistence, type DraftsCopy } from "../state/persistence";
import { EFFECTS_KEY } from "../state/storage";
import { watchOpenFolder } from "./folderWatch";
import { actions, store } from "./store";

let started = false;

/** Work that waits for the workbench's first paint. */
export function afterFirstPaint(): void {
  if (started) return;
  started = true;
  const root = document.documentElement;
  const effects = startupEffects(localStore.get(EFFECTS_KEY));
  for (const [name, value] of Object.entries(effects.attributes)) root.setAttribute(name, value);
  for (const [name, value] of Object.entries(effects.properties))
    root.style.setProperty(name, value);
  void actions.settings.detectScreenReader();
  void actions.plugins.loadDiskExtensions();
  void actions.explorer.openStartupPaths();
  // The drafts also go, sooner, into a flushed copy in the data folder; a copy newer than the
  // web view's storage (a kill before it reached the disk) is taken at start.
  const draftsCopy: DraftsCopy = {
    write: (content) => void hostBackend.invoke("drafts_write", { content }).catch(() => null),
    read: () => hostBackend.invoke("drafts_read"),
  };
  void restoreNewerDrafts(store, localStore, draftsCopy).then(() =>
    actions.tabs.recoverSaveBackups(),
  );
  const persistence = startPersistence(store, localStore, windowTimers, draftsCopy);
  // Closing the window or reloading asks first while a document has unsaved changes (the web
  // view's own leave-page confirmation); the drafts take the last keys either way.
  window.addEventListener("beforeunload", (event) => {
    if (!anyModified(store.getState().tabs)) return;
    event.preventDefault();
    // WebKit asks only when the return value is set; an empty text adds no words of our own.
    event.returnValue = "";
  });
  window.addEventListener("pagehide", persistence.writeDrafts);
  watchGitView(store, actions.git.refreshGit);
  // A quiet fetch every few minutes keeps the branch's counts fresh (a preference).
  actions.gitRemote.startAutoFetch();
  watchOpenFolder();
  // The account client is made a moment later, so a kept session is refreshed in the background.
  windowTimers.setTimeout(() => void actions.account.connectAccount(), 500);
  root.dataset.appReady = "true";
}
