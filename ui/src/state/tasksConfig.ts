import { parse } from "jsonc-parser";
import { substitute, type SubstitutionContext } from "./launchConfig";
import type { TerminalRun } from "./terminalPrograms";

// Tasks as people keep them in `.vscode/tasks.json` (comments and trailing commas allowed): a
// task's label, and the shell command line that runs it. Pure: the caller reads the file and runs
// the line.

export interface TaskConfig {
  label: string;
  type: "shell" | "process";
  command: string;
  args: string[];
  cwd: string | null;
  /** Variables set for the task (`options.env`). */
  env: Record<string, string>;
  /** In the build group (`"group": "build"` or `{"kind": "build"}`). */
  build: boolean;
  /** The default build task (Ctrl+Shift+B). */
  defaultBuild: boolean;
  /** `problemMatcher` as written: a name, a matcher, or a list of them. */
  problemMatcher: unknown;
}

function texts(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  return value.map((item: unknown) =>
    typeof item === "string"
      ? item
      : item !== null && typeof item === "object" && "value" in item
        ? String((item as { value: unknown }).value)
        : String(item),
  );
}

/** The tasks of tasks.json that can run here; malformed entries are left out. */
export function parseTasksFile(text: string): TaskConfig[] {
  const root: unknown = parse(text, [], { allowTrailingComma: true });
  const list =
    root !== null && typeof root === "object" && "tasks" in root
      ? (root as { tasks: unknown }).tasks
      : undefined;
  if (!Array.isArray(list)) return [];
  const tasks: TaskConfig[] = [];
  for (const entry of list as unknown[]) {
    if (entry === null || typeof entry !== "object") continue;
    const task = entry as Record<string, unknown>;
    if (typeof task.command !== "string" || task.command === "") continue;
    const label = typeof task.label === "string" ? task.label : task.command;
    const group = task.group;
    const groupObject =
      group !== null && typeof group === "object" ? (group as Record<string, unknown>) : null;
    const build = group === "build" || groupObject?.kind === "build";
    const defaultBuild = build && groupObject?.isDefault === true;
    const options = task.options as { cwd?: unknown; env?: unknown } | undefined;
    const env: Record<string, string> = {};
    if (options?.env !== null && typeof options?.env === "object") {
      for (const [name, value] of Object.entries(options.env as Record<string, unknown>)) {
        if (typeof value === "string") env[name] = value;
      }
    }
    tasks.push({
      label,
      type: task.type === "process" ? "process" : "shell",
      command: task.command,
      args: texts(task.args),
      cwd: typeof options?.cwd === "string" ? options.cwd : null,
      env,
      build,
      defaultBuild,
      problemMatcher: task.problemMatcher,
    });
  }
  return tasks;
}

/** One argument quoted for /bin/sh: its text exactly, whatever it holds. */
export function shellQuote(text: string): string {
  if (/^[\w@%+=:,./-]+$/.test(text)) return text;
  return `'${text.replace(/'/g, `'\\''`)}'`;
}

/**
 * The line /bin/sh runs for a task, variables filled in: a shell task's command as written with
 * its arguments quoted; a process task's program and arguments all quoted; `cd` first when the
 * task names a folder.
 */
export function taskCommandLine(task: TaskConfig, context: SubstitutionContext): string {
  const filled = substitute(task, context);
  const args = filled.args.map(shellQuote);
  const head = filled.type === "process" ? shellQuote(filled.command) : filled.command;
  const line = [head, ...args].join(" ");
  return filled.cwd === null ? line : `cd ${shellQuote(filled.cwd)} && ${line}`;
}

/** The build task Ctrl+Shift+B runs: the default one, else the only one; null: ask or none. */
export function buildTaskOf(tasks: readonly TaskConfig[]): TaskConfig | null {
  const builds = tasks.filter((task) => task.build);
  return builds.find((task) => task.defaultBuild) ?? (builds.length === 1 ? builds[0] : null);
}

/**
 * What a task's terminal runs, variables filled in: a shell task's line through /bin/sh, a
 * process task's program and arguments as they are; in the task's folder, else `folder`.
 */
export function taskRun(
  task: TaskConfig,
  context: SubstitutionContext,
  folder: string,
): { cwd: string; run: TerminalRun } {
  const filled = substitute(task, context);
  const run: TerminalRun =
    filled.type === "process"
      ? { args: [filled.command, ...filled.args] }
      : { args: ["/bin/sh", "-c", [filled.command, ...filled.args.map(shellQuote)].join(" ")] };
  if (Object.keys(filled.env).length > 0) run.env = filled.env;
  const cwd =
    filled.cwd === null
      ? folder
      : filled.cwd.startsWith("/")
        ? filled.cwd
        : `${folder}/${filled.cwd}`;
  return { cwd, run };
}
