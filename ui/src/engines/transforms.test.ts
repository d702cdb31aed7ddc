import { describe, expect, it } from "vitest";
import { transformText, TRANSFORM_IDS, type ToolResult, type TransformEnv } from "./transforms";

function recordingClipboard() {
  const written: string[] = [];
  return { written, writeText: async (text: string) => void written.push(text) };
}

// XML is checked against a real DOMParser in xmlCheck.test.ts.
const env: TransformEnv = {
  clipboard: recordingClipboard(),
  xmlCheck: () => {
    throw new Error("not used here");
  },
};

const text = (value: string): ToolResult => ({ ok: true, text: value });
const notice = (message: string): ToolResult => ({ ok: true, message });
const failure = (error: string): ToolResult => ({ ok: false, error });

type Case = [id: string, input: string, tabSize: number, expected: ToolResult];

const lineCases: Case[] = [
  ["reverseLines", "a\nb\nc", 2, text("c\nb\na")],
  ["reverseLines", "a\nb\n", 2, text("\nb\na")],
  ["uniqueLines", "b\na\nb\na\r\nc\na", 2, text("b\na\na\r\nc")],
  ["sortDescending", "apple\nBanana\ncherry", 2, text("cherry\nBanana\napple")],
  ["sortDescending", "ящик\nёж\nель", 2, text("ящик\nель\nёж")],
  // Canonically equal lines compare equal and keep their order.
  ["sortDescending", "\u00e1\na\u0301\nb", 2, text("b\n\u00e1\na\u0301")],
  ["numberLines", "a\nb\n", 2, text("1. a\n2. b\n3. ")],
  [
    "numberLines",
    "x\n".repeat(9) + "y",
    2,
    text([..."x".repeat(9)].map((x, i) => `${i + 1}. ${x}`).join("\n") + "\n10. y"),
  ],
  ["unindent", "    a\n      b", 2, text("a\n  b")],
  ["unindent", "    a\n  \n      b", 2, text("a\n\n  b")],
  ["unindent", "\tx\n\t\ty", 2, text("x\n\ty")],
  ["unindent", "  a\r\n\r\n    b\r\n", 2, text("a\r\n\r\n  b\r\n")],
  ["unindent", "  \n \t", 2, text("  \n \t")],
  ["tabsToSpaces", "\ta\tb", 2, text("  a  b")],
  ["tabsToSpaces", "\ta\tb", 4, text("    a    b")],
  ["spacesToTabs", "      x", 4, text("\t  x")],
  ["spacesToTabs", "      x", 2, text("\t\t\tx")],
  ["spacesToTabs", "  a    b\n        c\n\t    d", 4, text("  a    b\n\t\tc\n\t    d")],
  ["normalizeEol", "a\r\nb\rc\n\r", 2, text("a\nb\nc\n\n")],
  ["ensureNewline", "a\r\n", 2, text("a\r\n")],
  ["ensureNewline", "a\n\n\n", 2, text("a\n")],
  ["ensureNewline", "a", 2, text("a\n")],
  ["ensureNewline", "", 2, text("\n")],
  ["reverseText", "ab😀c", 2, text("c😀ba")],
  ["reverseText", "e\u0301x", 2, text("x\u0301e")],
  ["compactSpaces", "  a   b\t\t  c", 2, text(" a b\t\t c")],
  ["removeBOM", "\uFEFF\uFEFFa", 2, text("\uFEFFa")],
  ["removeBOM", "a\uFEFF", 2, text("a\uFEFF")],
  ["wrapQuotes", 'a\\b\nsay "x"\n', 2, text('"a\\\\b"\n"say \\"x\\""\n""')],
  [
    "stripQuotes",
    "\"a\"\n'b'\n''\n\"c'\n\"d\"\r\n\"\n'e\r'",
    2,
    text('a\nb\n\n"c\'\n"d"\r\n"\n\'e\r\''),
  ],
  ["blankToSeparator", "a\n\nb", 2, text("a\n---\nb")],
  ["blankToSeparator", "a\n\n\nb", 2, text("a\n------\nb")],
  ["blankToSeparator", "a\n\n\n\nb", 2, text("a\n------\nb")],
  ["blankToSeparator", "a\n  \n  \nb", 2, text("a\n---\nb")],
  ["blankToSeparator", "a\nb\n", 2, text("a\nb\n---")],
];

const caseCases: Case[] = [
  ["titleCase", "hello wORLD o'neil 3d привет мир", 2, text("Hello World O'Neil 3D Привет Мир")],
  [
    "sentenceCase",
    "HELLO. WORLD!  yes?no\nnext line.\nend",
    2,
    text("Hello. World!  Yes?no\nnext line.\nEnd"),
  ],
  ["slugify", "  Привет, мой ёжик!  ", 2, text("привет-мои-ежик")],
  ["slugify", "Crème Brûlée — 2024", 2, text("creme-brulee-2024")],
  ["slugify", "!!!", 2, text("")],
];

const webCases: Case[] = [
  ["urlEncode", "a b&c/д!~*'()-_.", 2, text("a%20b%26c%2F%D0%B4!~*'()-_.")],
  ["urlDecode", "a%20b+c%D0%B4", 2, text("a b+cд")],
  ["base64Encode", "привет", 2, text("0L/RgNC40LLQtdGC")],
  ["base64Encode", "a", 2, text("YQ==")],
  ["base64Encode", "ab", 2, text("YWI=")],
  ["base64Encode", "", 2, text("")],
  ["base64Decode", "  0L/R gNC4\n0LLQtdGC  ", 2, text("привет")],
  ["base64Decode", "YQ", 2, text("a")],
  ["base64Decode", "YWI=", 2, text("ab")],
  ["base64Decode", "77u/YQ==", 2, text("a")],
  ["base64Decode", "", 2, text("")],
  [
    "htmlEscape",
    `<a href="x">Tom & 'J'</a>`,
    2,
    text("&lt;a href=&quot;x&quot;&gt;Tom &amp; &#39;J&#39;&lt;/a&gt;"),
  ],
  [
    "htmlUnescape",
    "&lt;b&gt; &AMP; &Quot; &apos; &#39; &#65;&#x42;&#X43;&#x1F600; &nbsp; &#1114112; &#1114111; &amp;lt; &copy;",
    2,
    text("<b> & \" ' ' ABC😀 &nbsp; &#1114112; \u{10FFFF} &lt; &copy;"),
  ],
];

const jsonCases: Case[] = [
  [
    "jsonMinify",
    '{ "a": [1, 2.50, {"b": null}],\n "c": "\\u0041" }',
    2,
    text('{"a":[1,2.5,{"b":null}],"c":"A"}'),
  ],
  ["jsonValidate", ' {"a": 1} ', 2, notice("JSON: синтаксис корректный")],
  ["jsonKeys", '{"b":1,"2":2,"a":3,"1":4}', 2, notice("Ключи: 1, 2, b, a")],
  ["jsonKeys", '{"a":1,"a":2,"b":3}', 2, notice("Ключи: a, b")],
  ["jsonKeys", "[1]", 2, notice("Корневое значение не является объектом")],
  ["jsonKeys", "null", 2, notice("Корневое значение не является объектом")],
  ["jsonKeys", '"text"', 2, notice("Корневое значение не является объектом")],
  [
    "sortJsonKeys",
    '{"b":{"z":1,"Y":2},"a":[{"d":1,"c":2},[]],"10":0,"2":{}}',
    2,
    text(
      [
        "{",
        '  "2": {},',
        '  "10": 0,',
        '  "a": [',
        "    {",
        '      "c": 2,',
        '      "d": 1',
        "    },",
        "    []",
        "  ],",
        '  "b": {',
        '    "Y": 2,',
        '    "z": 1',
        "  }",
        "}",
        "",
      ].join("\n"),
    ),
  ],
  [
    "sortJsonKeys",
    '{"z":1,"__proto__":{"b":1,"a":2}}',
    4,
    text('{\n    "__proto__": {\n        "a": 2,\n        "b": 1\n    },\n    "z": 1\n}\n'),
  ],
  [
    "jsonToCsv",
    '[{"name":"Ann","tags":["x",null,["y","z"],{}],"meta":{"k":1}},' +
      '{"name":"Bo, Jr.","quote":"say \\"hi\\"","n":1.50,"ok":true,"none":null,"nl":"a\\nb"}]',
    2,
    text(
      "name,tags,meta,quote,n,ok,none,nl\n" +
        'Ann,"x,,y,z,[object Object]",[object Object],,,,,\n' +
        '"Bo, Jr.",,,"say ""hi""",1.5,true,,"a\nb"',
    ),
  ],
  ["jsonToCsv", '[{"a,b":1,"toString":2}]', 2, text('"a,b",toString\n1,2')],
  ["jsonToCsv", "[]", 2, text("")],
  ["jsonToCsv", '{"a":1}', 2, failure("Ожидается JSON-массив объектов")],
  ["jsonToCsv", '[{"a":1},null]', 2, failure("Ожидается JSON-массив объектов")],
  ["jsonToCsv", "[[1]]", 2, failure("Ожидается JSON-массив объектов")],
  ["jsonToCsv", "[1]", 2, failure("Ожидается JSON-массив объектов")],
  [
    "csvToJson",
    'name,note\n"Ann","line1\nline2"\n,,\n"Bo ""B""",x,extra\nCy\n',
    2,
    text(
      "[\n" +
        '  {\n    "name": "Ann",\n    "note": "line1\\nline2"\n  },\n' +
        '  {\n    "name": "Bo \\"B\\"",\n    "note": "x"\n  },\n' +
        '  {\n    "name": "Cy",\n    "note": ""\n  }\n' +
        "]\n",
    ),
  ],
  [
    "csvToJson",
    "a,b\r\n1,2\r\n",
    4,
    text('[\n    {\n        "a": "1",\n        "b": "2"\n    }\n]\n'),
  ],
  ["csvToJson", 'h\nx"y,z"w', 2, text('[\n  {\n    "h": "xy,zw"\n  }\n]\n')],
  ["csvToJson", "k,k\n1,2", 2, text('[\n  {\n    "k": "2"\n  }\n]\n')],
  ["csvToJson", "", 2, text("[]\n")],
  ["csvToJson", "only,header\n", 2, text("[]\n")],
  ["csvToJson", 'a\n"x', 2, failure("Незакрытая кавычка CSV")],
];

const markdownAndReportCases: Case[] = [
  [
    "markdownToc",
    "# Title\r\n## Sub Section: Step 1!\r\n####### seven\n#nospace\n### Ёлка и ПАЛКА-2\n```\n# in fence\n```",
    2,
    text(
      "- [Title](#title)\n" +
        "  - [Sub Section: Step 1!](#sub-section-step-1)\n" +
        "    - [Ёлка и ПАЛКА-2](#ёлка-и-палка-2)\n" +
        "- [in fence](#in-fence)\n\n" +
        "# Title\r\n## Sub Section: Step 1!\r\n####### seven\n#nospace\n### Ёлка и ПАЛКА-2\n```\n# in fence\n```",
    ),
  ],
  ["markdownToc", "plain", 2, text("\n\nplain")],
  [
    "markdownChecklist",
    "- a\n* b\n  - c\n- [ ] d\n- [x] e\n* [X] f\n+ g\n-no\n",
    2,
    text("- [ ] a\n- [ ] b\n  - [ ] c\n- [ ] d\n- [x] e\n* [X] f\n+ g\n-no\n"),
  ],
  [
    "removeComments",
    "// keep me",
    2,
    notice(
      "Этот инструмент отключён: простое удаление // может повредить строки и URL. Используй AST-aware formatter.",
    ),
  ],
  [
    "countTodos",
    "x // TODO: a\n  fixme later  \nHACKY thing\nhack\n",
    2,
    notice("Найдено 3: 1: x // TODO: a | 2: fixme later | 4: hack"),
  ],
  [
    "countTodos",
    "TODO\n".repeat(14),
    2,
    notice("Найдено 14: " + Array.from({ length: 12 }, (_, i) => `${i + 1}: TODO`).join(" | ")),
  ],
  ["countTodos", "nothing", 2, notice("Найдено 0: ")],
  ["findDuplicates", "a\nb\na\n\n\n  \n  \nb\nb\nc", 2, notice("Повторов: 2. 2× a | 3× b")],
  ["findDuplicates", "a\nb\na\r", 2, notice("Повторов: 0. ")],
  [
    "findDuplicates",
    `${"x".repeat(50)}\n${"x".repeat(50)}`,
    2,
    notice(`Повторов: 1. 2× ${"x".repeat(45)}`),
  ],
  [
    "findDuplicates",
    Array.from({ length: 10 }, (_, i) => `l${i}\nl${i}`).join("\n"),
    2,
    notice("Повторов: 10. " + Array.from({ length: 8 }, (_, i) => `2× l${i}`).join(" | ")),
  ],
  [
    "sha256",
    "",
    2,
    notice("SHA-256: e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"),
  ],
  [
    "sha256",
    "abc",
    2,
    notice("SHA-256: ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"),
  ],
  [
    "sha256",
    "привет",
    2,
    notice("SHA-256: e58f1e8c55fa105bdd3f40e5037eb0b039b5998d52c05e6cd98878dd2da5cab2"),
  ],
  ["format", "x", 2, notice("Этот плагин использует встроенный редактор")],
  ["toString", "x", 2, notice("Этот плагин использует встроенный редактор")],
];

describe("transformText", () => {
  it("knows the 38 tools", () => {
    expect(new Set(TRANSFORM_IDS).size).toBe(38);
  });

  describe.each([
    ["lines and white space", lineCases],
    ["case and slugs", caseCases],
    ["web", webCases],
    ["JSON and CSV", jsonCases],
    ["Markdown and reports", markdownAndReportCases],
  ])("%s", (_family, cases) => {
    it.each(cases)("%s %j (tab %i)", async (id, input, tabSize, expected) => {
      expect(await transformText(id, input, tabSize, env)).toEqual(expected);
    });
  });

  // The wording of these comes from the runtime's parsers and decoders.
  it.each([
    ["urlEncode", "a\uD800b"],
    ["urlDecode", "%E0%A4%A"],
    ["urlDecode", "%FF"],
    ["base64Decode", "Y"],
    ["base64Decode", "YQ="],
    ["base64Decode", "Y!=="],
    ["base64Decode", "/w=="],
    ["jsonMinify", "{,}"],
    ["jsonValidate", '{"a":1,}'],
    ["jsonKeys", ""],
    ["sortJsonKeys", "[1"],
    ["jsonToCsv", "nope"],
  ])("%s fails on %j with the decoder's message", async (id, input) => {
    const result = await transformText(id, input, 2, env);
    expect(result.ok).toBe(false);
    expect(!result.ok && result.error.length).toBeGreaterThan(0);
  });

  it("fails sha256 when no SHA-256 facility is there", async () => {
    expect(await transformText("sha256", "x", 2, { ...env, subtle: null })).toEqual(
      failure("SHA-256 недоступен в этом окружении"),
    );
    const broken = { digest: () => Promise.reject(new Error("no")) };
    expect(await transformText("sha256", "x", 2, { ...env, subtle: broken })).toEqual(
      failure("SHA-256 недоступен в этом окружении"),
    );
  });

  it("copies the whole text to the clipboard", async () => {
    const clipboard = recordingClipboard();
    const result = await transformText("copyContent", "a\r\nb\n", 2, { ...env, clipboard });
    expect(result).toEqual(notice("Содержимое скопировано"));
    expect(clipboard.written).toEqual(["a\r\nb\n"]);
  });

  it("passes a clipboard failure on with its message", async () => {
    const clipboard = { writeText: () => Promise.reject(new Error("Write permission denied.")) };
    expect(await transformText("copyContent", "x", 2, { ...env, clipboard })).toEqual(
      failure("Write permission denied."),
    );
  });

  it("turns a runtime failure of a tool into a failure result", async () => {
    const deep = "[".repeat(200_000) + "]".repeat(200_000);
    const result = await transformText("sortJsonKeys", deep, 2, env);
    expect(result.ok).toBe(false);
  });
});
