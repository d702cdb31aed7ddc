import type { ReactNode } from "react";

/**
 * The settings dialog with themes and effects. Drawn by the frame, which hands it the account
 * page; empty until built.
 */
export function SettingsDialog(_props: { accountPage: ReactNode }) {
  return null;
}
