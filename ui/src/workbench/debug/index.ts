export { RunDebugView } from "./RunDebugView";
export { DebugConsole } from "./DebugConsole";
