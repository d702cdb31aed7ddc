export { OutlineView } from "./OutlineView";
