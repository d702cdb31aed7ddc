import { describe, expect, it } from "vitest";
import { OFFLINE_HEADER, offlineAnswer } from "../engines/offlineAssistant";
import type { Backend } from "../services/backend";
import { memoryStore } from "../services/storage";
import {
  buildPrompt,
  PROMPT_PREAMBLE,
  type AssistantMessage,
  type AssistantState,
} from "./assistant";
import { canSend } from "./assistantChoices";
import { tableBackend, testServices } from "./testSupport";
import { createInitialState, createWorkbenchStore, workbenchActions } from "./workbench";
import type { WorkbenchState } from "./workbench";

const DOC = { id: 1, path: "/p/app.py", name: "app.py", value: "x = 1\n", savedValue: "" };

function workbench(backend: Backend, state: Partial<WorkbenchState> = {}) {
  const kv = memoryStore();
  const store = createWorkbenchStore({
    ...createInitialState(kv),
    tabs: [DOC],
    activeTabId: 1,
    ...state,
  });
  const { services } = testServices(store, backend);
  const { assistant } = workbenchActions(store, services);
  return { store, assistant, get: store.getState };
}

const conversation = (pairs: number): AssistantMessage[] =>
  Array.from({ length: pairs }, (_, i) => [
    { role: "user" as const, text: `q${i + 1}` },
    { role: "assistant" as const, text: `a${i + 1}` },
  ]).flat();

/** A loopback-free back end whose reply the test releases by hand. */
function heldBackend() {
  let release: (reply: string) => void = () => {};
  let reject: (text: string) => void = () => {};
  const backend = tableBackend({
    ollama_chat: () =>
      new Promise<string>((resolve, fail) => {
        release = resolve;
        reject = (text) => fail(new Error(text));
      }),
  });
  return { backend, release: (r: string) => release(r), reject: (t: string) => reject(t) };
}

describe("the prompt", () => {
  it("with an empty history has four line breaks between the preamble and the question", () => {
    expect(buildPrompt([], "Что это?", null)).toBe(`${PROMPT_PREAMBLE}\n\n\n\nВопрос: Что это?`);
  });

  it("writes the last 8 messages by role, separated by two line breaks", () => {
    const prompt = buildPrompt(conversation(5), "next", null);
    const body = [
      "Пользователь: q2",
      "Ассистент: a2",
      "Пользователь: q3",
      "Ассистент: a3",
      "Пользователь: q4",
      "Ассистент: a4",
      "Пользователь: q5",
      "Ассистент: a5",
    ].join("\n\n");
    expect(prompt).toBe(`${PROMPT_PREAMBLE}\n\n${body}\n\nВопрос: next`);
  });

  it("cuts each message at 4,000 characters and the document at 18,000", () => {
    const long = "м".repeat(5000);
    const code = "c".repeat(20000);
    const prompt = buildPrompt([{ role: "user", text: long }], "q", { name: "big.ts", text: code });
    expect(prompt).toBe(
      `${PROMPT_PREAMBLE}\n\nПользователь: ${"м".repeat(4000)}\n\nВопрос: q\n\nФайл big.ts:\n\`\`\`\n${"c".repeat(18000)}\n\`\`\``,
    );
  });

  it("never splits a character made of two UTF-16 units", () => {
    const text = `${"a".repeat(3999)}😀tail`;
    expect(buildPrompt([{ role: "assistant", text }], "q", null)).toContain(
      `Ассистент: ${"a".repeat(3999)}\n\nВопрос`,
    );
  });
});

describe("the send button", () => {
  const base = createInitialState(memoryStore());
  it.each<[Partial<AssistantState>, boolean]>([
    [{ aiMode: "offline", aiInput: "hi" }, true],
    [{ aiMode: "offline", aiInput: "   \n" }, false],
    [{ aiMode: "offline", aiInput: "hi", aiBusy: true }, false],
    [{ aiMode: "ollama", aiInput: "hi" }, true],
    [{ aiMode: "ollama", aiInput: "hi", aiBusy: true }, false],
    [{ aiMode: "gemini", aiInput: "hi", geminiKey: "" }, false],
    [{ aiMode: "gemini", aiInput: "hi", geminiKey: "   " }, false],
    [{ aiMode: "gemini", aiInput: "hi", geminiKey: "k" }, true],
    [{ aiMode: "gemini", aiInput: " ", geminiKey: "k" }, false],
    [{ aiMode: "gemini", aiInput: "hi", geminiKey: "k", aiBusy: true }, false],
  ])("%j: enabled %s", (change, enabled) => {
    expect(canSend({ ...base, ...change })).toBe(enabled);
  });
});

describe("asking", () => {
  it("offline answers at once from the untrimmed question, the attached code and the problems", async () => {
    const problems = [{ line: 3, message: "bad", severity: 8 }];
    const { assistant, get } = workbench(tableBackend({}), {
      aiMode: "offline",
      aiInput: "  найди ошибки ",
      aiIncludeCode: true,
      problems,
    });
    await assistant.askAssistant();
    const answer = offlineAnswer("  найди ошибки ", DOC.value, "app.py", problems);
    expect(get()).toMatchObject({
      aiAnswer: answer,
      aiBusy: false,
      aiHistory: [
        { role: "user", text: "найди ошибки" },
        { role: "assistant", text: answer },
      ],
    });
  });

  it("offline without the attach flag passes no code but the file name", async () => {
    const { assistant, get } = workbench(tableBackend({}), { aiInput: "объясни" });
    await assistant.askAssistant();
    expect(get().aiAnswer).toBe(offlineAnswer("объясни", "", "app.py", []));
    expect(get().aiAnswer.startsWith(OFFLINE_HEADER)).toBe(true);
  });

  it("Ollama shows the waiting line, sends the trimmed model and the prompt, then the reply lands", async () => {
    const held = heldBackend();
    const history = conversation(1);
    const { assistant, get } = workbench(held.backend, {
      aiMode: "ollama",
      aiModel: "  qwen2.5-coder:1.5b ",
      aiInput: " Почему? ",
      aiHistory: history,
      aiIncludeCode: true,
    });
    const pending = assistant.askAssistant();
    expect(get()).toMatchObject({ aiBusy: true, aiAnswer: "Ожидаю ответ локальной модели..." });
    expect(held.backend.calls).toEqual([
      [
        "ollama_chat",
        {
          model: "qwen2.5-coder:1.5b",
          prompt: buildPrompt(history, "Почему?", { name: "app.py", text: DOC.value }),
        },
      ],
    ]);
    held.release("Потому что.");
    await pending;
    expect(get()).toMatchObject({
      aiBusy: false,
      aiAnswer: "Потому что.",
      aiHistory: [
        ...history,
        { role: "user", text: "Почему?" },
        { role: "assistant", text: "Потому что." },
      ],
      aiInput: " Почему? ",
    });
  });

  it("Gemini sends the key as typed and the chosen model", async () => {
    const backend = tableBackend({ gemini_chat: () => "ok" });
    const { assistant, get } = workbench(backend, {
      aiMode: "gemini",
      geminiKey: " key-1 ",
      geminiModel: "gemini-2.5-pro",
      aiInput: "q",
    });
    const pending = assistant.askAssistant();
    expect(get().aiAnswer).toBe("Gemini обрабатывает запрос...");
    await pending;
    expect(backend.calls).toEqual([
      [
        "gemini_chat",
        { apiKey: " key-1 ", model: "gemini-2.5-pro", prompt: buildPrompt([], "q", null) },
      ],
    ]);
    expect(get().aiAnswer).toBe("ok");
  });

  it.each([
    ["ollama", "ollama_chat", "model 'x' not found", "Ошибка Ollama: model 'x' not found"],
    [
      "gemini",
      "gemini_chat",
      "Gemini HTTP 400: bad key",
      "Ошибка Google Gemini: Gemini HTTP 400: bad key",
    ],
  ] as const)(
    "a %s failure shows the prefixed text and leaves the history",
    async (mode, cmd, text, shown) => {
      const history = conversation(2);
      const backend = tableBackend({
        [cmd]: () => {
          throw new Error(text);
        },
      });
      const { assistant, get } = workbench(backend, {
        aiMode: mode,
        geminiKey: "k",
        aiInput: "q",
        aiHistory: history,
      });
      await assistant.askAssistant();
      expect(get()).toMatchObject({ aiAnswer: shown, aiHistory: history, aiBusy: false });
    },
  );

  it("an empty reply shows its notice while the history keeps the empty answer", async () => {
    const { assistant, get } = workbench(tableBackend({ ollama_chat: () => "" }), {
      aiMode: "ollama",
      aiInput: "q",
    });
    await assistant.askAssistant();
    expect(get().aiAnswer).toBe("Модель вернула пустой ответ");
    expect(get().aiHistory).toEqual([
      { role: "user", text: "q" },
      { role: "assistant", text: "" },
    ]);
  });

  it("the 13th answered question drops the first pair", async () => {
    const { assistant, get } = workbench(tableBackend({}), {
      aiHistory: conversation(12),
      aiInput: "hello",
    });
    await assistant.askAssistant();
    const history = get().aiHistory;
    expect(history).toHaveLength(24);
    expect(history[0]).toEqual({ role: "user", text: "q2" });
    expect(history[22]).toEqual({ role: "user", text: "hello" });
  });

  it("one request at a time; a new dialog or a switched engine does not stop the reply", async () => {
    const held = heldBackend();
    const { assistant, get } = workbench(held.backend, { aiMode: "ollama", aiInput: "q" });
    const pending = assistant.askAssistant();
    await assistant.askAssistant();
    expect(held.backend.calls).toHaveLength(1);
    assistant.newDialog();
    assistant.setMode("gemini");
    assistant.setOpen(false);
    held.reject("down");
    await pending;
    expect(get()).toMatchObject({ aiAnswer: "Ошибка Ollama: down", aiBusy: false, aiHistory: [] });
  });

  it("a blank question sends nothing", async () => {
    const backend = tableBackend({});
    const { assistant, get } = workbench(backend, { aiMode: "ollama", aiInput: " \n " });
    await assistant.askAssistant();
    expect(backend.calls).toEqual([]);
    expect(get().aiAnswer).toBe("");
  });

  it("a new dialog keeps engine, models, key and the attach flag", () => {
    const { assistant, get } = workbench(tableBackend({}), {
      aiMode: "gemini",
      geminiKey: "k",
      aiIncludeCode: true,
      aiHistory: conversation(1),
      aiAnswer: "a",
      aiInput: "q",
    });
    assistant.newDialog();
    expect(get()).toMatchObject({
      aiMode: "gemini",
      geminiKey: "k",
      aiIncludeCode: true,
      aiHistory: [],
      aiAnswer: "",
      aiInput: "",
    });
  });

  it("only the engine and the Ollama model are stored", async () => {
    const kv = memoryStore();
    const { startPersistence } = await import("./persistence");
    const store = createWorkbenchStore(createInitialState(kv));
    const { services } = testServices(store, tableBackend({}));
    const { assistant } = workbenchActions(store, services);
    startPersistence(store, kv, services.timers);
    assistant.setMode("gemini");
    assistant.setModel("llama3:8b");
    assistant.setGeminiKey("SECRET-KEY-123");
    assistant.setInput("question");
    expect(kv.get("veltrane.aiMode")).toBe("gemini");
    expect(kv.get("veltrane.aiModel")).toBe("llama3:8b");
    expect(JSON.stringify(kv.writes)).not.toContain("SECRET-KEY-123");
    expect(JSON.stringify(kv.writes)).not.toContain("question");
  });
});
