import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import {
  descendantPids,
  Key,
  launchApp,
  makeTempDir,
} from "../lib/harness.mjs";

// Run and debug in the real window, with the real adapters: a C program built with gcc -g by a
// pre-launch task (and one that fails) under lldb-vscode through a launch.json with comments,
// Python files under debugpy without any configuration, and a Python program whose subprocess
// is debugged as a child session beside it.

function write(folder, files) {
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
    fs.writeFileSync(path.join(folder, name), text);
  }
}

async function openFolder(app, folder) {
  fs.writeFileSync(
    path.join(app.dataDir, "automation-dialog-replies.json"),
    JSON.stringify([folder]),
  );
  await app.waitFor('return document.querySelector(".open-folder-button")', {
    what: "the explorer",
  });
  await app.click(".open-folder-button");
  await app.waitFor(
    `return window.__veltrane.getState().root === ${JSON.stringify(folder)}`,
    {
      what: "the opened folder",
    },
  );
}

async function openFile(app, file) {
  await app.execute(
    `return window.__veltrane.actions.tabs.openPath(${JSON.stringify(file)})`,
  );
  await app.waitForEditorReady();
  await app.waitFor(
    `const editor = window.__veltrane.editor();
     return editor?.getModel()?.uri.path === ${JSON.stringify(file)};`,
    { what: `${path.basename(file)} in the editor` },
  );
}

/** Clicks the margin left of a line's number, as a person sets a breakpoint. */
async function clickMargin(app, lineNumber) {
  const target = await app.execute(`
    const editor = window.__veltrane.editor();
    editor.revealLine(${lineNumber});
    const top = editor.getTopForLineNumber(${lineNumber}) - editor.getScrollTop();
    const layout = editor.getLayoutInfo();
    const box = editor.getDomNode().getBoundingClientRect();
    return {
      x: Math.round(box.left + layout.glyphMarginLeft + layout.glyphMarginWidth / 2),
      y: Math.round(
        box.top + top +
          (editor.getTopForLineNumber(${lineNumber} + 1) - editor.getTopForLineNumber(${lineNumber})) / 2,
      ),
    };`);
  await app.send("POST", "/actions", {
    actions: [
      {
        type: "pointer",
        id: "mouse",
        actions: [
          { type: "pointerMove", x: target.x, y: target.y },
          { type: "pointerDown", button: 0 },
          { type: "pointerUp", button: 0 },
        ],
      },
    ],
  });
  await app.send("DELETE", "/actions");
}

const state = (app, expression) =>
  app.execute(`const s = window.__veltrane.getState(); return ${expression};`);

/** Waits until the program stopped at `line`; the frame's variables by name. */
async function stoppedAt(app, line, what) {
  await app
    .waitFor(
      `const s = window.__veltrane.getState();
     return s.debugPhase === "stopped" && s.debugFrames[0]?.line === ${line} &&
       s.debugScopes.length > 0 && s.debugVariables[s.debugScopes[0].reference] !== undefined;`,
      { what, timeout: 30000 },
    )
    .catch(async (error) => {
      const seen = await state(
        app,
        `({ phase: s.debugPhase, frames: s.debugFrames, scopes: s.debugScopes, notice: s.notice, console: s.debugConsole })`,
      );
      throw new Error(`${error.message}\n${JSON.stringify(seen)}`);
    });
  return state(
    app,
    `Object.fromEntries(s.debugVariables[s.debugScopes[0].reference].map((v) => [v.name, v.value]))`,
  );
}

const consoleText = (app) =>
  state(app, `s.debugConsole.map((l) => l.text).join("")`);

/** The debuggers this window started and that still run. */
function adapters(app) {
  return descendantPids(app.appPid).filter((pid) => {
    try {
      const command = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8");
      return /lldb|debugpy/.test(command);
    } catch {
      return false;
    }
  });
}

async function noAdaptersLeft(app) {
  const deadline = Date.now() + 8000;
  while (adapters(app).length > 0 && Date.now() < deadline)
    await new Promise((r) => setTimeout(r, 100));
  assert.deepEqual(adapters(app), []);
}

describe("run and debug", () => {
  let app;
  let project;
  let python;
  let terminalPython;
  let subprocessPython;
  before(async () => {
    project = makeTempDir("veltrane-debug-");
    write(project, {
      "sum.c":
        '#include <stdio.h>\nint main(void) {\n  int total = 0;\n  for (int i = 1; i <= 3; i++) {\n    total += i;\n  }\n  printf("total %d\\n", total);\n  return 7;\n}\n',
      ".vscode/launch.json": `{
  // Kept as VS Code writes it.
  "version": "0.2.0",
  "configurations": [
    {
      "name": "Run sum", /* the C program, built first */
      "type": "cppdbg",
      "request": "launch",
      "program": "\${workspaceFolder}/sum",
      "cwd": "\${workspaceFolder}",
      "preLaunchTask": "build",
    },
    { "name": "Broken build", "type": "lldb", "request": "launch",
      "program": "\${workspaceFolder}/sum", "preLaunchTask": "broken" },
  ],
}
`,
      "lib.c": "int twice(int x) {\n  return x * 2\n}\n",
      ".vscode/tasks.json": `{
  "version": "2.0.0",
  "tasks": [
    { "label": "build", "type": "shell", "command": "gcc -g -O0 -o sum sum.c", },
    { "label": "broken", "type": "process", "command": "gcc", "args": ["missing.c"] },
    {
      "label": "check lib",
      "type": "shell",
      "command": "gcc -c -o /dev/null lib.c",
      "group": { "kind": "build", "isDefault": true },
      "problemMatcher": ["$gcc"],
    },
  ],
}
`,
    });
    python = makeTempDir("veltrane-debug-py-");
    write(python, {
      "app.py": "x = 1\ny = x + 41\nprint('answer', y)\n",
      "fail.py": "def divide(a):\n    return 10 / a\n\n\ndivide(0)\n",
    });
    terminalPython = makeTempDir("veltrane-debug-term-");
    write(terminalPython, {
      "greet.py":
        "import os\nprint('greeting', os.environ['GREETING'], os.getpid())\n",
      ".vscode/launch.json": `{
  "configurations": [
    { "name": "In the terminal", "type": "debugpy", "request": "launch",
      "program": "\${workspaceFolder}/greet.py", "console": "integratedTerminal",
      "env": { "GREETING": "hello" } },
  ],
}
`,
    });
    subprocessPython = makeTempDir("veltrane-debug-sub-");
    write(subprocessPython, {
      "parent.py":
        "import os, subprocess, sys\nprint('parent starts', flush=True)\nhere = os.path.dirname(os.path.abspath(__file__))\nsubprocess.run([sys.executable, os.path.join(here, 'child.py')], check=True)\nprint('parent done', flush=True)\n",
      "child.py":
        "word = 'child'\ncount = len(word)\nprint('child says', word, count, flush=True)\n",
    });
    app = await launchApp();
    await openFolder(app, project);
  });
  after(async () => {
    await app?.close();
  });

  test("C: pre-launch tasks, a breakpoint from the margin, a variable, a step, a condition, the output and the exit code", async () => {
    const source = path.join(project, "sum.c");
    await openFile(app, source);
    await clickMargin(app, 5);
    await app.waitFor(
      `return window.__veltrane.getState().debugBreakpoints[${JSON.stringify(project)}]?.[0]?.line === 5`,
      { what: "a breakpoint at line 5" },
    );
    await app.click('.activity-button[aria-label="Запуск и отладка"]');
    // A pre-launch task that fails stops the launch.
    await app.execute("window.__veltrane.actions.debug.chooseConfig(1)");
    await app.press([Key.F5]);
    await app.waitFor(
      `return /The task "broken" failed/.test(window.__veltrane.getState().notice?.text ?? "")`,
      { what: "the failed task said" },
    );
    assert.equal(await state(app, "s.debugPhase"), "idle");
    assert.equal(fs.existsSync(path.join(project, "sum")), false);
    // The one that builds runs first, then the program stops at the breakpoint.
    await app.execute("window.__veltrane.actions.debug.chooseConfig(0)");
    await app.press([Key.F5]);
    let values = await stoppedAt(app, 5, "stopped at the breakpoint");
    assert.equal(values.total, "0");
    assert.equal(values.i, "1");
    await app.waitFor(
      `return document.querySelector(".debug-stopped-line") !== null`,
      {
        what: "the stopped line highlighted",
      },
    );
    await app.waitFor(
      `return [...document.querySelectorAll(".debug-variable")].some((row) => /total\\s*0/.test(row.textContent))`,
      { what: "total in the variables view" },
    );
    await app.screenshot("debug-c-stopped");

    await app.press([Key.F10]);
    values = await stoppedAt(app, 4, "stopped after stepping over");
    assert.equal(values.total, "1");

    // A condition on the breakpoint: the next stop is where it holds.
    await app.execute(
      `window.__veltrane.actions.debug.editBreakpoint(${JSON.stringify(source)}, 5, { condition: "i == 3" })`,
    );
    await app.press([Key.F5]);
    values = await stoppedAt(app, 5, "stopped where i == 3");
    assert.equal(values.i, "3");
    assert.equal(values.total, "3");

    await clickMargin(app, 5);
    await app.waitFor(
      `return (window.__veltrane.getState().debugBreakpoints[${JSON.stringify(project)}] ?? []).length === 0`,
      { what: "the breakpoint removed" },
    );
    await app.press([Key.F5]);
    await app.waitFor(
      `return window.__veltrane.getState().debugPhase === "idle"`,
      {
        what: "the session over",
        timeout: 20000,
      },
    );
    const output = await consoleText(app);
    assert.match(output, /total 6/);
    assert.match(output, /exited with code 7/);
    await app.screenshot("debug-c-ended");
    await noAdaptersLeft(app);
  });

  test("tasks: Ctrl+Shift+B builds in a terminal tab, gcc's error in the problems panel until fixed", async () => {
    await app.press([Key.Control, Key.Shift, "b"]);
    const tab = (exit) =>
      app.waitFor(
        `const s = window.__veltrane.getState();
         const tabs = s.shells.filter((t) => t.title === "check lib");
         const last = tabs.at(-1);
         return last?.status.state === "exited" && last.status.code === ${exit} &&
           s.terminalView === last.key ? tabs.length : false;`,
        { what: `the build task ended with ${exit}`, timeout: 20000 },
      );
    const first = await tab(1);
    await app.waitFor(
      `return [...document.querySelectorAll(".terminal-shell-tab")].some((t) => /check lib/.test(t.textContent)) &&
         /expected/.test(document.querySelector(".shell-view")?.textContent ?? "")`,
      { what: "the task's tab and output in the terminal panel" },
    );
    const row = await app.waitFor(
      `const row = document.querySelector(".task-problem-row");
       return row?.textContent.includes("lib.c:2:15: expected") ? row.textContent : false;`,
      { what: "gcc's error in the problems panel" },
    );
    assert.match(row, /check lib/);
    assert.deepEqual(
      await state(
        app,
        "s.taskProblems.map((p) => [p.path, p.line, p.column, p.severity])",
      ),
      [[path.join(project, "lib.c"), 2, 15, "error"]],
    );
    await app.screenshot("tasks-build-error");
    const rect = await app.windowRect();
    await app.setWindowRect({ ...rect, width: 860, height: 640 });
    await app.screenshot("tasks-build-error-860");
    await app.setWindowRect(rect);

    // A click on the finding opens the file at its line.
    await app.click(".task-problem-row");
    await app.waitFor(
      `const editor = window.__veltrane.editor();
       return editor?.getModel()?.uri.path === ${JSON.stringify(path.join(project, "lib.c"))} &&
         editor.getPosition().lineNumber === 2;`,
      { what: "lib.c at line 2" },
    );
    // The finding is drawn in lib.c's editor as a squiggle of its own, not counted twice.
    await app.waitFor(
      `return window.__veltrane.markers().some((m) => m.owner === "tasks" && m.startLineNumber === 2 && m.severity === 8)`,
      { what: "the task's squiggle on line 2" },
    );

    // Fixed and built again: the problem is gone.
    fs.writeFileSync(
      path.join(project, "lib.c"),
      "int twice(int x) {\n  return x * 2;\n}\n",
    );
    await app.press([Key.Control, Key.Shift, "b"]);
    assert.equal(await tab(0), first + 1);
    assert.deepEqual(await state(app, "s.taskProblems"), []);
    assert.equal(
      await app.execute(`return document.querySelector(".task-problem-row")`),
      null,
    );
    await app.screenshot("tasks-build-fixed");
  });

  test("Python without a configuration: breakpoint, variables, the console, an uncaught exception", async () => {
    // Another folder, opened from the file menu's command as a person would with one open.
    fs.writeFileSync(
      path.join(app.dataDir, "automation-dialog-replies.json"),
      JSON.stringify([python]),
    );
    await app.execute(
      "void window.__veltrane.actions.explorer.openFolderDialog()",
    );
    await app.waitFor(
      `return window.__veltrane.getState().root === ${JSON.stringify(python)}`,
      {
        what: "the Python folder",
      },
    );
    await openFile(app, path.join(python, "app.py"));
    await app.execute(
      `const e = window.__veltrane.editor(); e.setPosition({ lineNumber: 2, column: 1 }); e.focus();`,
    );
    await app.press([Key.F9]);
    await app.press([Key.F5]);
    const values = await stoppedAt(app, 2, "stopped in app.py");
    assert.equal(values.x, "1");
    await app.waitFor(
      `return document.querySelector(".debug-inline-value") !== null`,
      {
        what: "the values at the ends of lines",
      },
    );
    await app.click(".debug-console-input");
    await app.typeKeys("x * 10");
    await app.press([Key.Enter]);
    await app.waitFor(
      `return window.__veltrane.getState().debugConsole.some((l) => l.category === "result" && l.text === "10\\n")`,
      { what: "the evaluated answer in the console" },
    );
    await app.screenshot("debug-python-stopped");
    const rect = await app.windowRect();
    await app.setWindowRect({ ...rect, width: 860, height: 640 });
    await app.screenshot("debug-python-stopped-860");
    await app.setWindowRect(rect);
    await app.press([Key.F5]);
    await app.waitFor(
      `return window.__veltrane.getState().debugPhase === "idle"`,
      {
        what: "the program ran to its end",
        timeout: 20000,
      },
    );
    assert.match(await consoleText(app), /answer 42/);

    await openFile(app, path.join(python, "fail.py"));
    await app.press([Key.F5]);
    await app.waitFor(
      `const s = window.__veltrane.getState();
       return s.debugPhase === "stopped" && s.debugStopReason === "exception" && s.debugFrames[0]?.line === 2;`,
      { what: "stopped where the exception was raised", timeout: 30000 },
    );
    await app.screenshot("debug-python-exception");
    await app.press([Key.Shift, Key.F5]);
    await app.waitFor(
      `return window.__veltrane.getState().debugPhase === "idle"`,
      {
        what: "the session stopped",
      },
    );
    await noAdaptersLeft(app);
  });
  test("Python in the terminal: debugpy's runInTerminal opens the program in a terminal tab", async () => {
    fs.writeFileSync(
      path.join(app.dataDir, "automation-dialog-replies.json"),
      JSON.stringify([terminalPython]),
    );
    await app.execute(
      "void window.__veltrane.actions.explorer.openFolderDialog()",
    );
    await app.waitFor(
      `return window.__veltrane.getState().root === ${JSON.stringify(terminalPython)}`,
      { what: "the folder with the terminal configuration" },
    );
    await openFile(app, path.join(terminalPython, "greet.py"));
    await app.execute("window.__veltrane.actions.debug.chooseConfig(0)");
    await app.press([Key.F5]);
    const text = await app
      .waitFor(
        `const s = window.__veltrane.getState();
       const tab = s.shells.find((t) => t.program && t.root === ${JSON.stringify(terminalPython)});
       const shown = document.querySelector(".shell-view")?.textContent ?? "";
       return tab !== undefined && s.terminalView === tab.key && /greeting\\shello\\s\\d+/.test(shown)
         ? shown : false;`,
        { what: "the program's output in its terminal tab", timeout: 30000 },
      )
      .catch(async (error) => {
        const seen = await state(
          app,
          `({ phase: s.debugPhase, shells: s.shells, view: s.terminalView, notice: s.notice, console: s.debugConsole,
            shown: document.querySelector(".shell-view")?.textContent })`,
        );
        throw new Error(`${error.message}\n${JSON.stringify(seen)}`);
      });
    await app.waitFor(
      `return window.__veltrane.getState().debugPhase === "idle"`,
      { what: "the session over", timeout: 20000 },
    );
    // The output went to the terminal, not to the debug console.
    assert.doesNotMatch(await consoleText(app), /greeting hello/);
    assert.match(text, /greeting\shello\s\d+/);
    await app.screenshot("debug-run-in-terminal");
    await noAdaptersLeft(app);
  });

  test("Python with a subprocess: the child stops at its breakpoint as a session beside its parent", async () => {
    fs.writeFileSync(
      path.join(app.dataDir, "automation-dialog-replies.json"),
      JSON.stringify([subprocessPython]),
    );
    await app.execute(
      "void window.__veltrane.actions.explorer.openFolderDialog()",
    );
    await app.waitFor(
      `return window.__veltrane.getState().root === ${JSON.stringify(subprocessPython)}`,
      { what: "the folder with the subprocess" },
    );
    // The panels the earlier programs left open are closed, as a person would to see the code.
    await app.execute(
      `window.__veltrane.actions.terminal.setTerminalOpen(false);
       window.__veltrane.actions.statusbar.setProblemsOpen(false);`,
    );
    const child = path.join(subprocessPython, "child.py");
    await openFile(app, child);
    await clickMargin(app, 3);
    await app.waitFor(
      `return window.__veltrane.getState().debugBreakpoints[${JSON.stringify(subprocessPython)}]?.[0]?.line === 3`,
      { what: "a breakpoint in child.py" },
    );
    await openFile(app, path.join(subprocessPython, "parent.py"));
    if (
      !(await app.execute(
        `return document.querySelector(".debug-section") !== null`,
      ))
    ) {
      await app.click('.activity-button[aria-label="Запуск и отладка"]');
    }
    await app.press([Key.F5]);
    const values = await stoppedAt(app, 3, "the child stopped in child.py");
    assert.equal(values.word, "'child'");
    const sessions = await state(
      app,
      `s.debugSessions.map((r) => [r.name, r.parentId !== null, r.stoppedThreadId !== null])`,
    );
    assert.equal(sessions.length, 2);
    assert.deepEqual(sessions[0], ["parent.py", false, false]);
    assert.match(sessions[1][0], /^Subprocess \d+$/);
    assert.deepEqual(sessions[1].slice(1), [true, true]);
    assert.equal(
      await state(app, "s.debugSessionId === s.debugSessions[1].id"),
      true,
    );
    // The child's line is highlighted in its file and its variable is in the view; the call
    // stack names both sessions.
    await app.waitFor(
      `const editor = window.__veltrane.editor();
       return editor?.getModel()?.uri.path === ${JSON.stringify(child)} &&
         document.querySelector(".debug-stopped-line") !== null`,
      { what: "the child's stopped line highlighted" },
    );
    await app.waitFor(
      `return [...document.querySelectorAll(".debug-variable")].some((row) => /word\s*'child'/.test(row.textContent))`,
      { what: "word in the variables view" },
    );
    const names = await app.waitFor(
      `const rows = [...document.querySelectorAll(".debug-session .debug-name")].map((r) => r.textContent);
       return rows.length === 2 ? rows : false;`,
      { what: "both sessions in the call stack" },
    );
    assert.equal(names[0], "parent.py");
    assert.match(names[1], /^Subprocess \d+$/);
    await app.click(".debug-console-input");
    await app.typeKeys("len(word) * 2");
    await app.press([Key.Enter]);
    await app.waitFor(
      `return window.__veltrane.getState().debugConsole.some((l) => l.category === "result" && l.text === "10\\n")`,
      { what: "the child's answer in the console" },
    );
    await app.screenshot("debug-subprocess-stopped");
    const rect = await app.windowRect();
    await app.setWindowRect({ ...rect, width: 860, height: 640 });
    await app.screenshot("debug-subprocess-stopped-860");
    await app.setWindowRect(rect);

    // Continue: the child ends and leaves the view, then the parent runs to its end.
    await app.press([Key.F5]);
    await app.waitFor(
      `return window.__veltrane.getState().debugPhase === "idle"`,
      { what: "both programs ran to their end", timeout: 30000 },
    );
    const output = await consoleText(app);
    assert.match(output, /parent starts/);
    assert.match(output, /child says child 5/);
    assert.match(output, /parent done/);
    // The child's connection ended as asked, not as a failure.
    assert.doesNotMatch(output, /closed the connection|stopped \(exit code/);
    assert.deepEqual(await state(app, "s.debugSessions"), []);
    await noAdaptersLeft(app);
    const programs = () =>
      descendantPids(app.appPid).filter((pid) => {
        try {
          return /parent\.py|child\.py/.test(
            fs.readFileSync(`/proc/${pid}/cmdline`, "utf8"),
          );
        } catch {
          return false;
        }
      });
    assert.deepEqual(programs(), []);

    // Stopped in the child again, Shift+F5 ends the child and the parent.
    await openFile(app, path.join(subprocessPython, "parent.py"));
    await app.press([Key.F5]);
    await stoppedAt(app, 3, "the child stopped again");
    assert.equal(await state(app, "s.debugSessions.length"), 2);
    await app.press([Key.Shift, Key.F5]);
    await app.waitFor(
      `const s = window.__veltrane.getState();
       return s.debugPhase === "idle" && s.debugSessions.length === 0`,
      { what: "both sessions stopped" },
    );
    assert.doesNotMatch(await consoleText(app), /parent done/);
    await noAdaptersLeft(app);
    assert.deepEqual(programs(), []);
  });
});
