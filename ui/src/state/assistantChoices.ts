import type { AssistantState, GeminiModel } from "./assistant";

// What the assistant drawer offers and when it may send: loaded with the drawer, not with the
// page.

export const GEMINI_MODELS: readonly { id: GeminiModel; label: string }[] = [
  { id: "gemini-2.5-flash", label: "Gemini 2.5 Flash" },
  { id: "gemini-2.5-pro", label: "Gemini 2.5 Pro" },
  { id: "gemini-2.0-flash", label: "Gemini 2.0 Flash" },
];

/** The send button is enabled when nothing runs, a question is typed and Gemini has a key. */
export function canSend(state: AssistantState): boolean {
  if (state.aiBusy || state.aiInput.trim() === "") return false;
  return state.aiMode !== "gemini" || state.geminiKey.trim() !== "";
}
