export { StatusBar } from "./StatusBar";
export { useShortcutsAndDiagnostics } from "./useShortcutsAndDiagnostics";
