import type { UserCommand } from "./commands";
import type { WorkbenchActions } from "./workbench";

// The user's actions of tasks: Ctrl+Shift+B runs the build task, "run task" picks any task.

export function taskCommands(actions: WorkbenchActions): UserCommand[] {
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
