import { describe, expect, it } from "vitest";
import { parseTasksFile, shellQuote, taskCommandLine } from "./tasksConfig";

const context = { workspaceFolder: "/w", file: "/w/src/a.c", env: { CC: "gcc" } };

describe("tasks.json", () => {
  it("reads shell and process tasks with comments, trailing commas and the default build", () => {
    const tasks = parseTasksFile(`{
      "version": "2.0.0",
      // two tasks
      "tasks": [
        { "label": "build", "type": "shell", "command": "\${env:CC} -g -o sum sum.c",
          "group": { "kind": "build", "isDefault": true }, },
        { "label": "run", "type": "process", "command": "./sum", "args": ["a b", "it's"],
          "options": { "cwd": "\${workspaceFolder}/out" } },
        { "label": "nothing" },
      ],
    }`);
    expect(tasks.map((task) => [task.label, task.defaultBuild])).toEqual([
      ["build", true],
      ["run", false],
    ]);
    expect(tasks.map((task) => taskCommandLine(task, context))).toEqual([
      "gcc -g -o sum sum.c",
      "cd /w/out && ./sum 'a b' 'it'\\''s'",
    ]);
  });

  it.each([
    ["plain/path-1.c", "plain/path-1.c"],
    ["two words", "'two words'"],
    ["$(rm -rf ~)", "'$(rm -rf ~)'"],
    ["", "''"],
  ])("quotes %j as %s", (text, quoted) => {
    expect(shellQuote(text)).toBe(quoted);
  });

  it("has no tasks when the file is not a tasks file", () => {
    expect(parseTasksFile("[1, 2]")).toEqual([]);
    expect(parseTasksFile("{ tasks: ")).toEqual([]);
  });
});
