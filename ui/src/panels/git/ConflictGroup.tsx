import { Check } from "lucide-react";
import { useEffect } from "react";
import { actions, useText, useWorkbench } from "../../app/store";
import type { TextKey } from "../../i18n/texts";
import type { GitOperation } from "../../services/records";

const OPERATION_KEYS: Record<Exclude<GitOperation["kind"], "">, TextKey> = {
  merge: "changes.opMerge",
  rebase: "changes.opRebase",
  "cherry-pick": "changes.opCherryPick",
  revert: "changes.opRevert",
};

/**
 * The Git view's group of files in conflict, each with "mark as resolved", and the merge (rebase,
 * cherry-pick, revert) in progress with "continue" and "abort". Asked again with every overview.
 */
export function ConflictGroup() {
  const text = useText();
  const overview = useWorkbench((s) => s.gitOverview);
  const operation = useWorkbench((s) => s.gitOperation);
  const root = useWorkbench((s) => s.root);
  useEffect(() => {
    void actions.gitConflicts.loadOperation();
  }, [overview, root]);
  if (operation === null || (operation.kind === "" && operation.conflicts.length === 0)) {
    return null;
  }
  const relative = (path: string) =>
    root !== null && path.startsWith(root + "/") ? path.slice(root.length + 1) : path;
  return (
    <div className="git-conflicts">
      <h3 className="git-section">
        {text("changes.conflicts")}: {operation.conflicts.length}
      </h3>
      <ul className="git-files">
        {operation.conflicts.map((path) => (
          <li key={path} className="git-file git-conflict-file" data-path={relative(path)}>
            <button
              type="button"
              className="git-path"
              title={path}
              onClick={() => void actions.tabs.openPath(path)}
            >
              {relative(path)}
            </button>
            <button
              type="button"
              className="git-resolve"
              title={text("changes.markResolved")}
              aria-label={text("changes.markResolved")}
              onClick={() =>
                void actions.gitConflicts.markResolved(path).then((done) => {
                  if (done) void actions.git.refreshGit();
                })
              }
            >
              <Check size={14} aria-hidden />
            </button>
          </li>
        ))}
      </ul>
      {operation.kind !== "" && (
        <div className="git-operation">
          <span className="git-operation-kind">{text(OPERATION_KEYS[operation.kind])}</span>
          <button
            type="button"
            className="git-operation-continue"
            disabled={operation.conflicts.length > 0}
            onClick={() =>
              void actions.gitConflicts.endOperation("continue").then(actions.git.refreshGit)
            }
          >
            {text("changes.continue")}
          </button>
          <button
            type="button"
            className="git-operation-abort"
            onClick={() =>
              void actions.gitConflicts.endOperation("abort").then(actions.git.refreshGit)
            }
          >
            {text("changes.abort")}
          </button>
        </div>
      )}
    </div>
  );
}
