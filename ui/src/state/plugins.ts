import { isHostUnavailable } from "../services/backend";
import type { EditionInfo, InstalledPlugin, InstalledTemplate } from "../services/records";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";
import type { StoredFields } from "./storage";

// The plugin catalogue with its text tools, and the add-ons of an installed copy.

export interface PluginsState {
  /** Enabled built-in tool ids. */
  enabledPlugins: string[];
  pluginFavorites: string[];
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
    editionInfo: null,
    installedPlugins: [],
    installedTemplates: [],
    diskError: "",
  };
}

export function pluginsActions(store: Slice<PluginsState>, services: WorkbenchServices) {
  const { backend } = services;
  return {
    /** Reads the add-ons of an installed copy; nothing outside the program's window. */
    loadDiskExtensions: async () => {
      try {
        const [editionInfo, installedPlugins, installedTemplates] = await Promise.all([
          backend.invoke("edition_info"),
          backend.invoke("list_installed_plugins"),
          backend.invoke("list_installed_templates"),
        ]);
        store.setState({ editionInfo, installedPlugins, installedTemplates, diskError: "" });
      } catch (failure) {
        if (isHostUnavailable(failure)) return;
        store.setState({ diskError: failure instanceof Error ? failure.message : String(failure) });
      }
    },
  };
}
