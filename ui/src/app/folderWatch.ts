import type { WatchEvent } from "../services/records";
import type { Subscription } from "../services/streams";
import { actions, store } from "./store";

// Follows the open folder on disk: a watch of it is kept while it is open, and what other programs
// change there reaches the explorer (refreshed, expansion kept) and the open documents (which look
// at their files again). A folder too large to watch is refreshed when the window gets the focus.
// A remote folder's watch starts again whenever its connection does.

const onEvent = (event: WatchEvent, tooLarge: () => void) => {
  if ("overflow" in event) {
    tooLarge();
    return;
  }
  void actions.explorer.refreshTree();
  if ("paths" in event) void actions.tabs.filesChanged(event.paths, event.more);
};

export function watchOpenFolder(): void {
  let watched: string | null = null;
  let subscription: Promise<Subscription | null> = Promise.resolve(null);
  let refreshOnFocus = false;

  window.addEventListener("focus", () => {
    if (!refreshOnFocus) return;
    void actions.explorer.refreshTree();
    void actions.tabs.filesChanged([], true);
  });

  const follow = (root: string | null, again = false) => {
    if (root === watched && !again) return;
    watched = root;
    refreshOnFocus = false;
    const previous = subscription;
    void previous.then((old) => old?.end()).catch(() => undefined);
    if (root === null) {
      subscription = Promise.resolve(null);
      return;
    }
    subscription = import("../services/streams")
      .then(({ hostStreams }) =>
        hostStreams.open(
          "watch_folder_start",
          {
            event: (event) =>
              onEvent(event, () => {
                // Said once per folder; from now on the focus refreshes it.
                refreshOnFocus = true;
                store.setState({ notice: { key: "frame.watchLimit" } });
              }),
            // A watch that failed: the explorer's refresh button and the focus still work.
            end: (error) => {
              if (error !== null) refreshOnFocus = true;
            },
          },
          { root },
        ),
      )
      .catch(() => {
        refreshOnFocus = true;
        return null;
      });
  };

  follow(store.getState().root);
  store.subscribe((next, previous) => {
    // Open documents read before the remote folder's connection existed are read again there.
    if (next.remote !== null && next.remote.uri !== previous.remote?.uri) {
      void actions.tabs.filesChanged([], true);
    }
    if (next.root !== previous.root) {
      follow(next.root);
      return;
    }
    // The connection to a remote folder was made again: its watch ended with the old one, and
    // what changed meanwhile is read afresh.
    const reconnections = next.remote?.reconnections ?? 0;
    if (reconnections > (previous.remote?.reconnections ?? 0)) {
      follow(next.root, true);
      void actions.explorer.refreshTree();
      void actions.tabs.filesChanged([], true);
    }
  });
}
