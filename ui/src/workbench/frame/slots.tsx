import { lazy, Suspense, useState, type ComponentType, type ReactNode } from "react";

// Views load on first use, so the first chunk carries only the frame itself, the tab strip, the
// home page and the status bar; the explorer follows at once. The views a person reaches within
// seconds are loaded in idle time after the first paint (`preloadViews`).

/** A lazily loaded view that can be loaded ahead of its first use. */
export type LazyView<P extends object> = ComponentType<P> & { preload(): Promise<unknown> };

export function lazyNamed<P extends object>(
  load: () => Promise<Record<string, unknown>>,
  name: string,
): LazyView<P> {
  let loaded: ComponentType<P> | null = null;
  const fetch = async () => {
    loaded ??= (await load())[name] as ComponentType<P>;
    return loaded;
  };
  const Lazy = lazy(async () => ({ default: await fetch() }));
  // A view loaded ahead is drawn at once, without a round through its Suspense boundary; which
  // of the two is drawn is chosen once per mount, so the view is never mounted twice.
  function View(props: P) {
    const [Shown] = useState<ComponentType<P>>(() => loaded ?? Lazy);
    return <Shown {...props} />;
  }
  return Object.assign(View, { preload: fetch });
}

export const ExplorerView = lazyNamed(() => import("../explorer"), "ExplorerView");
export const SearchView = lazyNamed(() => import("../search"), "SearchView");
export const OutlineView = lazyNamed(() => import("../explorer/outline"), "OutlineView");
export const TerminalPanel = lazyNamed(() => import("../terminal"), "TerminalPanel");
export const ProblemsPanel = lazyNamed(() => import("../statusbar/problems"), "ProblemsPanel");
export const Palette = lazyNamed(() => import("../palette"), "Palette");
export const RunDebugView = lazyNamed(() => import("../debug"), "RunDebugView");
export const DebugConsole = lazyNamed(() => import("../debug"), "DebugConsole");
export const GitPanel = lazyNamed(() => import("../../panels/git"), "GitPanel");
export const PluginsPanel = lazyNamed(() => import("../../panels/plugins"), "PluginsPanel");
export const SnippetsPanel = lazyNamed<{ view: "bookmarks" | "snippets" | "dashboard" }>(
  () => import("../../panels/snippets"),
  "SnippetsPanel",
);
export const AssistantDrawer = lazyNamed(() => import("../../panels/assistant"), "AssistantDrawer");
export const SettingsDialog = lazyNamed<{ accountPage: ReactNode }>(
  () => import("../../panels/settings"),
  "SettingsDialog",
);
export const AccountPanel = lazyNamed(() => import("../../panels/account"), "AccountPanel");
export const DevToolsPanel = lazyNamed(() => import("../../panels/devtools"), "DevToolsPanel");

/** Runs `work` when the page is idle (or a moment later where idle callbacks are missing). */
function whenIdle(work: () => void): void {
  if (typeof window.requestIdleCallback === "function")
    window.requestIdleCallback(work, { timeout: 2000 });
  else window.setTimeout(work, 200);
}

/**
 * Loads views one after the other in idle time, small ones first. Failures are left to the
 * view's own load on first use.
 */
export function preloadInIdleTime(views: readonly { preload(): Promise<unknown> }[]): void {
  const next = (index: number) => {
    if (index >= views.length) return;
    whenIdle(() => {
      views[index].preload().then(
        () => next(index + 1),
        () => next(index + 1),
      );
    });
  };
  next(0);
}

/** Draws a lazily loaded view, with nothing in its place while it loads. */
export function Slot({ children }: { children: ReactNode }) {
  return <Suspense fallback={null}>{children}</Suspense>;
}
