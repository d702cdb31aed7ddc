import type { Message } from "../i18n/texts";
import type { ExplorerState } from "./explorer";
import { showError, type FrameState } from "./frame";
import type { PaletteState } from "./palette";
import { findProblems, resolveMatchers, type TaskProblem } from "./problemMatchers";
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";
import type { StatusbarState } from "./statusbar";
import { activeDocument, type TabsState } from "./tabs";
import { buildTaskOf, parseTasksFile, taskRun, type TaskConfig } from "./tasksConfig";
import type { TerminalProgramActions } from "./terminalPrograms";

// Tasks of the open folder's `.vscode/tasks.json`, each run in a terminal tab of its own named
// for it: Ctrl+Shift+B's build task, any task from the palette's picker, a launch's
// preLaunchTask. What a task's problem matchers find goes to the problems panel under the task's
// name, replaced when the task runs again.

/** A finding of a task, with the task that found it. */
export interface TaskFinding extends TaskProblem {
  task: string;
}

export interface TasksState {
  /** Every task's findings of its last run, task by task in the order they ran. */
  taskProblems: TaskFinding[];
  /** The tasks the palette's picker offers (labels); empty when it is not asked. */
  taskChoices: string[];
}

export function initialTasks(): TasksState {
  return { taskProblems: [], taskChoices: [] };
}

/** How a task ended: its exit code (null: stopped or not started) and why it failed. */
export interface TaskOutcome {
  code: number | null;
  error: string | null;
}

type TasksSlice = Slice<
  TasksState &
    Pick<ExplorerState, "root"> &
    Pick<FrameState, "notice"> &
    Pick<StatusbarState, "problemsOpen"> &
    TabsState &
    PaletteState
>;

export function tasksActions(
  store: TasksSlice,
  services: WorkbenchServices,
  programs: Pick<TerminalProgramActions, "run">,
) {
  const get = store.getState;
  const set = store.setState;
  const say = (key: Message) => set({ notice: key });

  /** The folder's tasks, or null (said) when there is no folder. */
  const readTasks = async (): Promise<{ root: string; tasks: TaskConfig[] } | null> => {
    const root = get().root;
    if (root === null) {
      say({ key: "tasks.noFolder" });
      return null;
    }
    try {
      const file = await services.backend.invoke("read_text_file", {
        path: `${root}/.vscode/tasks.json`,
      });
      return { root, tasks: parseTasksFile(file.content) };
    } catch {
      return { root, tasks: [] };
    }
  };

  const runConfig = async (root: string, task: TaskConfig): Promise<TaskOutcome> => {
    const context = {
      workspaceFolder: root,
      file: activeDocument(get())?.path ?? null,
      env: {},
    };
    const { cwd, run } = taskRun(task, context, root);
    const { matchers, problems } = resolveMatchers(task.problemMatcher, {
      workspaceFolder: root,
      cwd,
    });
    if (problems.length > 0) say({ text: problems.join("\n") });
    set((state) => ({ taskProblems: state.taskProblems.filter((p) => p.task !== task.label) }));
    const handle = programs.run(task.label, cwd, run);
    const outcome = await handle.done;
    const found = findProblems(matchers, outcome.output).map((p) => ({ ...p, task: task.label }));
    if (found.length > 0) {
      set((state) => ({
        taskProblems: [...state.taskProblems.filter((p) => p.task !== task.label), ...found],
        problemsOpen: true,
      }));
    }
    if (outcome.error !== null) showError(store, outcome.error);
    return { code: outcome.code, error: outcome.error };
  };

  const actions = {
    /** Runs the task of this label; null when there is no such task (said). */
    runTask: async (label: string): Promise<TaskOutcome | null> => {
      const found = await readTasks();
      if (found === null) return null;
      const task = found.tasks.find((entry) => entry.label === label);
      if (task === undefined) {
        say({ text: `The task "${label}" is not in .vscode/tasks.json` });
        return null;
      }
      return runConfig(found.root, task);
    },

    /** Ctrl+Shift+B: the default build task; with several and no default, the picker asks. */
    runBuildTask: async (): Promise<void> => {
      const found = await readTasks();
      if (found === null) return;
      const task = buildTaskOf(found.tasks);
      if (task !== null) {
        await runConfig(found.root, task);
        return;
      }
      const builds = found.tasks.filter((entry) => entry.build);
      if (builds.length === 0) return say({ key: "tasks.noBuildTask" });
      actions.offerTasks(builds.map((entry) => entry.label));
    },

    /** The palette's "run task": the picker of every task of the folder. */
    pickTask: async (): Promise<void> => {
      const found = await readTasks();
      if (found === null) return;
      if (found.tasks.length === 0) return say({ key: "tasks.noTasks" });
      actions.offerTasks(found.tasks.map((entry) => entry.label));
    },

    /** Shows the palette's task picker with these labels. */
    offerTasks: (labels: string[]) =>
      set({ taskChoices: labels, paletteMode: "tasks", paletteQuery: "", paletteIndex: 0 }),

    /** A task chosen in the picker. */
    chooseTask: async (label: string): Promise<void> => {
      set({ taskChoices: [], paletteMode: null, paletteQuery: "", paletteIndex: 0 });
      await actions.runTask(label);
    },

    /**
     * A launch's preLaunchTask, in its terminal tab like any task: null when it succeeded, else
     * why the launch stops.
     */
    runPreLaunchTask: async (label: string): Promise<string | null> => {
      const outcome = await actions.runTask(label);
      if (outcome === null) return `The task "${label}" is not in .vscode/tasks.json`;
      if (outcome.error !== null) return outcome.error;
      if (outcome.code !== 0) {
        return `The task "${label}" failed (exit code ${outcome.code ?? "?"})`;
      }
      return null;
    },

    /** Forgets a task's findings (the problems panel's clear). */
    clearTaskProblems: () => set({ taskProblems: [] }),
  };
  return actions;
}
