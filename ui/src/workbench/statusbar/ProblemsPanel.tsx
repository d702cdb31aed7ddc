import "./statusbar.css";
import { Activity, CircleAlert, X } from "lucide-react";
import { actions, useText, useWorkbench } from "../../app/store";
import { ERROR_SEVERITY, problemText, taskProblemText } from "../../state/problemRows";

const ERROR_COLOUR = "#ffad9b";
const WARNING_COLOUR = "#e9c884";

/** The problems of the shown editor, under the editor area. */
export function ProblemsPanel() {
  const text = useText();
  const problems = useWorkbench((s) => s.problems);
  const taskProblems = useWorkbench((s) => s.taskProblems);
  const root = useWorkbench((s) => s.root);
  const zenMode = useWorkbench((s) => s.zenMode);
  if (zenMode) return null;
  const count = problems.length + taskProblems.length;
  return (
    <section className="problems-panel" aria-label={`Проблемы · ${count}`}>
      <header className="problems-header">
        <Activity size={14} aria-hidden />
        <span className="problems-title">Проблемы · {count}</span>
        <span className="problems-note">Диагностика Monaco — активный файл</span>
        <button
          type="button"
          className="problems-close"
          title="Закрыть"
          aria-label="Закрыть"
          onClick={() => actions.statusbar.setProblemsOpen(false)}
        >
          <X size={14} aria-hidden />
        </button>
      </header>
      <div className="problems-list">
        {count === 0 && (
          <p className="problems-empty">
            Пока ошибок не найдено. Не для всех языков доступна диагностика.
          </p>
        )}
        {problems.map((problem, i) => (
          <button
            type="button"
            key={i}
            className="problem-row"
            data-severity={problem.severity}
            onClick={() => actions.statusbar.goToLine(problem.line)}
          >
            <CircleAlert
              size={14}
              aria-hidden
              color={problem.severity >= ERROR_SEVERITY ? ERROR_COLOUR : WARNING_COLOUR}
            />
            <span className="problem-text">{problemText(problem)}</span>
          </button>
        ))}
        {taskProblems.map((problem, i) => (
          <button
            type="button"
            key={`task-${i}`}
            className="problem-row task-problem-row"
            data-severity={problem.severity}
            title={`${problem.path}:${problem.line}:${problem.column}`}
            onClick={() => void actions.tabs.openPath(problem.path, problem.line)}
          >
            <CircleAlert
              size={14}
              aria-hidden
              color={problem.severity === "error" ? ERROR_COLOUR : WARNING_COLOUR}
            />
            <span className="problem-text">{taskProblemText(problem, root)}</span>
            <span className="problem-source">
              {text("tasks.problems")}: {problem.task}
            </span>
          </button>
        ))}
      </div>
    </section>
  );
}
