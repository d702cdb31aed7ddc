export { AccountPanel } from "./AccountPanel";
