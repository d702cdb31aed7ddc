import { lazy, Suspense, type ComponentType, type ReactNode } from "react";

// Views load on first use, so the first chunk carries only the frame itself, the tab strip, the
// home page and the status bar; the explorer follows at once.

export function lazyNamed<P extends object>(
  load: () => Promise<Record<string, unknown>>,
  name: string,
): ComponentType<P> {
  return lazy(async () => ({ default: (await load())[name] as ComponentType<P> }));
}

export const ExplorerView = lazyNamed(() => import("../explorer"), "ExplorerView");
export const SearchView = lazyNamed(() => import("../search"), "SearchView");
export const OutlineView = lazyNamed(() => import("../explorer/outline"), "OutlineView");
export const TerminalPanel = lazyNamed(() => import("../terminal"), "TerminalPanel");
export const ProblemsPanel = lazyNamed(() => import("../statusbar/problems"), "ProblemsPanel");
export const Palette = lazyNamed(() => import("../palette"), "Palette");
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

/** Draws a lazily loaded view, with nothing in its place while it loads. */
export function Slot({ children }: { children: ReactNode }) {
  return <Suspense fallback={null}>{children}</Suspense>;
}
