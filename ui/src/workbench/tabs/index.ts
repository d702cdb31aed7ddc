export { TabStrip } from "./TabStrip";
