import { describe, expect, it } from "vitest";
import { languageLabel } from "./languageLabel";
import {
  definitionNames,
  OFFLINE_HEADER,
  offlineAnswer,
  offlineFindings,
  type OfflineProblem,
} from "./offlineAssistant";

const NO_CODE_LINE =
  "Код не прикреплён. Включи галочку «Прикладывать код», чтобы проверить открытый файл.";

// One question per rule, used to tell which rule answered.
const RULE_QUESTIONS = [
  "429",
  "regex",
  "bug",
  "explain",
  "test",
  "react",
  "python",
  "rust",
  "терминал",
  "hello",
];

function ruleOf(question: string, code = "", fileName = ""): number {
  const answer = offlineAnswer(question, code, fileName, []);
  return RULE_QUESTIONS.findIndex((q) => offlineAnswer(q, code, fileName, []) === answer) + 1;
}

describe("offlineAnswer picks the first matching rule", () => {
  it.each([
    ["Почему 429?", 1],
    ["Too Many Requests from the API", 1],
    ["429 in my regex", 1],
    ["hit a rate limit", 1],
    ["  REGEX help  ", 2],
    ["регулярное выражение", 2],
    ["Unterminated group in pattern", 2],
    ["Есть ошибка", 3],
    ["prefix", 3],
    ["debug this", 3],
    ["сделай анализ", 3],
    ["что делает этот код", 4],
    ["разбери функцию", 4],
    ["pytest please", 5],
    ["unittest", 5],
    ["новый компонент", 6],
    ["TSX example", 6],
    ["скрипт на питоне", 7],
    ["пример на раст", 8],
    ["как запустить команду", 9],
    ["Привет", 10],
    ["", 10],
    // The four suggestion buttons of the assistant drawer.
    ["Объясни код открытого файла и предложи улучшения", 4],
    ["Найди ошибки в открытом файле и предложи исправления", 3],
    ["Напиши тесты для функций открытого файла", 5],
    ["Проведи code review и предложи рефакторинг", 10],
  ])("%j → rule %i", (question, rule) => {
    expect(ruleOf(question)).toBe(rule);
    expect(ruleOf(question, "x = 1\n", "a.py")).toBe(rule);
  });
});

describe("offlineAnswer texts", () => {
  const header = OFFLINE_HEADER;

  it("starts every answer with the header", () => {
    expect(header).toBe("VeltraneAI Offline · встроенный анализатор (без нейросети и интернета)");
  });

  it.each([
    [
      "429",
      "",
      "",
      [
        header,
        "",
        "HTTP 429 означает ограничение частоты запросов. Используй Retry-After, экспоненциальную задержку, очередь и снижение параллелизма. Не пытайся обходить лимиты сервиса.",
      ],
    ],
    [
      "regex",
      "",
      "",
      [
        header,
        "",
        "Ошибка «Unterminated group» означает незакрытую группу ( в регулярном выражении. Если нужно искать буквальную скобку, экранируй её: \\( . Например: /\\beval\\s*\\(/ . Проверь также двойное экранирование в строках.",
      ],
    ],
    [
      "fix",
      "let a = 1;\r\n// TODO: b\r\n",
      "main.js",
      [
        header,
        "Файл: main.js · JavaScript · 3 строк.",
        "",
        "Проверка:",
        "• Строка 2: есть TODO/FIXME — проверь незавершённую работу.",
        "",
        "Совет: запусти сборку проекта и открой панель Problems для проверки компилятором.",
      ],
    ],
    [
      "fix",
      "ok",
      "",
      [
        header,
        "Файл: без имени · текст · 1 строк.",
        "",
        "Проверка:",
        "• По встроенным правилам явных проблем не найдено. Это не гарантия отсутствия ошибок.",
        "",
        "Совет: запусти сборку проекта и открой панель Problems для проверки компилятором.",
      ],
    ],
    [
      "explain",
      "fn add(a: i32) -> i32 { a }\nstruct Point;",
      "lib.rs",
      [
        header,
        "Файл: lib.rs · Rust · 2 строк.",
        "",
        "Найденные определения: add, Point.",
        "Код содержит 2 строк.",
        "",
        "Подробный смысл каждой функции требует полноценной языковой модели.",
      ],
    ],
    [
      "explain",
      "// TODO 1\n// TODO 2\n// TODO 3\n// TODO 4\n// TODO 5\n// TODO 6",
      "notes.txt",
      [
        header,
        "Файл: notes.txt · текст · 6 строк.",
        "",
        "Найденные определения: не обнаружены.",
        "Код содержит 6 строк.",
        "",
        "Замечания:",
        ...[1, 2, 3, 4, 5].map(
          (n) => `• Строка ${n}: есть TODO/FIXME — проверь незавершённую работу.`,
        ),
      ],
    ],
    [
      "explain",
      "",
      "",
      [
        header,
        NO_CODE_LINE,
        "",
        "Для разбора открой файл и включи прикрепление кода.",
        "",
        "Подробный смысл каждой функции требует полноценной языковой модели.",
      ],
    ],
    [
      "test",
      "def f(): pass",
      "m.py",
      [
        header,
        "Файл: m.py · Python · 1 строк.",
        "",
        "Шаблон теста (нужно адаптировать к твоим функциям):",
        "",
        "# Пример теста Python",
        "def test_example():",
        "    assert 2 + 2 == 4",
        "",
        "Проверь обычные значения, пустой ввод, неверные типы и пограничные случаи.",
      ],
    ],
    [
      "test",
      "",
      "m.py",
      [
        header,
        NO_CODE_LINE,
        "",
        "Шаблон теста (нужно адаптировать к твоим функциям):",
        "",
        "# Пример теста Python",
        "def test_example():",
        "    assert 2 + 2 == 4",
        "",
        "Проверь обычные значения, пустой ввод, неверные типы и пограничные случаи.",
      ],
    ],
    [
      "test",
      "",
      "",
      [
        header,
        NO_CODE_LINE,
        "",
        "Шаблон теста (нужно адаптировать к твоим функциям):",
        "",
        "// Пример проверки",
        "function testExample() {",
        "  console.assert(2 + 2 === 4);",
        "}",
        "",
        "Проверь обычные значения, пустой ввод, неверные типы и пограничные случаи.",
      ],
    ],
    [
      "react",
      "x",
      "a.tsx",
      [
        header,
        "",
        "Пример React-компонента:",
        "",
        "import { useState } from 'react';",
        "export function Counter() {",
        "  const [count, setCount] = useState(0);",
        "  return <button onClick={() => setCount(n => n + 1)}>Нажатий: {count}</button>;",
        "}",
        "",
        "Сохрани в .tsx. Для работы нужен React.",
      ],
    ],
    [
      "python",
      "",
      "",
      [
        header,
        "",
        "Пример Python:",
        "",
        "def greet(name: str) -> str:",
        '    return f"Привет, {name}!"',
        "",
        'if __name__ == "__main__":',
        '    print(greet("Veltrane"))',
      ],
    ],
    [
      "rust",
      "",
      "",
      [
        header,
        "",
        "Пример Rust:",
        "",
        "fn main() {",
        '    println!("Привет, Veltrane!");',
        "}",
        "",
        "Запуск в проекте Cargo: cargo run",
      ],
    ],
    [
      "терминал",
      "",
      "",
      [
        header,
        "",
        "Встроенный терминал работает без открытой папки. Примеры безопасных команд:",
        "• node --version",
        "• rustc --version",
        "• cargo --version",
        "• dir",
        "",
        "Выполняй только понятные тебе команды.",
      ],
    ],
    [
      "hello",
      "a\nb",
      "App.TSX",
      [
        header,
        "Файл: App.TSX · TypeScript/React · 2 строк.",
        "",
        "Я могу без установки моделей: найти типичные проблемы, показать определения, объяснить структуру, предложить тестовый шаблон и примеры Python, Rust или React.",
        "",
        "Это не генеративная нейросеть: произвольные сложные вопросы требуют подключить отдельную модель в режиме Ollama.",
        "",
        "Попробуй: «Найди ошибки», «Объясни код», «Создать тесты».",
      ],
    ],
  ])("%j with code %j in %j", (question, code, fileName, lines) => {
    expect(offlineAnswer(question, code, fileName, [])).toBe(lines.join("\n"));
  });

  it("finds nothing without attached code, even with diagnostics", () => {
    const problems = [{ line: 3, message: "Unexpected token", severity: 8 }];
    expect(offlineAnswer("Найди ошибки", "", "bad.ts", problems)).toBe(
      [
        header,
        NO_CODE_LINE,
        "",
        "Проверка:",
        "• По встроенным правилам явных проблем не найдено. Это не гарантия отсутствия ошибок.",
        "",
        "Совет: запусти сборку проекта и открой панель Problems для проверки компилятором.",
      ].join("\n"),
    );
  });
});

describe("offlineFindings line checks", () => {
  it.each([
    ["// TODO: finish", "a.txt", ": есть TODO/FIXME — проверь незавершённую работу."],
    ["# FIXME", "a.txt", ": есть TODO/FIXME — проверь незавершённую работу."],
    ["HACK here", "a.txt", ": есть TODO/FIXME — проверь незавершённую работу."],
    ["// todo later", "a.txt", null],
    ["TODOS", "a.txt", null],
    ["console.log(1)", "a.txt", ": отладочный вывод/остановка; проверь перед релизом."],
    ["debugger;", "a.txt", ": отладочный вывод/остановка; проверь перед релизом."],
    ["myconsole.logger()", "a.txt", null],
    ["eval (x)", "a.txt", ": eval() может выполнять непроверенный код; лучше убрать."],
    ["evaluate(x); medieval(y)", "a.txt", null],
    ["el.innerHTML= x", "a.txt", ": проверь экранирование HTML и защиту от XSS."],
    ["el.innerHTML = x", "a.txt", ": проверь экранирование HTML и защиту от XSS."],
    [
      "<div dangerouslySetInnerHTML={x} />",
      "a.txt",
      ": проверь экранирование HTML и защиту от XSS.",
    ],
    ["const h = el.innerHTML;", "a.txt", null],
    [
      'const API_KEY = "abc123"',
      "a.txt",
      ": возможный секрет в исходниках; используй безопасное хранилище.",
    ],
    [
      "password: 'hunter2'",
      "a.txt",
      ": возможный секрет в исходниках; используй безопасное хранилище.",
    ],
    ['token="x"', "a.txt", ": возможный секрет в исходниках; используй безопасное хранилище."],
    ['token = ""', "a.txt", null],
    ['tokenizer = "x"', "a.txt", null],
    ["password = getenv()", "a.txt", null],
    ["except:", "a.py", ": пустой except перехватывает все исключения; укажи конкретный тип."],
    [
      "    except :  # ignore",
      "a.py",
      ": пустой except перехватывает все исключения; укажи конкретный тип.",
    ],
    ["except ValueError:", "a.py", null],
    ["except: pass", "a.py", null],
    ["try { x() } catch (e) {}", "a.txt", ": пустой catch скрывает ошибки."],
    ["catch(e){  }", "a.txt", ": пустой catch скрывает ошибки."],
    ["catch (e) { log(e) }", "a.txt", null],
    ["var x = 1", "a.js", ": лучше let/const вместо var."],
    ["var x = 1", "a.jsx", ": лучше let/const вместо var."],
    ["var x = 1", "a.ts", ": лучше let/const вместо var."],
    ["var x = 1", "a.tsx", ": лучше let/const вместо var."],
    ["var x = 1", "a.py", null],
    ["variable = 1", "a.ts", null],
    [
      'fetch("http://x")',
      "a.txt",
      ": незашифрованный HTTP-запрос; по возможности используй HTTPS.",
    ],
    [
      "axios.get('http://x')",
      "a.txt",
      ": незашифрованный HTTP-запрос; по возможности используй HTTPS.",
    ],
    [
      "request(url) // http://x",
      "a.txt",
      ": незашифрованный HTTP-запрос; по возможности используй HTTPS.",
    ],
    ["// see http://x", "a.txt", null],
    ["fetch('https://x')", "a.txt", null],
    ["x".repeat(181), "a.txt", ": длинная строка (181 символов), можно разделить."],
    ["x".repeat(180), "a.txt", null],
  ])("%j in %s", (line, fileName, ending) => {
    const expected = ending === null ? [] : [`Строка 2${ending}`];
    expect(offlineFindings(`first\n${line}`, fileName, [])).toEqual(expected);
  });

  it("applies every check that fires on a line, in check order", () => {
    expect(offlineFindings("eval(x); // TODO console.log", "a.txt", [])).toEqual([
      "Строка 1: есть TODO/FIXME — проверь незавершённую работу.",
      "Строка 1: отладочный вывод/остановка; проверь перед релизом.",
      "Строка 1: eval() может выполнять непроверенный код; лучше убрать.",
    ]);
  });
});

describe("offlineFindings", () => {
  const problems = (count: number): OfflineProblem[] =>
    Array.from({ length: count }, (_, i) => ({ line: i + 1, message: `p${i + 1}` }));

  it("puts the size warning and the first 8 diagnostics before the line checks", () => {
    const code = "// TODO\n" + "x\n".repeat(50_000);
    expect(code.length).toBeGreaterThan(100_000);
    expect(offlineFindings(code, "a.txt", problems(10))).toEqual([
      "Большой файл: анализ первых 100 КБ может быть неполным.",
      ...problems(8).map((p) => `Строка ${p.line}: ${p.message}`),
      "Строка 1: есть TODO/FIXME — проверь незавершённую работу.",
    ]);
    const exactlyAtLimit = ("x".repeat(99) + "\n").repeat(1000);
    expect(exactlyAtLimit.length).toBe(100_000);
    expect(offlineFindings(exactlyAtLimit, "a.txt", [])).toEqual([]);
  });

  it("reports JSON that does not parse in a .json file", () => {
    const findings = offlineFindings('{\n  "a": 1,\n}', "package.json", []);
    expect(findings).toHaveLength(1);
    expect(findings[0].startsWith("JSON не разбирается: ")).toBe(true);
    expect(findings[0].length).toBeGreaterThan("JSON не разбирается: ".length);
    expect(offlineFindings('{"a": 1}', "package.json", [])).toEqual([]);
    expect(offlineFindings('{"a": 1,}', "package.txt", [])).toEqual([]);
  });
});

describe("definitionNames", () => {
  it("takes the first 12 names in text order, repeats kept", () => {
    const code = [
      "function a() {}",
      "class B {}",
      "def c():",
      "fn d()",
      "struct E",
      "interface F",
      "enum G",
      "function a() {}",
      "functional x",
      "function $h() {}",
      "class I\tclass J",
      "def k(): def l(): def m():",
    ].join("\n");
    expect(definitionNames(code)).toEqual([
      "a",
      "B",
      "c",
      "d",
      "E",
      "F",
      "G",
      "a",
      "$h",
      "I",
      "J",
      "k",
    ]);
  });
});

describe("languageLabel", () => {
  it.each([
    ["a.py", "Python"],
    ["a.ts", "TypeScript"],
    ["b.TSX", "TypeScript/React"],
    ["a.js", "JavaScript"],
    ["a.jsx", "JavaScript/React"],
    ["main.rs", "Rust"],
    ["a.cpp", "C++"],
    ["a.c", "C"],
    ["A.java", "Java"],
    ["x.tar.JSON", "JSON"],
    ["a.css", "CSS"],
    ["index.html", "HTML"],
    ["rs", "Rust"],
    ["Makefile", "текст"],
    ["README.md", "текст"],
    ["x.toString", "текст"],
    ["", "текст"],
  ])("%j → %s", (fileName, label) => {
    expect(languageLabel(fileName)).toBe(label);
  });
});
