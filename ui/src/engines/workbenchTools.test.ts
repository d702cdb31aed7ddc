import { describe, expect, it } from "vitest";
import type { ToolResult } from "./textConventions";
import {
  PURE_WORKBENCH_TOOL_IDS,
  runWorkbenchTool,
  type PureWorkbenchToolId,
  type WorkbenchToolInput,
} from "./workbenchTools";

type Case = [id: PureWorkbenchToolId, input: Partial<WorkbenchToolInput>, expected: ToolResult];

const text = (value: string): ToolResult => ({ ok: true, text: value });
const notice = (message: string): ToolResult => ({ ok: true, message });

const cases: Case[] = [
  ["trim", { text: "a  \t\nb \r\nc\t" }, text("a\nb\r\nc")],
  ["header", { text: "x", name: "Main.PY" }, text("# Main.PY\nx")],
  ["header", { text: "x", name: "deploy.yaml" }, text("# deploy.yaml\nx")],
  ["header", { text: "x", name: "run.sh" }, text("# run.sh\nx")],
  ["header", { text: "x", name: "index.html" }, text("<!-- index.html -->\nx")],
  ["header", { text: "x", name: "a.XML" }, text("<!-- a.XML -->\nx")],
  ["header", { text: "x", name: "app.ts" }, text("// app.ts\nx")],
  ["header", { text: "", name: "Makefile" }, text("// Makefile\n")],
  ["sortLines", { text: "ящик\nель\nёж" }, text("ёж\nель\nящик")],
  ["sortLines", { text: "b\nB\na\nA" }, text("a\nA\nb\nB")],
  ["duplicateLine", { text: "a\nb\nc", caretLine: 2 }, text("a\nb\nb\nc")],
  ["duplicateLine", { text: "a\nb", caretLine: 1 }, text("a\na\nb")],
  ["duplicateLine", { text: "a", caretLine: 5 }, text("a\n")],
  ["duplicateLine", { text: "" }, text("\n")],
  ["upperCase", { text: "straße ıi" }, text("STRASSE II")],
  ["lowerCase", { text: "İSTANBUL ΣΑΣ" }, text("i\u0307stanbul σας")],
  [
    "jsonPretty",
    { text: '{"a":[1,{}],"b":[],"2":"x"}', tabSize: 4 },
    {
      ok: true,
      text: '{\n    "2": "x",\n    "a": [\n        1,\n        {}\n    ],\n    "b": []\n}\n',
      message: "JSON проверен и отформатирован",
    },
  ],
  [
    "jsonPretty",
    { text: "[1e2, 0.1]", tabSize: 2 },
    { ok: true, text: "[\n  100,\n  0.1\n]\n", message: "JSON проверен и отформатирован" },
  ],
  ["wordCount", { text: "" }, notice("Строк: 1 · Слов: 0 · Символов: 0")],
  ["wordCount", { text: " \n\t " }, notice("Строк: 2 · Слов: 0 · Символов: 4")],
  ["wordCount", { text: "  hello  world\n\tfoo \n" }, notice("Строк: 3 · Слов: 3 · Символов: 21")],
  ["wordCount", { text: "😀" }, notice("Строк: 1 · Слов: 1 · Символов: 2")],
  ["removeBlank", { text: "a\n\n  \n\t\r\nb\n" }, text("a\nb")],
];

const defaults: WorkbenchToolInput = { text: "", tabSize: 2, name: "", caretLine: 1 };

describe("workbench tools", () => {
  it("covers the nine pure tools", () => {
    expect(new Set(cases.map(([id]) => id))).toEqual(new Set(PURE_WORKBENCH_TOOL_IDS));
  });

  it.each(cases)("%s %j", (id, input, expected) => {
    expect(runWorkbenchTool(id, { ...defaults, ...input })).toEqual(expected);
  });

  it("reports a JSON failure with the error's kind and message", () => {
    const result = runWorkbenchTool("jsonPretty", { ...defaults, text: '{"a":}' });
    expect(result.ok).toBe(false);
    expect(!result.ok && result.error).toMatch(/^Ошибка JSON: SyntaxError: .+/);
  });
});
