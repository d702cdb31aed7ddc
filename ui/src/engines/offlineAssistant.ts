// The built-in offline assistant: answers from keyword rules on the question
// and line checks on the attached code. No model and no network are involved.

import { languageLabel } from "./languageLabel";

/** An editor diagnostic as the workbench lists it (line is 1-based). */
export interface OfflineProblem {
  readonly line: number;
  readonly message: string;
}

export const OFFLINE_HEADER =
  "VeltraneAI Offline · встроенный анализатор (без нейросети и интернета)";

const MAX_FINDINGS = 24;
const MAX_PROBLEMS = 8;
const CHECKED_LINES = 3000;
const LARGE_CODE = 100_000;
const LONG_LINE = 180;
const MAX_DEFINITIONS = 12;
const EXPLAIN_FINDINGS = 5;

function codeLines(code: string): string[] {
  return code.split(/\r?\n/);
}

type LineCheck = {
  readonly fires: (line: string, fileName: string) => boolean;
  readonly ending: (line: string) => string;
};

const fixed = (text: string) => () => text;

const LINE_CHECKS: readonly LineCheck[] = [
  {
    fires: (line) => /\b(?:TODO|FIXME|HACK)\b/.test(line),
    ending: fixed(": есть TODO/FIXME — проверь незавершённую работу."),
  },
  {
    fires: (line) => /\b(?:console\.log|debugger)\b/.test(line),
    ending: fixed(": отладочный вывод/остановка; проверь перед релизом."),
  },
  {
    fires: (line) => /\beval\s*\(/.test(line),
    ending: fixed(": eval() может выполнять непроверенный код; лучше убрать."),
  },
  {
    fires: (line) => /\binnerHTML\s*=|\bdangerouslySetInnerHTML\b/.test(line),
    ending: fixed(": проверь экранирование HTML и защиту от XSS."),
  },
  {
    fires: (line) => /\b(?:password|api_key|secret|token)\b\s*[:=]\s*["'][^"']+["']/i.test(line),
    ending: fixed(": возможный секрет в исходниках; используй безопасное хранилище."),
  },
  {
    fires: (line) => /\bexcept\s*:\s*(?:#.*)?$/.test(line),
    ending: fixed(": пустой except перехватывает все исключения; укажи конкретный тип."),
  },
  {
    fires: (line) => /\bcatch\s*\([^)]*\)\s*\{\s*\}/.test(line),
    ending: fixed(": пустой catch скрывает ошибки."),
  },
  {
    fires: (line, fileName) =>
      [".js", ".jsx", ".ts", ".tsx"].some((ext) => fileName.endsWith(ext)) &&
      /\bvar\s+\w/.test(line),
    ending: fixed(": лучше let/const вместо var."),
  },
  {
    fires: (line) => /\bhttp:\/\//.test(line) && /fetch\(|axios|request/.test(line),
    ending: fixed(": незашифрованный HTTP-запрос; по возможности используй HTTPS."),
  },
  {
    fires: (line) => line.length > LONG_LINE,
    ending: (line) => `: длинная строка (${line.length} символов), можно разделить.`,
  },
];

/** Remarks on the code: diagnostics first, then line checks; at most 24, no repeats. */
export function offlineFindings(
  code: string,
  fileName: string,
  problems: readonly OfflineProblem[],
): string[] {
  const findings: string[] = [];
  if (code.length > LARGE_CODE) {
    findings.push("Большой файл: анализ первых 100 КБ может быть неполным.");
  }
  for (const problem of problems.slice(0, MAX_PROBLEMS)) {
    findings.push(`Строка ${problem.line}: ${problem.message}`);
  }
  const lines = codeLines(code);
  lines.slice(0, CHECKED_LINES).forEach((line, index) => {
    for (const check of LINE_CHECKS) {
      if (check.fires(line, fileName)) findings.push(`Строка ${index + 1}${check.ending(line)}`);
    }
  });
  if (fileName.endsWith(".json")) {
    try {
      JSON.parse(code);
    } catch (error) {
      findings.push(
        "JSON не разбирается: " + (error instanceof Error ? error.message : String(error)),
      );
    }
  }
  if (fileName.endsWith(".py")) {
    lines.forEach((line, index) => {
      if (/^(?:\t+ | +\t)/.test(line))
        findings.push(`Строка ${index + 1}: смешаны табы и пробелы.`);
    });
  }
  return [...new Set(findings)].slice(0, MAX_FINDINGS);
}

/** Names after function, class, def, fn, struct, interface and enum; the first 12, repeats kept. */
export function definitionNames(code: string): string[] {
  const names: string[] = [];
  for (const match of code.matchAll(
    /\b(?:function|class|def|fn|struct|interface|enum)\s+([\w$]+)/g,
  )) {
    names.push(match[1]);
    if (names.length === MAX_DEFINITIONS) break;
  }
  return names;
}

function fileLine(code: string, fileName: string): string {
  if (code === "") {
    return "Код не прикреплён. Включи галочку «Прикладывать код», чтобы проверить открытый файл.\n";
  }
  const name = fileName === "" ? "без имени" : fileName;
  const count = codeLines(code).length;
  return `Файл: ${name} · ${languageLabel(fileName)} · ${count} строк.\n`;
}

const bullet = (finding: string) => "• " + finding;

function testTemplate(fileName: string): string[] {
  if (fileName.endsWith(".py")) {
    return ["# Пример теста Python", "def test_example():", "    assert 2 + 2 == 4"];
  }
  return ["// Пример проверки", "function testExample() {", "  console.assert(2 + 2 === 4);", "}"];
}

const REACT_EXAMPLE = [
  "import { useState } from 'react';",
  "export function Counter() {",
  "  const [count, setCount] = useState(0);",
  "  return <button onClick={() => setCount(n => n + 1)}>Нажатий: {count}</button>;",
  "}",
];

const PYTHON_EXAMPLE = [
  "def greet(name: str) -> str:",
  '    return f"Привет, {name}!"',
  "",
  'if __name__ == "__main__":',
  '    print(greet("Veltrane"))',
];

const RUST_EXAMPLE = ["fn main() {", '    println!("Привет, Veltrane!");', "}"];

const REGEX_ADVICE =
  "Ошибка «Unterminated group» означает незакрытую группу ( в регулярном выражении. " +
  "Если нужно искать буквальную скобку, экранируй её: \\( . Например: /\\beval\\s*\\(/ . " +
  "Проверь также двойное экранирование в строках.";

/** The text starting with the header, a blank line and then `lines`. */
function plain(lines: readonly string[]): string {
  return [OFFLINE_HEADER, "", ...lines].join("\n");
}

/**
 * The header, the file line (which ends in its own line break, so it is
 * followed by exactly one empty line) and then `lines`.
 */
function withFile(code: string, fileName: string, lines: readonly string[]): string {
  return OFFLINE_HEADER + "\n" + fileLine(code, fileName) + "\n" + lines.join("\n");
}

/** Answers a question from fixed rules tried in order; the first that matches decides. */
export function offlineAnswer(
  question: string,
  code: string,
  fileName: string,
  problems: readonly OfflineProblem[],
): string {
  const q = question.toLowerCase().trim();
  const findings = () => (code === "" ? [] : offlineFindings(code, fileName, problems));

  if (/429|rate limit|too many requests/.test(q)) {
    return plain([
      "HTTP 429 означает ограничение частоты запросов. Используй Retry-After, экспоненциальную задержку, очередь и снижение параллелизма. Не пытайся обходить лимиты сервиса.",
    ]);
  }
  if (/regex|regular expression|регулярн|unterminated group/.test(q)) {
    return plain([REGEX_ADVICE]);
  }
  if (/ошиб|bug|fix|проверк|анализ|проблем|debug|исправ/.test(q)) {
    const found = findings();
    return withFile(code, fileName, [
      "Проверка:",
      ...(found.length > 0
        ? found.map(bullet)
        : [
            "• По встроенным правилам явных проблем не найдено. Это не гарантия отсутствия ошибок.",
          ]),
      "",
      "Совет: запусти сборку проекта и открой панель Problems для проверки компилятором.",
    ]);
  }
  if (/объяс|что делает|explain|разбер/.test(q)) {
    const found = findings();
    const names = definitionNames(code);
    const about =
      code === ""
        ? ["Для разбора открой файл и включи прикрепление кода.", ""]
        : [
            `Найденные определения: ${names.length > 0 ? names.join(", ") : "не обнаружены"}.`,
            `Код содержит ${codeLines(code).length} строк.`,
            "",
          ];
    const remarks =
      found.length > 0
        ? ["Замечания:", ...found.slice(0, EXPLAIN_FINDINGS).map(bullet)]
        : ["Подробный смысл каждой функции требует полноценной языковой модели."];
    return withFile(code, fileName, [...about, ...remarks]);
  }
  if (/тест|test|unittest|pytest/.test(q)) {
    return withFile(code, fileName, [
      "Шаблон теста (нужно адаптировать к твоим функциям):",
      "",
      ...testTemplate(fileName),
      "",
      "Проверь обычные значения, пустой ввод, неверные типы и пограничные случаи.",
    ]);
  }
  if (/react|компонент|component|tsx/.test(q)) {
    return plain([
      "Пример React-компонента:",
      "",
      ...REACT_EXAMPLE,
      "",
      "Сохрани в .tsx. Для работы нужен React.",
    ]);
  }
  if (/python|питон|скрипт/.test(q)) {
    return plain(["Пример Python:", "", ...PYTHON_EXAMPLE]);
  }
  if (/rust|раст/.test(q)) {
    return plain(["Пример Rust:", "", ...RUST_EXAMPLE, "", "Запуск в проекте Cargo: cargo run"]);
  }
  if (/терминал|команд|запуск/.test(q)) {
    return plain([
      "Встроенный терминал работает без открытой папки. Примеры безопасных команд:",
      "• node --version",
      "• rustc --version",
      "• cargo --version",
      "• dir",
      "",
      "Выполняй только понятные тебе команды.",
    ]);
  }
  return withFile(code, fileName, [
    "Я могу без установки моделей: найти типичные проблемы, показать определения, объяснить структуру, предложить тестовый шаблон и примеры Python, Rust или React.",
    "",
    "Это не генеративная нейросеть: произвольные сложные вопросы требуют подключить отдельную модель в режиме Ollama.",
    "",
    "Попробуй: «Найди ошибки», «Объясни код», «Создать тесты».",
  ]);
}
