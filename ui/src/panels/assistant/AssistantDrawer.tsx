/** The AI assistant drawer. Drawn by the frame; empty until the area is built. */
export function AssistantDrawer() {
  return null;
}
