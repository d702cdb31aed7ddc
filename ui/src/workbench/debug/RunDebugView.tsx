import "./debug.css";
import { useEffect, useState, type KeyboardEvent } from "react";
import {
  ChevronDown,
  ChevronRight,
  Filter,
  Hash,
  MessageSquare,
  Pause,
  Play,
  Plus,
  Trash2,
} from "lucide-react";
import { actions, useText, useWorkbench } from "../../app/store";
import { folderBreakpoints } from "../../state/debug";
import type { VariableRow } from "../../state/debugSession";
import { requestTarget, sessionTree } from "../../state/debugSessions";
import { DebugToolbar } from "./DebugToolbar";

// The Run and Debug view: configuration and start, the toolbar, variables, watch expressions,
// the call stack, breakpoints and exception breakpoints.

function Section({ title, children }: { title: string; children: React.ReactNode }) {
  const [open, setOpen] = useState(true);
  return (
    <section className="debug-section">
      <button
        type="button"
        className="debug-section-title"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        {open ? <ChevronDown size={13} aria-hidden /> : <ChevronRight size={13} aria-hidden />}
        {title}
      </button>
      {open && <div className="debug-section-body">{children}</div>}
    </section>
  );
}

function Variable({ row, depth }: { row: VariableRow; depth: number }) {
  const expanded = useWorkbench((s) => s.debugExpanded.includes(row.reference));
  const children = useWorkbench((s) => s.debugVariables[row.reference]);
  const canExpand = row.reference > 0;
  return (
    <>
      <div className="debug-row debug-variable" style={{ paddingLeft: 6 + depth * 12 }}>
        <button
          type="button"
          className="debug-twisty"
          disabled={!canExpand}
          aria-label={row.name}
          aria-expanded={canExpand ? expanded : undefined}
          onClick={() =>
            expanded
              ? actions.debug.collapseVariable(row.reference)
              : void actions.debug.expandVariable(row.reference)
          }
        >
          {canExpand &&
            (expanded ? (
              <ChevronDown size={12} aria-hidden />
            ) : (
              <ChevronRight size={12} aria-hidden />
            ))}
        </button>
        <span className="debug-name">{row.name}</span>
        <span className="debug-value" title={row.value}>
          {row.value}
        </span>
      </div>
      {expanded &&
        children?.map((child) => (
          <Variable key={`${child.name}-${child.reference}`} row={child} depth={depth + 1} />
        ))}
    </>
  );
}

function Variables() {
  const text = useText();
  const scopes = useWorkbench((s) => s.debugScopes);
  if (scopes.length === 0) return <p className="debug-empty">{text("debug.notStopped")}</p>;
  return (
    <div className="debug-variables">
      {scopes.map((scope) => (
        <Variable
          key={scope.reference}
          row={{ name: scope.name, value: "", reference: scope.reference }}
          depth={0}
        />
      ))}
    </div>
  );
}

function Watches() {
  const text = useText();
  const watches = useWorkbench((s) => s.debugWatches);
  const [draft, setDraft] = useState("");
  const add = () => {
    void actions.debug.addWatch(draft);
    setDraft("");
  };
  return (
    <div>
      {watches.map((watch, index) => (
        <div className="debug-row" key={`${watch.expression}-${index}`}>
          <span className="debug-name">{watch.expression}</span>
          <span
            className={`debug-value${watch.error ? " debug-error" : ""}`}
            title={watch.value ?? ""}
          >
            {watch.value ?? ""}
          </span>
          <button
            type="button"
            className="debug-icon"
            title={text("debug.remove")}
            aria-label={`${text("debug.remove")} ${watch.expression}`}
            onClick={() => actions.debug.removeWatch(index)}
          >
            <Trash2 size={12} aria-hidden />
          </button>
        </div>
      ))}
      <div className="debug-row debug-add">
        <input
          className="debug-input"
          value={draft}
          placeholder={text("debug.addWatch")}
          aria-label={text("debug.addWatch")}
          onChange={(event) => setDraft(event.target.value)}
          onKeyDown={(event: KeyboardEvent) => {
            if (event.key === "Enter") add();
          }}
        />
        <button
          type="button"
          className="debug-icon"
          title={text("debug.addWatch")}
          aria-label={text("debug.addWatch")}
          onClick={add}
        >
          <Plus size={13} aria-hidden />
        </button>
      </div>
    </div>
  );
}

function Frames() {
  const frames = useWorkbench((s) => s.debugFrames);
  const selected = useWorkbench((s) => s.debugFrameId);
  return frames.map((frame) => (
    <button
      type="button"
      role="listitem"
      key={frame.id}
      className={`debug-row debug-frame${frame.id === selected ? " selected" : ""}`}
      onClick={() => void actions.debug.selectFrame(frame.id)}
    >
      <span className="debug-name">{frame.name}</span>
      <span className="debug-place">
        {frame.path === null
          ? ""
          : `${frame.path.slice(frame.path.lastIndexOf("/") + 1)}:${frame.line}`}
      </span>
    </button>
  ));
}

/** Each session (a child under its parent) with its threads; the selected thread's frames. */
function CallStack() {
  const text = useText();
  const sessions = useWorkbench((s) => s.debugSessions);
  const sessionId = useWorkbench((s) => s.debugSessionId);
  const threadId = useWorkbench((s) => s.debugThreadId);
  const hasFrames = useWorkbench((s) => s.debugFrames.length > 0);
  const shownId = requestTarget(sessions, sessionId);
  if (sessions.every((row) => row.threads.length === 0) && !hasFrames) {
    return <p className="debug-empty">{text("debug.notStopped")}</p>;
  }
  return (
    <div role="list" className="debug-frames">
      {sessionTree(sessions).map(({ row, depth }) => (
        <div key={row.id} className="debug-session-group" style={{ paddingLeft: depth * 12 }}>
          {sessions.length > 1 && (
            <div className="debug-session" title={row.name}>
              {row.stoppedThreadId === null ? (
                <Play size={12} role="img" aria-label={text("debug.running")} />
              ) : (
                <Pause size={12} role="img" aria-label={text("debug.stopped")} />
              )}
              <span className="debug-name">{row.name}</span>
            </div>
          )}
          {row.threads.map((thread) => {
            const selected = row.id === shownId && thread.id === threadId;
            return (
              <div key={thread.id}>
                <button
                  type="button"
                  className={`debug-row debug-thread${selected ? " selected" : ""}`}
                  onClick={() => void actions.debug.selectThread(row.id, thread.id)}
                >
                  <span className="debug-name">{thread.name}</span>
                  {row.stoppedThreadId === thread.id && (
                    <span className="debug-place">{text("debug.stopped")}</span>
                  )}
                </button>
                {selected && <Frames />}
              </div>
            );
          })}
        </div>
      ))}
    </div>
  );
}

function askAndEdit(
  path: string,
  line: number,
  field: "condition" | "hitCondition" | "logMessage",
  question: string,
  current: string | undefined,
) {
  const answer = window.prompt(question, current ?? "");
  if (answer === null) return;
  actions.debug.editBreakpoint(path, line, { [field]: answer });
}

function Breakpoints() {
  const text = useText();
  const list = useWorkbench(folderBreakpoints);
  const filters = useWorkbench((s) => s.debugExceptionFilters);
  const enabled = useWorkbench((s) => s.debugExceptionEnabled);
  return (
    <div>
      {filters.map((filter) => (
        <label className="debug-row debug-check" key={filter.filter}>
          <input
            type="checkbox"
            checked={enabled.includes(filter.filter)}
            onChange={(event) =>
              actions.debug.setExceptionFilter(filter.filter, event.target.checked)
            }
          />
          <span className="debug-name">{filter.label}</span>
        </label>
      ))}
      {list.length === 0 && <p className="debug-empty">{text("debug.noBreakpoints")}</p>}
      {list.map((bp) => {
        const name = `${bp.path.slice(bp.path.lastIndexOf("/") + 1)}:${bp.line}`;
        return (
          <div className="debug-row debug-breakpoint-row" key={`${bp.path}:${bp.line}`}>
            <input
              type="checkbox"
              checked={bp.enabled}
              aria-label={name}
              onChange={(event) =>
                actions.debug.setBreakpointEnabled(bp.path, bp.line, event.target.checked)
              }
            />
            <button
              type="button"
              className="debug-name debug-link"
              title={bp.path}
              onClick={() => void actions.tabs.openPath(bp.path, bp.line)}
            >
              {name}
            </button>
            <span className="debug-place" title={bp.logMessage ?? bp.condition ?? bp.hitCondition}>
              {bp.logMessage ?? bp.condition ?? bp.hitCondition ?? ""}
            </span>
            <button
              type="button"
              className={`debug-small${bp.condition === undefined ? "" : " set"}`}
              title={text("debug.condition")}
              aria-label={`${text("debug.editCondition")} ${name}`}
              onClick={() =>
                askAndEdit(bp.path, bp.line, "condition", text("debug.condition"), bp.condition)
              }
            >
              <Filter size={12} aria-hidden />
            </button>
            <button
              type="button"
              className={`debug-small${bp.hitCondition === undefined ? "" : " set"}`}
              title={text("debug.hitCondition")}
              aria-label={`${text("debug.editHits")} ${name}`}
              onClick={() =>
                askAndEdit(
                  bp.path,
                  bp.line,
                  "hitCondition",
                  text("debug.hitCondition"),
                  bp.hitCondition,
                )
              }
            >
              <Hash size={12} aria-hidden />
            </button>
            <button
              type="button"
              className={`debug-small${bp.logMessage === undefined ? "" : " set"}`}
              title={text("debug.logMessage")}
              aria-label={`${text("debug.editLog")} ${name}`}
              onClick={() =>
                askAndEdit(bp.path, bp.line, "logMessage", text("debug.logMessage"), bp.logMessage)
              }
            >
              <MessageSquare size={12} aria-hidden />
            </button>
            <button
              type="button"
              className="debug-icon"
              title={text("debug.remove")}
              aria-label={`${text("debug.remove")} ${name}`}
              onClick={() => actions.debug.removeBreakpoint(bp.path, bp.line)}
            >
              <Trash2 size={12} aria-hidden />
            </button>
          </div>
        );
      })}
    </div>
  );
}

export function RunDebugView() {
  const text = useText();
  const configs = useWorkbench((s) => s.debugConfigs);
  const index = useWorkbench((s) => s.debugConfigIndex);
  const phase = useWorkbench((s) => s.debugPhase);
  const root = useWorkbench((s) => s.root);
  useEffect(() => {
    void actions.debug.loadConfigs();
  }, [root]);
  return (
    <div className="run-debug-view">
      <div className="debug-start">
        <button
          type="button"
          className="debug-start-button"
          title={text("debug.start")}
          aria-label={text("debug.start")}
          disabled={phase !== "idle"}
          onClick={() => void actions.debug.startOrContinue()}
        >
          <Play size={14} aria-hidden />
        </button>
        <select
          className="debug-config"
          aria-label={text("debug.configuration")}
          value={configs.length === 0 ? -2 : index < 0 ? (index === -2 ? -2 : 0) : index}
          onChange={(event) => actions.debug.chooseConfig(Number(event.target.value))}
        >
          {configs.map((name, i) => (
            <option key={`${name}-${i}`} value={i}>
              {name}
            </option>
          ))}
          <option value={-2}>{text("debug.noConfiguration")}</option>
        </select>
      </div>
      <DebugToolbar />
      <div className="debug-status" data-phase={phase}>
        {text(`debug.${phase}`)}
      </div>
      <div className="debug-sections">
        <Section title={text("debug.variables")}>
          <Variables />
        </Section>
        <Section title={text("debug.watch")}>
          <Watches />
        </Section>
        <Section title={text("debug.callStack")}>
          <CallStack />
        </Section>
        <Section title={text("debug.breakpoints")}>
          <Breakpoints />
        </Section>
      </div>
    </div>
  );
}
