import { localStore } from "../services/storage";
import { windowTimers } from "../services/timers";
import { startupEffects } from "../state/effects";
import { watchGitView } from "../state/git";
import { startPersistence } from "../state/persistence";
import { EFFECTS_KEY } from "../state/storage";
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
  void actions.plugins.loadDiskExtensions();
  startPersistence(store, localStore, windowTimers);
  watchGitView(store, actions.git.refreshGit);
  root.dataset.appReady = "true";
}
