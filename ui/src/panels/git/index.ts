export { GitPanel } from "./GitPanel";
