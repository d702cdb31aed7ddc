export { SnippetsPanel } from "./SnippetsPanel";
