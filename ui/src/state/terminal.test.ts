import { describe, expect, it } from "vitest";
import { memoryStore } from "../services/storage";
import type { Backend } from "../services/backend";
import type { CommandOutput } from "../services/records";
import { tableBackend, testServices } from "./testSupport";
import { HISTORY_LIMIT } from "./terminal";
import { createInitialState, createWorkbenchStore, workbenchActions } from "./workbench";

const BANNER = "Veltrane Studio 1.0 — sh (разовые команды)";

function terminal(backend: Backend, root: string | null = null) {
  const store = createWorkbenchStore({ ...createInitialState(memoryStore(), BANNER), root });
  const { services } = testServices(store, backend);
  const actions = workbenchActions(store, services).terminal;
  const type = async (line: string) => {
    actions.setTerminalInput(line);
    await actions.runInput();
  };
  return { store, actions, type, state: () => store.getState() };
}

/** A back end whose run_project_command answers with the given reply or throws the text. */
const replying = (reply: CommandOutput | string) =>
  tableBackend({
    run_project_command: () => {
      if (typeof reply === "string") throw new Error(reply);
      return reply;
    },
  });

describe("running a command", () => {
  const cases: {
    name: string;
    root: string | null;
    reply: CommandOutput | string;
    transcript: string;
  }[] = [
    {
      name: "standard output, then standard error, then the exit line",
      root: "/work/p",
      reply: { stdout: "a\n", stderr: "b\n", code: 3 },
      transcript: "\n/work/p> cmd\na\nb\n\n[exit 3]\n",
    },
    {
      name: "no folder open: the prompt word stands for the folder",
      root: null,
      reply: { stdout: "", stderr: "", code: 0 },
      transcript: "\nHOME> cmd\n\n[exit 0]\n",
    },
    {
      name: "no exit code: a question mark",
      root: "/p",
      reply: { stdout: "partial", stderr: "", code: null },
      transcript: "\n/p> cmd\npartial\n[exit ?]\n",
    },
    {
      name: "a failed call: its text and a line break",
      root: "/p",
      reply: "Cannot start command: No such file or directory (os error 2)",
      transcript: "\n/p> cmd\nCannot start command: No such file or directory (os error 2)\n",
    },
  ];
  it.each(cases)("$name", async ({ root, reply, transcript }) => {
    const backend = replying(reply);
    const { type, state } = terminal(backend, root);
    await type("  cmd  ");
    expect(state().terminalOutput).toBe(BANNER + "\n" + transcript);
    expect(backend.calls).toEqual([["run_project_command", { root, command: "cmd" }]]);
    expect(state().commandRunning).toBe(false);
    expect(state().terminalInput).toBe("");
  });

  it("refuses a blank line and a second command while one runs", async () => {
    let finish: (reply: CommandOutput) => void = () => {};
    const backend = tableBackend({
      run_project_command: () => new Promise<CommandOutput>((resolve) => (finish = resolve)),
    });
    const { actions, type, state } = terminal(backend, "/p");
    await type("   ");
    expect(backend.calls).toEqual([]);
    const first = type("sleep 100");
    expect(state().commandRunning).toBe(true);
    await type("echo next");
    await actions.runCommand("npm run build");
    expect(backend.calls).toHaveLength(1);
    expect(state().terminalInput).toBe("echo next"); // the refused input stays
    finish({ stdout: "", stderr: "", code: null });
    await first;
    expect(state().commandRunning).toBe(false);
    expect(state().terminalOutput).toBe(BANNER + "\n\n/p> sleep 100\n\n[exit ?]\n");
  });

  it("after Clear, the next prompt line starts with a line break on an empty transcript", async () => {
    const { actions, type, state } = terminal(replying({ stdout: "x\n", stderr: "", code: 0 }));
    await type("a");
    actions.clearTerminal();
    expect(state().terminalOutput).toBe("");
    await type("b");
    expect(state().terminalOutput).toBe("\nHOME> b\nx\n\n[exit 0]\n");
    expect(state().commandHistory).toEqual(["b", "a"]);
  });

  it("runs a command for another area without touching the history or the input", async () => {
    const backend = replying({ stdout: "built\n", stderr: "", code: 0 });
    const { actions, state } = terminal(backend, "/src");
    actions.setTerminalInput("half typed");
    await actions.runCommand("npm run build");
    expect(state().terminalOutput).toBe(BANNER + "\n\n/src> npm run build\nbuilt\n\n[exit 0]\n");
    expect(state().commandHistory).toEqual([]);
    expect(state().terminalInput).toBe("half typed");
  });

  it("Stop asks the back end only while a command runs", async () => {
    let finish: (reply: CommandOutput) => void = () => {};
    const backend = tableBackend({
      run_project_command: () => new Promise<CommandOutput>((resolve) => (finish = resolve)),
      stop_project_command: () => {
        finish({ stdout: "so far\n", stderr: "", code: null });
        return true;
      },
    });
    const { actions, type, state } = terminal(backend, "/p");
    await actions.stopCommand();
    expect(backend.calls).toEqual([]);
    const running = type("sleep 100");
    await actions.stopCommand();
    await running;
    expect(backend.calls.map(([name]) => name)).toEqual([
      "run_project_command",
      "stop_project_command",
    ]);
    expect(state().terminalOutput).toBe(BANNER + "\n\n/p> sleep 100\nso far\n\n[exit ?]\n");
    expect(state().commandRunning).toBe(false);
  });
});

describe("the history", () => {
  const ok = () => replying({ stdout: "", stderr: "", code: 0 });

  it("keeps distinct commands, newest first, at most 50", async () => {
    const { type, state } = terminal(ok());
    await type("a");
    await type("b");
    await type("a");
    expect(state().commandHistory).toEqual(["a", "b"]);
    for (let n = 1; n <= HISTORY_LIMIT + 1; n++) await type(`c${n}`);
    const history = state().commandHistory;
    expect(history).toHaveLength(50);
    expect(history[0]).toBe("c51");
    expect(history[49]).toBe("c2"); // the 51st distinct command pushed the oldest ones out
  });

  // Each step: the key pressed, then the input and the position expected after it.
  const walks: {
    name: string;
    history: string[];
    keys: ("up" | "down")[];
    after: [string, number][];
  }[] = [
    { name: "Arrow Up on an empty history", history: [], keys: ["up"], after: [["typed", -1]] },
    {
      name: "Arrow Up stops at the oldest entry",
      history: ["new", "old"],
      keys: ["up", "up", "up"],
      after: [
        ["new", 0],
        ["old", 1],
        ["old", 1],
      ],
    },
    {
      name: "Arrow Down past the newest empties the input; one Arrow Up shows the newest again",
      history: ["new", "old"],
      keys: ["up", "down", "down", "down", "up"],
      after: [
        ["new", 0],
        ["", -1],
        ["", -1],
        ["", -1],
        ["new", 0],
      ],
    },
  ];
  it.each(walks)("$name", ({ history, keys, after }) => {
    const { store, actions, state } = terminal(ok());
    store.setState({ commandHistory: history, terminalInput: "typed" });
    keys.forEach((key, step) => {
      if (key === "up") actions.historyUp();
      else actions.historyDown();
      expect([state().terminalInput, state().historyIndex]).toEqual(after[step]);
    });
  });

  it("running a command ends the browsing", async () => {
    const { actions, type, state } = terminal(ok());
    await type("a");
    await type("b");
    actions.historyUp();
    actions.historyUp();
    expect(state().historyIndex).toBe(1);
    await actions.runInput();
    expect(state().historyIndex).toBe(-1);
    expect(state().commandHistory).toEqual(["a", "b"]);
  });
});

describe("interactive shells", () => {
  it("open in the folder, numbered, and closing one shows its left neighbour", () => {
    const { actions, state } = terminal(tableBackend({}), "/work/p");
    const one = actions.openShell();
    const two = actions.openShell();
    const three = actions.openShell();
    expect(state()).toMatchObject({ terminalOpen: true, terminalView: three });
    expect(state().shells.map((shell) => [shell.number, shell.root])).toEqual([
      [1, "/work/p"],
      [2, "/work/p"],
      [3, "/work/p"],
    ]);
    actions.showTerminalView(two);
    actions.closeShell(two);
    expect(state().terminalView).toBe(one);
    actions.closeShell(three); // not shown: the view stays
    expect(state().terminalView).toBe(one);
    expect(actions.openShell()).toBeGreaterThan(three);
    expect(state().shells.map((shell) => shell.number)).toEqual([1, 2]);
    actions.closeShell(one);
    actions.closeShell(state().shells[0].key);
    expect(state()).toMatchObject({ shells: [], terminalView: "commands" });
    actions.showTerminalView(one); // gone: nothing to show
    expect(state().terminalView).toBe("commands");
  });

  it("keep their tab with the way they ended", () => {
    const { actions, state } = terminal(tableBackend({}));
    const key = actions.openShell();
    actions.shellEnded(key, { state: "exited", code: 3 });
    expect(state().shells[0]).toMatchObject({ root: null, status: { state: "exited", code: 3 } });
  });

  // Ctrl+` toggles the panel; opening it shows the tab last used, or starts a shell when the
  // preference asks for one and the person has not chosen the command line.
  type Step = "toggle" | "shell" | "commands" | "endShell" | "closeShell";
  it.each<[string, boolean, Step[], { view: "commands" | "shell"; shells: number }]>([
    [
      "without the preference: the command line",
      false,
      ["toggle"],
      { view: "commands", shells: 0 },
    ],
    ["with it: a new shell", true, ["toggle"], { view: "shell", shells: 1 }],
    ["the shell last used", false, ["shell", "toggle", "toggle"], { view: "shell", shells: 1 }],
    [
      "the command line chosen last",
      true,
      ["shell", "commands", "toggle", "toggle"],
      { view: "commands", shells: 1 },
    ],
    [
      "with the last shell closed: another",
      true,
      ["shell", "closeShell", "toggle", "toggle"],
      { view: "shell", shells: 1 },
    ],
    [
      "an ended shell's tab stays the one shown",
      true,
      ["shell", "endShell", "toggle", "toggle"],
      { view: "shell", shells: 1 },
    ],
  ])("opening the panel: %s", (_label, preference, steps, expected) => {
    const { actions, state } = terminal(tableBackend({}));
    actions.setTerminalShell(preference);
    for (const step of steps) {
      const shown = state().terminalView;
      if (step === "toggle") actions.toggleTerminal();
      if (step === "shell") actions.openShell();
      if (step === "commands") actions.showTerminalView("commands");
      if (step === "endShell" && typeof shown === "number") {
        actions.shellEnded(shown, { state: "exited", code: 0 });
      }
      if (step === "closeShell" && typeof shown === "number") actions.closeShell(shown);
    }
    expect(state().terminalOpen).toBe(true);
    expect(typeof state().terminalView === "number" ? "shell" : "commands").toBe(expected.view);
    expect(state().shells).toHaveLength(expected.shells);
  });
});
