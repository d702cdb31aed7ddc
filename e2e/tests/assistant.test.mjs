import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { launchApp, makeTempDir } from "../lib/harness.mjs";

const PREAMBLE =
  "Ты помощник программиста Veltrane Studio. Отвечай по-русски, структурированно, с примерами кода. Не выполняй команды и не заявляй об изменении файлов.";

// One loopback server speaking both wire formats: Ollama's POST /api/generate and Gemini's
// POST /v1beta/models/<model>:generateContent. Each test sets what the next answers are.
function startModelServer() {
  const requests = [];
  let behaviour = () => ({ status: 200, body: { response: "" } });
  const server = http.createServer((request, response) => {
    let body = "";
    request.setEncoding("utf8");
    request.on("data", (chunk) => (body += chunk));
    request.on("end", async () => {
      const entry = {
        method: request.method,
        url: request.url,
        headers: request.headers,
        body: JSON.parse(body),
      };
      requests.push(entry);
      const { status, body: reply, delayMs = 0 } = behaviour(entry);
      if (delayMs > 0)
        await new Promise((resolve) => setTimeout(resolve, delayMs));
      response.writeHead(status, { "Content-Type": "application/json" });
      response.end(JSON.stringify(reply));
    });
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () =>
      resolve({
        port: server.address().port,
        requests,
        answer(next) {
          behaviour = next;
        },
        close: () => new Promise((done) => server.close(done)),
      }),
    );
  });
}

const ollamaAnswer =
  (text, extra = {}) =>
  () => ({ status: 200, body: { response: text, done: true }, ...extra });
const geminiAnswer = (text) => () => ({
  status: 200,
  body: { candidates: [{ content: { parts: [{ text }], role: "model" } }] },
});

const state = (app, expression) =>
  app.execute(`const s = window.__veltrane.getState(); return ${expression};`);

async function ask(app, question) {
  await app.execute('window.__veltrane.setState({ aiInput: "" })');
  await app.type(".ai-question", question);
  await app.click(".ai-send");
}

const waitIdle = (app) =>
  app.waitFor("return !window.__veltrane.getState().aiBusy", {
    timeout: 20000,
    what: "the reply",
  });

describe("the AI drawer", () => {
  let server;
  let app;
  const dataDir = makeTempDir();
  const env = () => ({
    OLLAMA_HOST: `127.0.0.1:${server.port}`,
    VELTRANE_GEMINI_BASE_URL: `http://127.0.0.1:${server.port}`,
  });
  before(async () => {
    server = await startModelServer();
    app = await launchApp({ dataDir, env: env() });
    await app.execute("window.__veltrane.setState({ aiOpen: true })");
    await app.waitFor('return document.querySelector(".ai-drawer")', {
      what: "the drawer",
    });
  });
  after(async () => {
    await app?.close();
    await server?.close();
  });

  test("offline answers in the page and shows the conversation", async () => {
    assert.equal(
      await app.text(".ai-answer-text"),
      "VeltraneAI готов. Выбери движок и отправь сообщение.",
    );
    await app.click('.ai-engine[data-mode="offline"]');
    await ask(app, "объясни код");
    await app.waitFor(
      'return document.querySelectorAll(".ai-bubble").length === 2',
      { what: "two bubbles" },
    );
    assert.match(await app.text(".ai-answer-text"), /^VeltraneAI Offline/);
    assert.equal(server.requests.length, 0);
  });

  test("Ollama: the answer lands, the request carries the prompt as built, errors keep the history", async () => {
    await app.execute(
      "window.__veltrane.setState({ aiHistory: [], aiAnswer: '' })",
    );
    await app.click('.ai-engine[data-mode="ollama"]');
    await app.execute('window.__veltrane.setState({ aiModel: "" })');
    await app.type("#ai-ollama-model", " llama3:8b ");
    server.answer(ollamaAnswer("Первый ответ.\nВторая строка."));
    await ask(app, "  Что делает код?  ");
    await waitIdle(app);
    assert.equal(
      await app.text(".ai-answer-text"),
      "Первый ответ.\nВторая строка.",
    );
    const first = server.requests.at(-1);
    assert.equal(first.url, "/api/generate");
    assert.deepEqual(first.body, {
      model: "llama3:8b",
      prompt: `${PREAMBLE}\n\n\n\nВопрос: Что делает код?`,
      stream: false,
    });

    server.answer(ollamaAnswer("Второй ответ."));
    await ask(app, "А дальше?");
    await waitIdle(app);
    assert.equal(
      server.requests.at(-1).body.prompt,
      `${PREAMBLE}\n\nПользователь: Что делает код?\n\nАссистент: Первый ответ.\nВторая строка.\n\nВопрос: А дальше?`,
    );
    const history = await state(app, "s.aiHistory");
    assert.equal(history.length, 4);

    server.answer(() => ({
      status: 404,
      body: { error: "model 'llama3:8b' not found" },
    }));
    await ask(app, "Третий вопрос");
    await waitIdle(app);
    assert.equal(
      await app.text(".ai-answer-text"),
      "Ошибка Ollama: model 'llama3:8b' not found",
    );
    assert.deepEqual(await state(app, "s.aiHistory"), history);

    server.answer(
      ollamaAnswer("Ответ для снимка: используй `const` вместо `var`."),
    );
    await ask(app, "Найди ошибки");
    await waitIdle(app);
    await app.screenshot("assistant-ollama-1320");
    await app.setWindowRect({ width: 860, height: 820 });
    await app.screenshot("assistant-ollama-860");
    await app.setWindowRect({ width: 1320, height: 820 });
  });

  test("an answer with markup is shown as text and runs nothing", async () => {
    const evil = '<img src=x onerror="window.__pwned = 1"><b>bold</b>';
    server.answer(ollamaAnswer(evil));
    await ask(app, "Покажи разметку");
    await waitIdle(app);
    assert.equal(await app.text(".ai-answer-text"), evil);
    assert.equal(
      await app.execute(
        'return document.querySelector(".ai-drawer img, .ai-drawer b")',
      ),
      null,
    );
    assert.equal(await app.execute("return window.__pwned ?? null"), null);
    const bubbles = await app.execute(
      'return [...document.querySelectorAll(".ai-bubble .ai-text")].map((b) => b.textContent)',
    );
    assert.equal(bubbles.at(-1), evil);
  });

  test("a slow model does not hold up the window; the reply still lands", async () => {
    await app.execute(
      "window.__veltrane.setState({ homeVisible: false, activeTabId: 1 })",
    );
    await app.waitForEditorReady();
    server.answer(ollamaAnswer("Поздний ответ", { delayMs: 12000 }));
    await ask(app, "Медленный вопрос");
    await app.waitFor(
      'return document.querySelector(".ai-send").textContent === "Генерация..."',
      {
        what: "the busy send button",
      },
    );
    await app.click('.ai-heading button[aria-label="Закрыть"]');
    assert.equal(
      await app.execute('return document.querySelector(".ai-drawer")'),
      null,
    );
    await app.click(".monaco-editor .view-lines");
    await app.typeKeys("z = 2");
    const typed = await app.waitFor(
      `const s = window.__veltrane.getState();
       return s.tabs.find((d) => d.id === 1).value.includes("z = 2") && s.aiBusy;`,
      { timeout: 10000, what: "typing while the model works" },
    );
    assert.equal(typed, true);
    await waitIdle(app);
    assert.equal(await state(app, "s.aiAnswer"), "Поздний ответ");
    assert.deepEqual(await state(app, "s.aiHistory.slice(-2)"), [
      { role: "user", text: "Медленный вопрос" },
      { role: "assistant", text: "Поздний ответ" },
    ]);
    await app.execute("window.__veltrane.setState({ aiOpen: true })");
  });

  test("Gemini: the key travels only in the request and is nowhere in the data folder after a restart", async () => {
    const key = `AIzaE2E-${Date.now().toString(36)}-SECRET`;
    await app.execute(
      "window.__veltrane.setState({ aiHistory: [], aiAnswer: '', aiIncludeCode: false })",
    );
    await app.click('.ai-engine[data-mode="gemini"]');
    assert.equal(
      await app.execute('return document.querySelector(".ai-send").disabled'),
      true,
    );
    await app.type("#ai-gemini-key", key);
    assert.equal(
      await app.execute('return document.querySelector("#ai-gemini-key").type'),
      "password",
    );
    await app.execute(
      `const select = document.querySelector("#ai-gemini-model");
       select.value = "gemini-2.5-pro"; select.dispatchEvent(new Event("change", { bubbles: true }));`,
    );
    server.answer(geminiAnswer("Ответ **Gemini**."));
    await ask(app, "Привет, Gemini");
    await waitIdle(app);
    assert.equal(await app.text(".ai-answer-text"), "Ответ **Gemini**.");
    const sent = server.requests.at(-1);
    assert.equal(sent.url, "/v1beta/models/gemini-2.5-pro:generateContent");
    assert.equal(sent.headers["x-goog-api-key"], key);
    assert.equal(
      sent.body.contents[0].parts[0].text,
      `${PREAMBLE}\n\n\n\nВопрос: Привет, Gemini`,
    );
    assert.ok(!sent.url.includes(key));

    server.answer(() => ({
      status: 400,
      body: { error: { message: "API key not valid" } },
    }));
    await ask(app, "Ещё вопрос");
    await waitIdle(app);
    assert.equal(
      await app.text(".ai-answer-text"),
      "Ошибка Google Gemini: Gemini HTTP 400: API key not valid",
    );
    assert.equal(await state(app, "s.aiHistory.length"), 2);
    server.answer(geminiAnswer("Ключ остаётся только в памяти страницы."));
    await ask(app, "Где хранится ключ?");
    await waitIdle(app);
    await app.screenshot("assistant-gemini-1320");
    await app.setWindowRect({ width: 860, height: 820 });
    await app.screenshot("assistant-gemini-860");
    await app.setWindowRect({ width: 1320, height: 820 });

    await app.execute(
      'window.__veltrane.setState({ aiMode: "offline", aiInput: "" })',
    );
    await ask(app, "Найди ошибки");
    await waitIdle(app);
    await app.screenshot("assistant-offline-1320");
    await app.execute('window.__veltrane.setState({ aiMode: "gemini" })');

    const firstLog = app.log;
    await app.close();
    assert.ok(!firstLog.includes(key), "the program's output holds the key");
    app = await launchApp({ dataDir, env: env() });
    assert.equal(await state(app, "s.aiMode"), "gemini");
    assert.equal(await state(app, "s.geminiKey"), "");
    await app.close();
    app = null;

    const needles = [Buffer.from(key, "utf8"), Buffer.from(key, "utf16le")];
    const found = [];
    const walk = (folder) => {
      for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
        const full = path.join(folder, entry.name);
        if (entry.isDirectory()) walk(full);
        else if (entry.isFile()) {
          const bytes = fs.readFileSync(full);
          if (needles.some((needle) => bytes.includes(needle)))
            found.push(full);
        }
      }
    };
    walk(dataDir);
    // The web view's own storage lies in the same folder, so the walk covered it.
    assert.ok(
      fs.existsSync(path.join(dataDir, "webview")),
      fs.readdirSync(dataDir).join(", "),
    );
    assert.deepEqual(found, []);
  });
});
