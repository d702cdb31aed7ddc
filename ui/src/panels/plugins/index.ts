export { PluginsPanel } from "./PluginsPanel";
