export { ExplorerView } from "./ExplorerView";
