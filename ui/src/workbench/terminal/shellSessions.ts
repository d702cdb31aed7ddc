import { Terminal, type ITheme } from "@xterm/xterm";
import { FitAddon } from "@xterm/addon-fit";
import { actions } from "../../app/store";
import { hostBackend } from "../../services/backend";
import { hostStreams, type Subscription } from "../../services/streams";
import type { TerminalEvent } from "../../services/records";
import { findPathLinks, resolveTerminalPath } from "../../state/terminalLinks";

// The interactive shells of the terminal panel: each an xterm.js terminal fed by the back end's
// stream of the shell's output. They live here, not in the view, so that a shell keeps running
// (and printing) while the panel is closed or another tab is shown.

/** Output up to this size, with nothing else waiting to be drawn, is drawn as soon as it is read. */
const ECHO_BYTES = 1024;
/** How many lines each terminal keeps above its screen. */
const SCROLLBACK = 5000;
/** Output handed to the terminal but not yet drawn, past which the back end waits. */
const DRAW_BACKLOG = 256 * 1024;

interface Shell {
  terminal: Terminal;
  fit: FitAddon;
  /** The terminal's own element, moved into whichever host shows it. */
  element: HTMLDivElement;
  subscription: Subscription | null;
  ended: boolean;
  backlog: number;
  /** Keys typed before the shell had started, sent once it has. */
  early: string;
  /** The stream its keys and size go to, once it has started. */
  streamId(): string | undefined;
  /** A program's tab: stops following the program's output. */
  unfollow?: () => void;
  /** It was drawn while hidden; measured again once shown. */
  hidden?: boolean;
}

const shells = new Map<number, Shell>();

function decode(base64: string): Uint8Array {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}

/** The terminal's colours from the current theme's variables (set on the workbench's root). */
function themeFromPage(): ITheme {
  const style = getComputedStyle(document.querySelector(".workbench") ?? document.documentElement);
  const variable = (name: string) => style.getPropertyValue(name).trim();
  return {
    background: variable("--ui-bg"),
    foreground: variable("--ui-text"),
    cursor: variable("--theme-accent"),
    cursorAccent: variable("--ui-bg"),
    selectionBackground: variable("--theme-glow"),
  };
}

function sendKeys(shell: Shell, data: string) {
  if (shell.ended) return;
  const id = shell.streamId();
  if (id === undefined) {
    shell.early += data;
    return;
  }
  hostBackend.invoke("terminal_write", { id, data }).catch((failure: unknown) => {
    shell.terminal.write(`\r\n${failure instanceof Error ? failure.message : String(failure)}\r\n`);
  });
}

/** Ctrl+Shift+C copies the selection and Ctrl+Shift+V pastes; every other key goes to the shell. */
function clipboardKeys(shell: Shell, event: KeyboardEvent): boolean {
  if (event.type !== "keydown" || !event.ctrlKey || !event.shiftKey || event.altKey) return true;
  const key = event.key.toLowerCase();
  if (key === "c") {
    const selection = shell.terminal.getSelection();
    if (selection !== "") void navigator.clipboard.writeText(selection).catch(() => undefined);
    return false;
  }
  if (key === "v") {
    void navigator.clipboard
      .readText()
      .then((text) => shell.terminal.paste(text))
      .catch(() => undefined);
    return false;
  }
  return true;
}

function linkPlaces(shell: Shell, folder: string | null) {
  shell.terminal.registerLinkProvider({
    provideLinks(y, callback) {
      const line = shell.terminal.buffer.active.getLine(y - 1)?.translateToString(true) ?? "";
      const links = findPathLinks(line).flatMap((place) => {
        const path = resolveTerminalPath(place.path, folder, folder ?? "");
        if (!path.startsWith("/")) return [];
        return [
          {
            range: { start: { x: place.start + 1, y }, end: { x: place.end, y } },
            text: line.slice(place.start, place.end),
            activate: () => void actions.tabs.openPath(path, place.line),
          },
        ];
      });
      callback(links.length > 0 ? links : undefined);
    },
  });
}

/** The part of xterm.js that puts off drawing until the next animation frame. */
interface FrameDebouncer {
  _animationFrame?: number;
  _innerRefresh?: () => void;
}

/**
 * Draws the rows a terminal has waiting now instead of on the next animation frame. WebKit paints a
 * change made outside a frame at once, so a key's echo drawn here reaches the screen about a frame
 * (8 ms on average) sooner. xterm.js has no public call for it: when its internals are not as this
 * expects, the terminal simply draws on its frame as usual.
 */
function drawNow(terminal: Terminal): void {
  const core = (terminal as unknown as { _core?: { _renderService?: unknown } })._core;
  const service = core?._renderService as { _renderDebouncer?: FrameDebouncer } | undefined;
  const debouncer = service?._renderDebouncer;
  if (debouncer?._animationFrame === undefined || typeof debouncer._innerRefresh !== "function") {
    return;
  }
  cancelAnimationFrame(debouncer._animationFrame);
  debouncer._innerRefresh();
}

function onEvent(key: number, shell: Shell, event: TerminalEvent): void | Promise<void> {
  if ("exit" in event) {
    shell.ended = true;
    shell.terminal.write(`\r\n[exit ${event.exit}]\r\n`);
    actions.terminal.shellEnded(key, { state: "exited", code: event.exit });
    return;
  }
  const bytes = decode(event.data);
  shell.backlog += bytes.length;
  const drawn = new Promise<void>((resolve) =>
    shell.terminal.write(bytes, () => {
      shell.backlog -= bytes.length;
      // A little output on its own, such as a typed key's echo, is not held for the next frame;
      // a flood of output still draws once a frame.
      if (bytes.length <= ECHO_BYTES && shell.backlog === 0) drawNow(shell.terminal);
      resolve();
    }),
  );
  // While the terminal has much left to draw, the back end stops reading the shell.
  return shell.backlog > DRAW_BACKLOG ? drawn : undefined;
}

function newTerminal(look: { fontFamily: string; fontSize: number }): Terminal {
  return new Terminal({
    scrollback: SCROLLBACK,
    fontFamily: look.fontFamily,
    fontSize: look.fontSize,
    theme: themeFromPage(),
    cursorBlink: false,
    allowProposedApi: false,
  });
}

/** Opens the terminal in its element and wires keys, size and links; gives the size sender. */
function wire(shell: Shell, folder: string | null): () => void {
  const terminal = shell.terminal;
  terminal.open(shell.element);
  terminal.attachCustomKeyEventHandler((event) => clipboardKeys(shell, event));
  terminal.onData((data) => sendKeys(shell, data));
  const sendSize = () => {
    const id = shell.streamId();
    if (id === undefined || shell.ended) return;
    const size = { id, columns: String(terminal.cols), rows: String(terminal.rows) };
    void hostBackend.invoke("terminal_resize", size).catch(() => undefined);
  };
  terminal.onResize(sendSize);
  linkPlaces(shell, folder);
  return sendSize;
}

/**
 * A terminal with its element, not yet open. With a `host`, the element is put there first, so
 * that the terminal measures its font when it opens: a program may print at once.
 */
function newShell(
  look: { fontFamily: string; fontSize: number },
  streamId: () => string | undefined,
  host?: HTMLElement,
): Shell {
  const element = document.createElement("div");
  element.className = "shell-terminal";
  host?.replaceChildren(element);
  const terminal = newTerminal(look);
  const fit = new FitAddon();
  terminal.loadAddon(fit);
  return {
    terminal,
    fit,
    element,
    subscription: null,
    ended: false,
    backlog: 0,
    early: "",
    streamId,
  };
}

/**
 * Draws program tab `key` (a task, a debugged program) unless it is drawn already: the program
 * runs in the state (`terminalPrograms`); this terminal shows its output and types into it.
 */
export function ensureProgram(
  key: number,
  folder: string | null,
  look: { fontFamily: string; fontSize: number },
  host: HTMLElement,
): void {
  if (shells.has(key)) return;
  const shell = newShell(look, () => actions.terminalPrograms.streamOf(key) ?? undefined, host);
  const { terminal } = shell;
  shells.set(key, shell);
  // The terminal opens once its font is there: measured with a stand-in, a program that prints
  // at once would be drawn with gaps between the letters.
  const open = () => {
    if (shells.get(key) !== shell) return;
    const sendSize = wire(shell, folder);
    let sized = false;
    shell.unfollow = actions.terminalPrograms.follow(key, (text) => {
      terminal.write(text);
      // The program has started: it gets the terminal's size and the keys typed meanwhile.
      if (!sized && shell.streamId() !== undefined) {
        sized = true;
        sendSize();
        const early = shell.early;
        shell.early = "";
        if (early !== "") sendKeys(shell, early);
      }
    });
    fitShell(key);
  };
  let fontReady: Promise<unknown>;
  try {
    fontReady = document.fonts.load(`${look.fontSize}px ${look.fontFamily}`);
  } catch {
    fontReady = Promise.resolve();
  }
  void fontReady.then(open, open);
}

/** Starts shell `key` in `folder` (null: the home folder) unless it runs already. */
export function ensureShell(
  key: number,
  folder: string | null,
  look: { fontFamily: string; fontSize: number },
): Shell {
  const existing = shells.get(key);
  if (existing !== undefined) return existing;
  const shell: Shell = newShell(look, () => shell.subscription?.id);
  const { terminal } = shell;
  shells.set(key, shell);
  const sendSize = wire(shell, folder);
  hostStreams
    .open(
      "terminal_start",
      {
        event: (event) => onEvent(key, shell, event),
        end: (error) => {
          if (error !== null) terminal.write(`\r\n${error}\r\n`);
          shell.ended = true;
        },
      },
      { root: folder, columns: String(terminal.cols), rows: String(terminal.rows) },
    )
    .then((subscription) => {
      shell.subscription = subscription;
      if (!shells.has(key)) void subscription.end();
      else {
        // The terminal may have been fitted to its panel, and keys typed, while it started.
        sendSize();
        const early = shell.early;
        shell.early = "";
        if (early !== "") sendKeys(shell, early);
      }
    })
    .catch((failure: unknown) => {
      const error = failure instanceof Error ? failure.message : String(failure);
      shell.ended = true;
      terminal.write(`${error}\r\n`);
      actions.terminal.shellEnded(key, { state: "failed", error });
    });
  return shell;
}

/** Shows shell `key` in `host` and fits it to the host's size. */
export function attachShell(key: number, host: HTMLElement): void {
  const shell = shells.get(key);
  if (shell === undefined) return;
  if (shell.element.parentElement !== host) host.replaceChildren(shell.element);
  fitShell(key);
}

export function fitShell(key: number): void {
  const shell = shells.get(key);
  if (shell === undefined) return;
  if (shell.element.clientWidth === 0) {
    // Hidden (a panel beside it still loading hides the panels for a moment): what it measured
    // of its font meanwhile is wrong.
    shell.hidden = true;
    return;
  }
  if (shell.hidden === true) {
    shell.hidden = false;
    measureAgain(shell);
  }
  shell.fit.fit();
}

/** A change of the font size makes a terminal measure its letters again. */
function measureAgain(shell: Shell): void {
  if (shell.terminal.element === undefined) return;
  const size = shell.terminal.options.fontSize ?? 14;
  shell.terminal.options.fontSize = size + 1;
  shell.terminal.options.fontSize = size;
}

/** Types text into shell `key` as if from its keyboard (kept until the shell has started). */
export function typeIntoShell(key: number, text: string): void {
  const shell = shells.get(key);
  if (shell !== undefined) sendKeys(shell, text);
}

export function focusShell(key: number): void {
  shells.get(key)?.terminal.focus();
}

/** New colours and font for every shell (the theme or the editor font changed). */
export function restyleShells(look: { fontFamily: string; fontSize: number }): void {
  const theme = themeFromPage();
  for (const [key, shell] of shells) {
    shell.terminal.options.theme = theme;
    shell.terminal.options.fontFamily = look.fontFamily;
    shell.terminal.options.fontSize = look.fontSize;
    fitShell(key);
  }
}

/** Ends shell `key` with everything it started, and forgets its terminal. */
export function endShell(key: number): void {
  const shell = shells.get(key);
  if (shell === undefined) return;
  shells.delete(key);
  shell.unfollow?.();
  void shell.subscription?.end().catch(() => undefined);
  shell.terminal.dispose();
  shell.element.remove();
}
