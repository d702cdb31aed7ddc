import { describe, expect, it } from "vitest";
import { findProblems, outputLines, resolveMatchers, type TaskProblem } from "./problemMatchers";

const context = { workspaceFolder: "/w", cwd: "/w/sub" };
const ESC = "\u001b";

// Output as the tools print it (gcc 12, tsc 5, eslint 9's stylish formatter), on a terminal
// with colours and without.
const GCC = [
  "bad.c: In function ‘main’:",
  "bad.c:4:3: error: expected ‘,’ or ‘;’ before ‘printf’",
  '    4 |   printf("%d\\n", y);',
  "      |   ^~~~~~",
  "bad.c:3:7: warning: unused variable ‘x’ [-Wunused-variable]",
  "    3 |   int x = 1",
  "/abs/src/../warn.c:1:20: warning: unused variable ‘unused’ [-Wunused-variable]",
  "cc1: fatal error: gone.c: No such file or directory",
  "gone.h:2:10: fatal error: missing.h: No such file or directory",
  "bad.c:4:3: note: each undeclared identifier is reported only once",
].join("\n");
const GCC_COLOURED =
  `${ESC}[01m${ESC}[Kbad.c:4:3:${ESC}[m${ESC}[K ${ESC}[01;31m${ESC}[Kerror: ${ESC}[m${ESC}[K` +
  `expected ‘${ESC}[01m${ESC}[K;${ESC}[m${ESC}[K’ before ‘printf’\r\n`;
const TSC = [
  "t.ts(1,7): error TS2322: Type 'string' is not assignable to type 'number'.",
  `${ESC}[96mt.ts${ESC}[0m:${ESC}[93m2${ESC}[0m:${ESC}[93m9${ESC}[0m - ${ESC}[91merror${ESC}[0m${ESC}[90m TS2304: ${ESC}[0mCannot find name 'c'.`,
  "",
  `${ESC}[7m2${ESC}[0m let b = c;`,
  "src/x.ts:3:1 - warning TS6133: 'k' is declared but its value is never read.",
].join("\r\n");
const ESLINT = [
  "",
  "/tmp/lint/a.js",
  "  1:5   warning  'x' is assigned a value but never used  no-unused-vars",
  "  2:13  error    'y' is not defined                      no-undef",
  "",
  "/tmp/lint/b.js",
  "  7:1  error  Parsing error: Unexpected token",
  "",
  "✖ 3 problems (2 errors, 1 warning)",
  "",
].join("\n");

const row = (p: TaskProblem) =>
  `${p.path}:${p.line}:${p.column} ${p.severity} ${p.message}${p.code === null ? "" : ` [${p.code}]`}`;

describe("problem matchers", () => {
  it.each([
    [
      "$gcc",
      GCC,
      [
        "/w/bad.c:4:3 error expected ‘,’ or ‘;’ before ‘printf’",
        "/w/bad.c:3:7 warning unused variable ‘x’ [-Wunused-variable]",
        "/abs/warn.c:1:20 warning unused variable ‘unused’ [-Wunused-variable]",
        "/w/gone.h:2:10 error missing.h: No such file or directory",
      ],
    ],
    ["$gcc", GCC_COLOURED, ["/w/bad.c:4:3 error expected ‘;’ before ‘printf’"]],
    [
      "$tsc",
      TSC,
      [
        "/w/sub/t.ts:1:7 error Type 'string' is not assignable to type 'number'. [2322]",
        "/w/sub/t.ts:2:9 error Cannot find name 'c'. [2304]",
        "/w/sub/src/x.ts:3:1 warning 'k' is declared but its value is never read. [6133]",
      ],
    ],
    [
      "$eslint-stylish",
      ESLINT,
      [
        "/tmp/lint/a.js:1:5 warning 'x' is assigned a value but never used [no-unused-vars]",
        "/tmp/lint/a.js:2:13 error 'y' is not defined [no-undef]",
        "/tmp/lint/b.js:7:1 error Parsing error: Unexpected token",
      ],
    ],
  ])("%s finds the problems of its tool's output", (name, output, expected) => {
    const { matchers, problems } = resolveMatchers(name, context);
    expect(problems).toEqual([]);
    expect(findProblems(matchers, output).map(row)).toEqual(expected);
  });

  it("takes matchers written in tasks.json: one pattern, a location group, a base, a list", () => {
    const written = [
      {
        owner: "lint",
        fileLocation: ["relative", "${workspaceFolder}/lib"],
        severity: "warning",
        pattern: { regexp: "^(\\S+)@(\\d+,\\d+): (.*)$", file: 1, location: 2, message: 3 },
      },
      { base: "$gcc", fileLocation: "absolute" },
      {
        fileLocation: "absolute",
        pattern: [
          { regexp: "^== (.+) ==$", file: 1 },
          { regexp: "^line (\\d+) (E|W): (.*)$", line: 1, severity: 2, message: 3, loop: true },
        ],
      },
    ];
    const { matchers, problems } = resolveMatchers(written, context);
    expect(problems).toEqual([]);
    const output = [
      "a.py@3,9: too long",
      "bad.c:4:3: error: gone",
      "== /w/x.txt ==",
      "line 1 E: first",
      "line 2 W: second",
      "not a line",
      "line 3 E: after a gap is not taken",
    ].join("\n");
    expect(findProblems(matchers, output).map(row)).toEqual([
      "/w/lib/a.py:3:9 warning too long",
      "bad.c:4:3 error gone",
      "/w/x.txt:1:1 error first",
      "/w/x.txt:2:1 warning second",
    ]);
  });

  it("says which matchers it cannot use and uses the rest", () => {
    const { matchers, problems } = resolveMatchers(
      ["$nope", { base: "$gone" }, { pattern: { regexp: "(" } }, { pattern: 3 }, "$tsc"],
      context,
    );
    expect(matchers).toHaveLength(1);
    expect(problems).toEqual([
      "Unknown problem matcher $nope",
      "Unknown problem matcher $gone",
      expect.stringMatching(/^A problem matcher was left out: the regexp \( cannot be read/),
      "A problem matcher was left out: a pattern must be an object",
    ]);
    expect(resolveMatchers(undefined, context)).toEqual({ matchers: [], problems: [] });
  });

  it("reads lines without colours, carriage returns or titles", () => {
    expect(outputLines(`a${ESC}[1;31mb${ESC}[0m\r\n${ESC}]0;title\u0007c\rd\n`)).toEqual([
      "ab",
      "cd",
      "",
    ]);
  });
});
