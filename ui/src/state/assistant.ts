import { currentText } from "../services/activeEditor";
import type { Document } from "./documents";
import type { AiMode, StoredFields } from "./storage";
import type { StatusbarState } from "./statusbar";
import type { TabsState } from "./tabs";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";

// The AI assistant drawer: three engines answer questions about the open file. The offline engine
// runs in the page; Ollama and Gemini are reached through the back end with one prompt text that
// folds in the recent conversation and, when asked for, the active document.

export type GeminiModel = "gemini-2.5-flash" | "gemini-2.5-pro" | "gemini-2.0-flash";
export interface AssistantMessage {
  role: "user" | "assistant";
  text: string;
}

export interface AssistantState {
  /** The AI drawer is shown. */
  aiOpen: boolean;
  aiMode: AiMode;
  /** The Ollama model. */
  aiModel: string;
  /** The Gemini API key: in page memory only, never stored anywhere. */
  geminiKey: string;
  geminiModel: GeminiModel;
  /** The key box shows the key in clear. */
  keyVisible: boolean;
  /** Attach the active document's text to the question. */
  aiIncludeCode: boolean;
  /** The conversation, at most the last HISTORY_MAX messages. */
  aiHistory: AssistantMessage[];
  /** The question box. */
  aiInput: string;
  /** The answer box. */
  aiAnswer: string;
  aiBusy: boolean;
}

export const HISTORY_MAX = 24;
/** Messages shown in the drawer and folded into the prompt. */
export const RECENT_MESSAGES = 8;
export const PROMPT_MESSAGE_MAX = 4000;
export const PROMPT_CODE_MAX = 18000;

export const PROMPT_PREAMBLE =
  "Ты помощник программиста Veltrane Studio. Отвечай по-русски, структурированно, с примерами кода. Не выполняй команды и не заявляй об изменении файлов.";
export const EMPTY_REPLY = "Модель вернула пустой ответ";
export const WAITING_LINES = {
  gemini: "Gemini обрабатывает запрос...",
  ollama: "Ожидаю ответ локальной модели...",
} as const;
export const ENGINE_NAMES = { gemini: "Google Gemini", ollama: "Ollama" } as const;

export function initialAssistant(stored: StoredFields): AssistantState {
  return {
    aiOpen: false,
    aiMode: stored.aiMode,
    aiModel: stored.aiModel,
    geminiKey: "",
    geminiModel: "gemini-2.5-flash",
    keyVisible: false,
    aiIncludeCode: false,
    aiHistory: [],
    aiInput: "",
    aiAnswer: "",
    aiBusy: false,
  };
}

/** The first `count` UTF-16 units of a text, without splitting a surrogate pair. */
export function cutText(text: string, count: number): string {
  if (text.length <= count) return text;
  const code = text.charCodeAt(count - 1);
  const end = code >= 0xd800 && code <= 0xdbff ? count - 1 : count;
  return text.slice(0, end);
}

export interface Attachment {
  name: string;
  text: string;
}

/**
 * The one prompt text sent to a model: the preamble, the last messages of the conversation, the
 * question and, when given, the attached document.
 */
export function buildPrompt(
  history: readonly AssistantMessage[],
  question: string,
  attachment: Attachment | null,
): string {
  const messages = history
    .slice(-RECENT_MESSAGES)
    .map(
      (message) =>
        `${message.role === "user" ? "Пользователь" : "Ассистент"}: ${cutText(message.text, PROMPT_MESSAGE_MAX)}`,
    )
    .join("\n\n");
  let prompt = `${PROMPT_PREAMBLE}\n\n${messages}\n\nВопрос: ${question}`;
  if (attachment !== null) {
    prompt += `\n\nФайл ${attachment.name}:\n\`\`\`\n${cutText(attachment.text, PROMPT_CODE_MAX)}\n\`\`\``;
  }
  return prompt;
}

/** The history with the new messages, keeping its last HISTORY_MAX. */
function appended(
  history: readonly AssistantMessage[],
  ...messages: AssistantMessage[]
): AssistantMessage[] {
  return [...history, ...messages].slice(-HISTORY_MAX);
}

function errorText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

// The active document is read from its record's text as the tabs keep it.
function activeDocumentOf(state: Pick<TabsState, "tabs" | "activeTabId">): Document | undefined {
  return state.tabs.find((doc) => doc.id === state.activeTabId);
}

type AssistantSlice = Slice<
  AssistantState & Pick<TabsState, "tabs" | "activeTabId"> & Pick<StatusbarState, "problems">
>;

export function assistantActions(store: AssistantSlice, services: WorkbenchServices) {
  const get = store.getState;
  const set = store.setState;
  const { backend } = services;

  return {
    setOpen: (aiOpen: boolean) => set({ aiOpen }),
    toggleOpen: () => set((state) => ({ aiOpen: !state.aiOpen })),
    setMode: (aiMode: AiMode) => set({ aiMode }),
    setModel: (aiModel: string) => set({ aiModel }),
    setGeminiKey: (geminiKey: string) => set({ geminiKey }),
    setGeminiModel: (geminiModel: GeminiModel) => set({ geminiModel }),
    toggleKeyVisible: () => set((state) => ({ keyVisible: !state.keyVisible })),
    setIncludeCode: (aiIncludeCode: boolean) => set({ aiIncludeCode }),
    setInput: (aiInput: string) => set({ aiInput }),

    /** Empties the conversation, the answer and the question; engine, models and key stay. */
    newDialog: () => set({ aiHistory: [], aiAnswer: "", aiInput: "" }),

    askAssistant: async () => {
      const state = get();
      if (state.aiBusy || state.aiInput.trim() === "") return;
      set({ aiBusy: true });
      const question = state.aiInput.trim();
      const doc = activeDocumentOf(state);
      const attachment =
        state.aiIncludeCode && doc !== undefined
          ? { name: doc.name, text: currentText(doc) }
          : null;
      const user: AssistantMessage = { role: "user", text: question };
      const mode = state.aiMode;

      if (mode === "offline") {
        // The offline engine loads on its first use, not with the page.
        const { offlineAnswer } = await import("../engines/offlineAssistant");
        const answer = offlineAnswer(
          state.aiInput,
          attachment?.text ?? "",
          doc?.name ?? "",
          state.problems,
        );
        set((now) => ({
          aiAnswer: answer,
          aiHistory: appended(now.aiHistory, user, { role: "assistant", text: answer }),
          aiBusy: false,
        }));
        return;
      }

      set({ aiAnswer: WAITING_LINES[mode] });
      const prompt = buildPrompt(state.aiHistory, question, attachment);
      try {
        const reply =
          mode === "gemini"
            ? await backend.invoke("gemini_chat", {
                apiKey: state.geminiKey,
                model: state.geminiModel,
                prompt,
              })
            : await backend.invoke("ollama_chat", { model: state.aiModel.trim(), prompt });
        set((now) => ({
          aiAnswer: reply === "" ? EMPTY_REPLY : reply,
          aiHistory: appended(now.aiHistory, user, { role: "assistant", text: reply }),
        }));
      } catch (failure) {
        set({ aiAnswer: `Ошибка ${ENGINE_NAMES[mode]}: ${errorText(failure)}` });
      } finally {
        set({ aiBusy: false });
      }
    },
  };
}
