/** The account panel and the preference sync. Drawn by the frame; empty until the area is built. */
export function AccountPanel() {
  return null;
}
