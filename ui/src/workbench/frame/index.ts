export { preloadViews, Workbench } from "./Workbench";
