import "@xterm/xterm/css/xterm.css";
import { useEffect, useLayoutEffect, useRef } from "react";
import { actions, useWorkbench } from "../../app/store";
import type { ShellTab } from "../../state/terminal";
import {
  attachShell,
  ensureProgram,
  ensureShell,
  fitShell,
  focusShell,
  restyleShells,
  typeIntoShell,
} from "./shellSessions";

/** What a kept key sends to a shell. */
const keyBytes = (key: string) => (key === "Enter" ? "\r" : key === "Backspace" ? "\x7f" : key);

/** One interactive shell, drawn into the panel; the shell itself outlives the view. */
export function ShellView({ shell }: { shell: ShellTab }) {
  const host = useRef<HTMLDivElement>(null);
  const editorFont = useWorkbench((s) => s.editorFont);
  const fontSize = useWorkbench((s) => s.fontSize);
  const theme = useWorkbench((s) => s.theme);
  const look = { fontFamily: `${editorFont}, monospace`, fontSize };

  useLayoutEffect(() => {
    const element = host.current;
    if (element === null) return;
    if (shell.program === true) ensureProgram(shell.key, shell.root, look, element);
    else ensureShell(shell.key, shell.root, look);
    attachShell(shell.key, element);
    // A task's or a debugged program's tab leaves the focus where the person works.
    if (shell.program !== true) focusShell(shell.key);
    const observer = new ResizeObserver(() => fitShell(shell.key));
    observer.observe(element);
    return () => observer.disconnect();
    // The look is applied by the effect below; a shell starts once.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [shell.key, shell.root, shell.program]);

  // Keys typed while the panel was being opened go to the shell it shows.
  const awaited = useWorkbench((s) => s.typeAhead?.target === "terminal");
  useLayoutEffect(() => {
    if (!awaited) return;
    const keys = actions.typeAhead.takeKeys("terminal");
    if (keys === null) return;
    focusShell(shell.key);
    typeIntoShell(shell.key, keys.map(keyBytes).join(""));
  }, [awaited, shell.key]);

  useEffect(() => {
    // The theme's variables change with the theme class, which the frame sets first.
    requestAnimationFrame(() => restyleShells(look));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editorFont, fontSize, theme]);

  return <div ref={host} className="shell-view" />;
}
