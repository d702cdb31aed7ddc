export { AssistantDrawer } from "./AssistantDrawer";
