import type { Message } from "../i18n/texts";
import type { WorkbenchActions, WorkbenchState } from "./workbench";

// The user's actions of tasks: Ctrl+Shift+B runs the build task, "run task" picks any task.

/** A task command as the command registry takes it. */
export interface TaskCommand {
  id: "runBuildTask" | "runTask";
  label: Message;
  hint: string;
  run(): void;
  enabled(state: WorkbenchState): boolean;
}

export function taskCommands(actions: WorkbenchActions): TaskCommand[] {
  return [
    {
      id: "runBuildTask",
      label: { key: "tasks.runBuild" },
      hint: "Ctrl+Shift+B",
      run: () => void actions.tasks.runBuildTask(),
      enabled: (state) => state.root !== null,
    },
    {
      id: "runTask",
      label: { key: "tasks.run" },
      hint: "",
      run: () => void actions.tasks.pickTask(),
      enabled: (state) => state.root !== null,
    },
  ];
}
