import { describe, expect, it } from "vitest";
import {
  parseLaunchFile,
  pythonFileLaunch,
  programLaunch,
  resolveLaunch,
  substituteText,
  type LaunchConfig,
  type SubstitutionContext,
} from "./launchConfig";

const context: SubstitutionContext = {
  workspaceFolder: "/home/ann/proj",
  file: "/home/ann/proj/src/main.c",
  lineNumber: 12,
  env: { HOME: "/home/ann", MODE: "fast" },
};

describe("launch.json as people keep it", () => {
  it("reads comments, trailing commas and every configuration", () => {
    const parsed = parseLaunchFile(`{
      // the version VS Code writes
      "version": "0.2.0",
      /* two ways to run */
      "configurations": [
        { "name": "Run sum", "type": "lldb", "request": "launch", "program": "\${workspaceFolder}/sum", },
        { "name": "App", "type": "debugpy", "request": "launch", "program": "\${file}", },
        { "name": "No type" },
        42,
      ],
    }`);
    expect(parsed.configurations.map((c) => [c.name, c.type, c.request])).toEqual([
      ["Run sum", "lldb", "launch"],
      ["App", "debugpy", "launch"],
    ]);
    expect(parsed.problems).toEqual([
      'launch.json: "No type" has no type',
      "launch.json: configuration 4 is not an object",
    ]);
  });

  it.each([
    ["", ["launch.json: ValueExpected at offset 0"]],
    ["{ configurations: [", ["launch.json: InvalidSymbol at offset 2"]],
    ['{"configurations": {}}', ["launch.json has no list of configurations"]],
  ])("says why %j cannot be read", (text, problems) => {
    const parsed = parseLaunchFile(text);
    expect(parsed.configurations).toEqual([]);
    expect(parsed.problems.slice(0, 1)).toEqual(problems);
  });
});

describe("variables", () => {
  it.each([
    ["${workspaceFolder}/build/app", "/home/ann/proj/build/app"],
    ["${workspaceRoot}", "/home/ann/proj"],
    ["${workspaceFolderBasename}", "proj"],
    ["${file}", "/home/ann/proj/src/main.c"],
    ["${fileBasename}", "main.c"],
    ["${fileBasenameNoExtension}", "main"],
    ["${fileExtname}", ".c"],
    ["${fileDirname}/out", "/home/ann/proj/src/out"],
    ["${relativeFile}", "src/main.c"],
    ["${relativeFileDirname}", "src"],
    ["${lineNumber}", "12"],
    ["${env:MODE}-${env:MISSING}|", "fast-|"],
    ["${userHome}/.cache", "/home/ann/.cache"],
    ["${command:pickProcess}", "${command:pickProcess}"],
    ["plain", "plain"],
  ])("%s → %s", (text, expected) => {
    expect(substituteText(text, context)).toBe(expected);
  });

  it("leaves file variables empty when no file is open", () => {
    expect(substituteText("[${file}][${fileDirname}]", { ...context, file: null })).toBe("[][]");
  });
});

describe("a configuration for its adapter", () => {
  const cases: [string, LaunchConfig, unknown][] = [
    [
      "lldb with env, relative program and a pre-launch task",
      {
        name: "Run",
        type: "lldb",
        request: "launch",
        program: "build/${fileBasenameNoExtension}",
        args: ["--n", "${env:MODE}"],
        env: { A: "1" },
        preLaunchTask: "build",
      },
      {
        adapter: "lldb",
        name: "Run",
        request: "launch",
        arguments: {
          name: "Run",
          program: "/home/ann/proj/build/main",
          args: ["--n", "fast"],
          cwd: "/home/ann/proj",
          env: ["A=1"],
        },
        preLaunchTask: "build",
      },
    ],
    [
      "cppdbg's members",
      {
        name: "C",
        type: "cppdbg",
        request: "launch",
        program: "/bin/true",
        cwd: "${fileDirname}",
        stopAtEntry: true,
        MIMode: "gdb",
        environment: [{ name: "X", value: "y" }],
      },
      {
        adapter: "lldb",
        name: "C",
        request: "launch",
        arguments: {
          name: "C",
          program: "/bin/true",
          cwd: "/home/ann/proj/src",
          stopOnEntry: true,
          env: ["X=y"],
        },
        preLaunchTask: null,
      },
    ],
    [
      "python in the debug console",
      {
        name: "Py",
        type: "python",
        request: "launch",
        program: "${file}",
        env: { DEBUG: 1 },
      },
      {
        adapter: "debugpy",
        name: "Py",
        request: "launch",
        arguments: {
          name: "Py",
          program: "/home/ann/proj/src/main.c",
          console: "internalConsole",
          cwd: "/home/ann/proj",
          env: { DEBUG: "1" },
          justMyCode: true,
        },
        preLaunchTask: null,
      },
    ],
    [
      "python in a terminal, external or not",
      {
        name: "Py",
        type: "python",
        request: "launch",
        program: "${file}",
        console: "externalTerminal",
        env: { DEBUG: 1 },
      },
      {
        adapter: "debugpy",
        name: "Py",
        request: "launch",
        arguments: {
          name: "Py",
          program: "/home/ann/proj/src/main.c",
          console: "integratedTerminal",
          cwd: "/home/ann/proj",
          env: { DEBUG: "1" },
          justMyCode: true,
        },
        preLaunchTask: null,
      },
    ],
    [
      "an unknown type",
      { name: "Go", type: "go", request: "launch" },
      { error: 'The debugger type "go" of "Go" is not supported (lldb or debugpy)' },
    ],
  ];
  it.each(cases)("%s", (_title, config, expected) => {
    expect(resolveLaunch(config, context)).toEqual(expected);
  });

  it.each(["lldb", "lldb-dap", "lldb-vscode", "codelldb", "cppdbg", "debugpy", "python"])(
    "type %s has an adapter",
    (type) => {
      expect(resolveLaunch({ name: "x", type, request: "launch" }, context)).toHaveProperty(
        "adapter",
      );
    },
  );

  it("launches without a configuration", () => {
    expect(pythonFileLaunch("/p/app.py", "/p").arguments).toMatchObject({
      program: "/p/app.py",
      cwd: "/p",
    });
    expect(programLaunch("build/sum", "/p").arguments).toEqual({
      name: "sum",
      program: "/p/build/sum",
      cwd: "/p",
    });
  });
});
