/** The sidebar's explorer and outline views. Drawn by the frame; empty until the area is built. */
export function ExplorerView() {
  return null;
}
