import type { Locale } from "./locale";

// Texts of tasks (`.vscode/tasks.json`): the commands, the questions they ask and what the
// problems panel says of a task's findings.
const ru = {
  runBuild: "Запустить задачу сборки (Ctrl+Shift+B)",
  run: "Запустить задачу",
  stop: "Остановить задачу",
  noFolder: "Откройте папку с .vscode/tasks.json, чтобы запускать задачи.",
  noTasks: "В .vscode/tasks.json нет задач.",
  noBuildTask: "В .vscode/tasks.json нет задачи сборки (group: build).",
  pickTask: "Выберите задачу",
  problems: "Задачи",
};

const uk: typeof ru = {
  runBuild: "Запустити завдання збирання (Ctrl+Shift+B)",
  run: "Запустити завдання",
  stop: "Зупинити завдання",
  noFolder: "Відкрийте теку з .vscode/tasks.json, щоб запускати завдання.",
  noTasks: "У .vscode/tasks.json немає завдань.",
  noBuildTask: "У .vscode/tasks.json немає завдання збирання (group: build).",
  pickTask: "Виберіть завдання",
  problems: "Завдання",
};

const en: typeof ru = {
  runBuild: "Run Build Task (Ctrl+Shift+B)",
  run: "Run Task",
  stop: "Stop Task",
  noFolder: "Open a folder with .vscode/tasks.json to run tasks.",
  noTasks: "There are no tasks in .vscode/tasks.json.",
  noBuildTask: "There is no build task (group: build) in .vscode/tasks.json.",
  pickTask: "Choose a task",
  problems: "Tasks",
};

export const tasksTexts: Record<Locale, typeof ru> = { ru, uk, en };
