import { currentText } from "../services/activeEditor";
import { isHostUnavailable } from "../services/backend";
import type { EditionInfo, InstalledPlugin, InstalledTemplate } from "../services/records";
import type { Document } from "./documents";
import { showError, type FrameState } from "./frame";
import type { HomeState } from "./home";
import type { WorkbenchServices } from "./services";
import type { SettingsState } from "./settings";
import type { Slice } from "./slice";
import type { StoredFields } from "./storage";
import { activeDocument, type TabsState } from "./tabs";

// The plugin catalogue with its text tools, and the add-ons of an installed copy.

export interface PluginsState {
  /** Enabled built-in tool ids, in the order they were enabled. */
  enabledPlugins: string[];
  /** Starred tool ids, in the order they were starred. */
  pluginFavorites: string[];
  pluginQuery: string;
  pluginCategory: string;
  onlyActive: boolean;
  onlyFavorites: boolean;
  /** The install mode; null until the back end answered. */
  editionInfo: EditionInfo | null;
  installedPlugins: InstalledPlugin[];
  installedTemplates: InstalledTemplate[];
  /** Why the add-ons could not be read; "" when they could. */
  diskError: string;
}

export function initialPlugins(stored: StoredFields): PluginsState {
  return {
    enabledPlugins: stored.enabledPlugins,
    pluginFavorites: stored.pluginFavorites,
    pluginQuery: "",
    pluginCategory: ALL_CATEGORIES,
    onlyActive: false,
    onlyFavorites: false,
    editionInfo: null,
    installedPlugins: [],
    installedTemplates: [],
    diskError: "",
  };
}

/** The category filter's choice that shows every category. */
export const ALL_CATEGORIES = "Все";

/** The tools the workbench carries out itself against the editor, the clock or the clipboard. */
const EDITOR_TOOL_IDS = ["format", "timestamp", "copyPath"];

export const FORMAT_ACTION = "editor.action.formatDocument";
export const INSERT_SOURCE = "installed-plugin";

/** The list with `id` removed, and appended at the end when `on`. */
function withId(list: readonly string[], id: string, on: boolean): string[] {
  const rest = list.filter((entry) => entry !== id);
  return on ? [...rest, id] : rest;
}

/** The current local date and time in the default locale's short form. */
function shortDateTime(): string {
  return new Date().toLocaleString(undefined, { dateStyle: "short", timeStyle: "short" });
}

type PluginsSlice = Slice<
  PluginsState & TabsState & HomeState & FrameState & Pick<SettingsState, "tabSize">
>;

export function pluginsActions(store: PluginsSlice, services: WorkbenchServices) {
  const get = store.getState;
  const set = store.setState;
  const { backend } = services;
  const notify = (text: string) => set({ notice: { text } });

  /** Replaces the whole text of a document, if it is still open. */
  const replaceValue = (id: number, value: string) =>
    set((state) => ({
      tabs: state.tabs.map((doc) =>
        doc.id === id && currentText(doc) !== value ? { ...doc, value, modified: undefined } : doc,
      ),
    }));

  const runEditorTool = async (id: string, doc: Document) => {
    if (id === "copyPath") {
      if (doc.path === null) {
        notify("У файла пока нет пути. Сохрани его.");
        return;
      }
      try {
        await services.clipboard.writeText(doc.path);
        notify("Путь скопирован");
      } catch (failure) {
        showError(store, failure);
      }
      return;
    }
    if (id === "format") {
      if (services.editor()?.runAction(FORMAT_ACTION) !== true) {
        notify("Форматтер недоступен для этого языка");
      }
      return;
    }
    // timestamp
    replaceValue(doc.id, shortDateTime() + "\n" + currentText(doc));
  };

  const actions = {
    /** Reads the add-ons of an installed copy; nothing outside the program's window. */
    loadDiskExtensions: async () => {
      try {
        const [editionInfo, installedPlugins, installedTemplates] = await Promise.all([
          backend.invoke("edition_info"),
          backend.invoke("list_installed_plugins"),
          backend.invoke("list_installed_templates"),
        ]);
        set({ editionInfo, installedPlugins, installedTemplates, diskError: "" });
      } catch (failure) {
        if (isHostUnavailable(failure)) return;
        set({ diskError: failure instanceof Error ? failure.message : String(failure) });
      }
    },

    setPluginQuery: (pluginQuery: string) => set({ pluginQuery }),
    setPluginCategory: (pluginCategory: string) => set({ pluginCategory }),
    toggleOnlyActive: () => set((state) => ({ onlyActive: !state.onlyActive })),
    toggleOnlyFavorites: () => set((state) => ({ onlyFavorites: !state.onlyFavorites })),
    resetFilters: () =>
      set({
        pluginQuery: "",
        pluginCategory: ALL_CATEGORIES,
        onlyActive: false,
        onlyFavorites: false,
      }),

    /** Switching on moves the id to the end of the list; switching off removes it. */
    setPluginEnabled: (id: string, on: boolean) =>
      set((state) => ({ enabledPlugins: withId(state.enabledPlugins, id, on) })),

    toggleFavorite: (id: string) =>
      set((state) => ({
        pluginFavorites: withId(state.pluginFavorites, id, !state.pluginFavorites.includes(id)),
      })),

    /** Appends the given ids (the filtered list) that are not enabled yet, in their order. */
    enableTools: (ids: readonly string[]) =>
      set((state) => ({
        enabledPlugins: [
          ...state.enabledPlugins,
          ...ids.filter(
            (id, index) => !state.enabledPlugins.includes(id) && ids.indexOf(id) === index,
          ),
        ],
      })),

    /** Removes the given ids (the filtered list) from the enabled ones. */
    disableTools: (ids: readonly string[]) =>
      set((state) => ({ enabledPlugins: state.enabledPlugins.filter((id) => !ids.includes(id)) })),

    /** Runs an enabled tool on the whole text of the active document. */
    runTool: async (id: string) => {
      const state = get();
      if (!state.enabledPlugins.includes(id)) return;
      const doc = activeDocument(state);
      if (doc === undefined) {
        notify(id === "copyPath" ? "У файла пока нет пути. Сохрани его." : "Сначала открой файл");
        return;
      }
      if (EDITOR_TOOL_IDS.includes(id)) {
        await runEditorTool(id, doc);
        return;
      }
      // The catalogue's tools load on their first run, not with the page.
      const { runCatalogueTool } = await import("./pluginRuns");
      await runCatalogueTool(id, doc, { services, tabSize: state.tabSize, notify, replaceValue });
    },

    /** Puts an installed plugin's text at the caret (or replaces the selection). */
    insertPlugin: (plugin: InstalledPlugin) => {
      const doc = activeDocument(get());
      if (doc === undefined) {
        notify("Сначала открой файл");
        return;
      }
      if (!services.insertText(plugin.insert_text, INSERT_SOURCE)) {
        replaceValue(doc.id, currentText(doc) + plugin.insert_text);
      }
      notify("Плагин " + plugin.name + " применён");
    },

    /** Opens a template's text as a new document without a path and without changes. */
    openTemplate: (template: InstalledTemplate) => {
      const id = get().nextDocumentId;
      const doc: Document = {
        id,
        path: null,
        name: template.name,
        value: template.content,
        savedValue: template.content,
      };
      set((state) => ({
        nextDocumentId: id + 1,
        tabs: [...state.tabs, doc],
        activeTabId: id,
        homeVisible: false,
      }));
      notify("Шаблон " + template.language + " загружен в редактор");
    },
  };
  return actions;
}
