import type { AiMode, StoredFields } from "./storage";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";

// The AI assistant drawer.

export interface AssistantState {
  /** The AI drawer is shown. */
  aiOpen: boolean;
  aiMode: AiMode;
  /** The Ollama model. */
  aiModel: string;
}

export function initialAssistant(stored: StoredFields): AssistantState {
  return { aiOpen: false, aiMode: stored.aiMode, aiModel: stored.aiModel };
}

export function assistantActions(_store: Slice<AssistantState>, _services: WorkbenchServices) {
  return {};
}
