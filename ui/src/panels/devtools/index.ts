export { DevToolsPanel } from "./DevToolsPanel";
