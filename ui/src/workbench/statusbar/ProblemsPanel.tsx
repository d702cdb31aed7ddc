import "./statusbar.css";
import { Activity, CircleAlert, X } from "lucide-react";
import { actions, useWorkbench } from "../../app/store";
import { ERROR_SEVERITY, problemText } from "../../state/problemRows";

const ERROR_COLOUR = "#ffad9b";
const WARNING_COLOUR = "#e9c884";

/** The problems of the shown editor, under the editor area. */
export function ProblemsPanel() {
  const problems = useWorkbench((s) => s.problems);
  const zenMode = useWorkbench((s) => s.zenMode);
  if (zenMode) return null;
  return (
    <section className="problems-panel" aria-label={`Проблемы · ${problems.length}`}>
      <header className="problems-header">
        <Activity size={14} aria-hidden />
        <span className="problems-title">Проблемы · {problems.length}</span>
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
        {problems.length === 0 && (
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
      </div>
    </section>
  );
}
