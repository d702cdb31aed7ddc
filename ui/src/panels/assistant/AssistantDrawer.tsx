import "./assistant.css";
import { useEffect, useRef } from "react";
import { Bot, Copy, MessageSquarePlus, X } from "lucide-react";
import { actions, useWorkbench } from "../../app/store";
import { useTypedKeys } from "../../app/typeAhead";
import { RECENT_MESSAGES, type GeminiModel } from "../../state/assistant";
import { canSend, GEMINI_MODELS } from "../../state/assistantChoices";
import type { AiMode } from "../../state/storage";

// The AI drawer at the right edge of the window. Answers and questions are drawn as text nodes:
// whatever a model replies is shown, never interpreted as markup.

const ENGINES: readonly { mode: AiMode; label: string }[] = [
  { mode: "offline", label: "⚡ Offline" },
  { mode: "ollama", label: "🧠 Ollama" },
  { mode: "gemini", label: "✦ Gemini API" },
];

const SUGGESTIONS: readonly { label: string; question: string }[] = [
  { label: "Объяснить код", question: "Объясни код открытого файла и предложи улучшения" },
  { label: "Найти ошибки", question: "Найди ошибки в открытом файле и предложи исправления" },
  { label: "Создать тесты", question: "Напиши тесты для функций открытого файла" },
  { label: "Code review", question: "Проведи code review и предложи рефакторинг" },
];

const READY = "VeltraneAI готов. Выбери движок и отправь сообщение.";

function GeminiBox() {
  const key = useWorkbench((s) => s.geminiKey);
  const visible = useWorkbench((s) => s.keyVisible);
  const model = useWorkbench((s) => s.geminiModel);
  const toggleLabel = visible ? "Скрыть ключ" : "Показать ключ";
  return (
    <fieldset className="ai-gemini">
      <legend>Google Gemini API</legend>
      <label className="ai-label" htmlFor="ai-gemini-key">
        API key (только в памяти приложения)
      </label>
      <div className="ai-key-row">
        <input
          id="ai-gemini-key"
          className="ai-input"
          type={visible ? "text" : "password"}
          autoComplete="off"
          spellCheck={false}
          placeholder="Вставь ключ из Google AI Studio"
          value={key}
          onChange={(event) => actions.assistant.setGeminiKey(event.target.value)}
        />
        <button
          type="button"
          className="ai-button"
          title={toggleLabel}
          aria-label={toggleLabel}
          onClick={actions.assistant.toggleKeyVisible}
        >
          {visible ? "Скрыть" : "Показать"}
        </button>
      </div>
      <label className="ai-label" htmlFor="ai-gemini-model">
        Модель
      </label>
      <select
        id="ai-gemini-model"
        className="ai-input"
        value={model}
        onChange={(event) => actions.assistant.setGeminiModel(event.target.value as GeminiModel)}
      >
        {GEMINI_MODELS.map((entry) => (
          <option key={entry.id} value={entry.id}>
            {entry.label}
          </option>
        ))}
      </select>
      <p className="ai-note">
        Ключ не записывается в localStorage или файлы проекта. Он передаётся только внутри запроса к
        Google, который отправляет нативная часть приложения. При закрытии приложения ключ
        потребуется ввести заново.
      </p>
    </fieldset>
  );
}

function History() {
  const history = useWorkbench((s) => s.aiHistory);
  const list = useRef<HTMLOListElement>(null);
  // The newest message is kept in view.
  useEffect(() => {
    const element = list.current;
    if (element !== null) element.scrollTop = element.scrollHeight;
  }, [history]);
  if (history.length === 0) return null;
  const shown = history.slice(-RECENT_MESSAGES);
  const first = history.length - shown.length;
  return (
    <ol ref={list} className="ai-history" aria-label="VeltraneAI">
      {shown.map((message, index) => (
        <li key={first + index} className={`ai-bubble ai-${message.role}`}>
          <strong>{message.role === "user" ? "Ты" : "VeltraneAI"}</strong>
          <div className="ai-text">{message.text}</div>
        </li>
      ))}
    </ol>
  );
}

export function AssistantDrawer() {
  const mode = useWorkbench((s) => s.aiMode);
  const model = useWorkbench((s) => s.aiModel);
  const includeCode = useWorkbench((s) => s.aiIncludeCode);
  const input = useWorkbench((s) => s.aiInput);
  const question = useRef<HTMLTextAreaElement>(null);
  useTypedKeys("assistant", question, { set: actions.assistant.setInput });
  const answer = useWorkbench((s) => s.aiAnswer);
  const busy = useWorkbench((s) => s.aiBusy);
  const sendEnabled = useWorkbench(canSend);

  const copy = () => {
    // Copying reports nothing, neither success nor failure.
    navigator.clipboard?.writeText(answer).catch(() => {});
  };

  return (
    <div className="ai-anchor">
      <aside className="ai-drawer" aria-label="VeltraneAI">
        <header className="ai-heading">
          <Bot size={16} aria-hidden className="ai-robot" />
          <h2>VeltraneAI · Gemini</h2>
          <button
            type="button"
            className="ai-icon"
            title="Новый диалог"
            aria-label="Новый диалог"
            onClick={actions.assistant.newDialog}
          >
            <MessageSquarePlus size={15} aria-hidden />
          </button>
          <button
            type="button"
            className="ai-icon"
            title="Закрыть"
            aria-label="Закрыть"
            onClick={() => actions.assistant.setOpen(false)}
          >
            <X size={15} aria-hidden />
          </button>
        </header>
        <div className="ai-body">
          <p className="ai-intro">
            Выбери движок: локальный анализатор, Ollama или настоящая облачная нейросеть Google
            Gemini.
          </p>
          <div className="ai-engines" role="group">
            {ENGINES.map((engine) => (
              <button
                key={engine.mode}
                type="button"
                className={`ai-engine${engine.mode === mode ? " active" : ""}`}
                data-mode={engine.mode}
                aria-pressed={engine.mode === mode}
                onClick={() => actions.assistant.setMode(engine.mode)}
              >
                {engine.label}
              </button>
            ))}
          </div>
          {mode === "ollama" && (
            <div className="ai-field">
              <label className="ai-label" htmlFor="ai-ollama-model">
                Модель Ollama
              </label>
              <input
                id="ai-ollama-model"
                className="ai-input"
                spellCheck={false}
                placeholder="qwen2.5-coder:1.5b"
                value={model}
                onChange={(event) => actions.assistant.setModel(event.target.value)}
              />
            </div>
          )}
          {mode === "gemini" && <GeminiBox />}
          <label className="ai-check">
            <input
              type="checkbox"
              checked={includeCode}
              onChange={(event) => actions.assistant.setIncludeCode(event.target.checked)}
            />
            Прикладывать код открытого файла к запросу
          </label>
          <div className="ai-suggestions">
            {SUGGESTIONS.map((suggestion) => (
              <button
                key={suggestion.label}
                type="button"
                className="ai-button"
                onClick={() => actions.assistant.setInput(suggestion.question)}
              >
                {suggestion.label}
              </button>
            ))}
          </div>
          <History />
          <textarea
            ref={question}
            className="ai-question"
            rows={4}
            placeholder="Спроси VeltraneAI о коде, ошибках или архитектуре..."
            aria-label="Спроси VeltraneAI о коде, ошибках или архитектуре..."
            value={input}
            onChange={(event) => actions.assistant.setInput(event.target.value)}
          />
          <button
            type="button"
            className="ai-send"
            disabled={!sendEnabled}
            onClick={() => void actions.assistant.askAssistant()}
          >
            {busy ? "Генерация..." : "Отправить"}
          </button>
          <section className="ai-answer">
            <div className="ai-answer-head">
              <span>Последний ответ</span>
              <button
                type="button"
                className="ai-icon"
                title="Копировать ответ"
                aria-label="Копировать ответ"
                onClick={copy}
              >
                <Copy size={14} aria-hidden />
              </button>
            </div>
            <div className="ai-text ai-answer-text" aria-live="polite">
              {answer === "" ? READY : answer}
            </div>
          </section>
        </div>
      </aside>
    </div>
  );
}
