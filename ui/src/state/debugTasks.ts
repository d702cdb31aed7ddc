import type { WorkbenchServices } from "./services";
import { parseTasksFile, taskCommandLine } from "./tasksConfig";

// A launch's preLaunchTask: the task of the folder's `.vscode/tasks.json` by its label, run in
// the folder as a shell command line; its output goes to the debug console. The launch goes on
// only when it succeeded.

/** Runs the task; null when it succeeded, else why the launch stops. */
export async function runPreLaunchTask(
  services: Pick<WorkbenchServices, "backend">,
  root: string,
  file: string | null,
  label: string,
  say: (category: string, text: string) => void,
): Promise<string | null> {
  let text: string;
  try {
    text = (await services.backend.invoke("read_text_file", { path: `${root}/.vscode/tasks.json` }))
      .content;
  } catch {
    return `The task "${label}" is not in .vscode/tasks.json`;
  }
  const task = parseTasksFile(text).find((entry) => entry.label === label);
  if (task === undefined) return `The task "${label}" is not in .vscode/tasks.json`;
  const line = taskCommandLine(task, { workspaceFolder: root, file, env: {} });
  say("console", `> ${line}\n`);
  try {
    const output = await services.backend.invoke("run_project_command", { root, command: line });
    if (output.stdout !== "") say("stdout", output.stdout);
    if (output.stderr !== "") say("stderr", output.stderr);
    if (output.code !== 0) {
      return `The task "${label}" failed (exit code ${output.code ?? "?"})`;
    }
    return null;
  } catch (error) {
    return error instanceof Error ? error.message : String(error);
  }
}
