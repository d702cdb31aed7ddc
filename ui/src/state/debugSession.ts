import type { DebugEvent } from "../services/commands";
import type { Timers } from "../services/timers";
import { breakpointFiles, setBreakpointsArguments, type Breakpoint } from "./breakpoints";
import { createDapClient, type DapClient, type DapMessage } from "./dapClient";
import {
  debugpyAttachLaunch,
  startDebuggingLaunch,
  type AdapterAddress,
  type ChildLaunch,
} from "./debugSessions";
import type { ResolvedLaunch } from "./launchConfig";

// One debug session: starts the adapter's stream, speaks the protocol through the launch
// (initialize, launch, breakpoints, configurationDone), follows the program (stopped, continued,
// output, exited) and ends it. A child session the adapter asks for (`startDebugging`, debugpy's
// `debugpyAttach`) is handed to the hooks. What it learns goes to its hooks; it holds no page state.

export interface DebugTransport {
  start(
    /** With `connect`: a connection to the adapter listening there instead of a new process. */
    args: { adapter: string; folder: string; connect?: AdapterAddress },
    handlers: { event(event: DebugEvent): void; end(error: string | null): void },
  ): Promise<{ id: string; name: string; end(): Promise<void> }>;
  send(stream: string, message: DapMessage): Promise<unknown>;
}

export interface StackFrameRow {
  id: number;
  name: string;
  path: string | null;
  line: number;
  column: number;
}

export interface VariableRow {
  name: string;
  value: string;
  type?: string;
  /** Above 0: it has children, fetched with `variables`. */
  reference: number;
}

export interface ExceptionFilter {
  filter: string;
  label: string;
  default: boolean;
}

/** The arguments of the adapter's `runInTerminal` request that this editor uses. */
export interface RunInTerminalRequest {
  title: string | null;
  cwd: string | null;
  args: string[];
  env?: Record<string, string | null>;
}

/** The `runInTerminal` request's arguments checked, or why they cannot be used. */
export function runInTerminalRequest(args: Record<string, unknown>): RunInTerminalRequest | string {
  const list = args.args;
  if (!Array.isArray(list) || list.length === 0 || !list.every((a) => typeof a === "string")) {
    return "runInTerminal needs the program's arguments";
  }
  const request: RunInTerminalRequest = {
    title: typeof args.title === "string" ? args.title : null,
    cwd: typeof args.cwd === "string" && args.cwd !== "" ? args.cwd : null,
    args: list as string[],
  };
  if (args.env !== null && typeof args.env === "object") {
    const env: Record<string, string | null> = {};
    for (const [name, value] of Object.entries(args.env as Record<string, unknown>)) {
      if (typeof value === "string" || value === null) env[name] = value;
    }
    request.env = env;
  }
  return request;
}

export interface SessionHooks {
  /** The program stopped (a breakpoint, a step, an exception, a pause). */
  stopped(threadId: number, reason: string, description: string | null): void;
  continued(): void;
  output(category: string, text: string): void;
  /** The adapter's word on each breakpoint of a file, in the order they were sent. */
  verified(path: string, verified: boolean[]): void;
  exceptionFilters(filters: ExceptionFilter[]): void;
  /** The adapter asks for a program in a terminal: its process id, or null when unknown. */
  runInTerminal(request: RunInTerminalRequest): Promise<number | null>;
  /** The adapter asks for a child session: resolves once it started, rejects with why not. */
  startChild(child: ChildLaunch): Promise<void>;
  /** The session is over; `error` says why when it failed. Once. */
  ended(error: string | null): void;
}

export class DebugSession {
  private client: DapClient | null = null;
  private stream: { id: string; end(): Promise<void> } | null = null;
  private over = false;
  private ending = false;
  private configured: Promise<void> | null = null;
  private capabilities: Record<string, unknown> = {};

  constructor(
    private readonly transport: DebugTransport,
    readonly launch: ResolvedLaunch,
    private readonly folder: string,
    private readonly hooks: SessionHooks,
    private readonly timers: Timers,
    private readonly connect: AdapterAddress | null = null,
  ) {}

  /**
   * Starts the adapter and the program; resolves once the launch was answered. A failure (no
   * adapter, a launch the adapter refused) ends the session and is thrown.
   */
  async start(
    breakpoints: () => readonly Breakpoint[],
    exceptionFilters: () => readonly string[],
  ): Promise<void> {
    const started = await this.transport.start(
      this.connect === null
        ? { adapter: this.launch.adapter, folder: this.folder }
        : { adapter: this.launch.adapter, folder: this.folder, connect: this.connect },
      {
        event: (event) => this.onStreamEvent(event),
        end: (error) => this.finish(error),
      },
    );
    this.stream = started;
    const client = createDapClient((message) => this.transport.send(started.id, message), {
      event: (name, body) => this.onEvent(name, body),
      reverseRequest: (command, args) => this.onReverseRequest(command, args),
    });
    this.client = client;
    if (this.over) return;
    try {
      this.capabilities = await client.request("initialize", {
        clientID: "veltrane",
        clientName: "Veltrane Studio",
        adapterID: this.launch.adapter,
        locale: "en",
        linesStartAt1: true,
        columnsStartAt1: true,
        pathFormat: "path",
        supportsVariableType: true,
        supportsRunInTerminalRequest: true,
        supportsStartDebuggingRequest: true,
      });
      const filters = Array.isArray(this.capabilities.exceptionBreakpointFilters)
        ? (this.capabilities.exceptionBreakpointFilters as ExceptionFilter[])
        : [];
      this.hooks.exceptionFilters(
        filters.map((f) => ({ filter: f.filter, label: f.label, default: f.default === true })),
      );
      let configure!: () => void;
      this.configured = new Promise<void>((resolve) => (configure = resolve));
      this.onInitialized = async () => {
        await this.sendAllBreakpoints(breakpoints());
        await client
          .request("setExceptionBreakpoints", { filters: exceptionFilters() })
          .catch(() => undefined);
        await client.request("configurationDone").catch(() => undefined);
        configure();
      };
      await client.request(this.launch.request, this.launch.arguments);
    } catch (error) {
      await this.stop();
      throw error;
    }
  }

  private onInitialized: (() => Promise<void>) | null = null;

  private async onReverseRequest(command: string, args: Record<string, unknown>): Promise<unknown> {
    if (command === "runInTerminal") {
      const request = runInTerminalRequest(args);
      if (typeof request === "string") throw new Error(request);
      const pid = await this.hooks.runInTerminal(request);
      return pid === null ? {} : { processId: pid };
    }
    if (command === "startDebugging") {
      const child = startDebuggingLaunch(this.launch, args);
      if (typeof child === "string") throw new Error(child);
      await this.hooks.startChild(child);
      return {};
    }
    throw new Error(`${command} is not supported by this editor`);
  }

  private onStreamEvent(event: DebugEvent) {
    if ("message" in event) this.client?.receive(event.message as unknown as DapMessage);
    else if ("failed" in event) this.finish(event.failed);
  }

  private onEvent(name: string, body: Record<string, unknown>) {
    switch (name) {
      case "initialized":
        void this.onInitialized?.();
        break;
      case "stopped":
        this.hooks.stopped(
          typeof body.threadId === "number" ? body.threadId : 0,
          typeof body.reason === "string" ? body.reason : "",
          typeof body.description === "string" ? body.description : null,
        );
        break;
      case "continued":
        this.hooks.continued();
        break;
      case "output":
        if (body.category !== "telemetry" && typeof body.output === "string") {
          this.hooks.output(
            typeof body.category === "string" ? body.category : "console",
            body.output,
          );
        }
        break;
      case "exited":
        this.hooks.output(
          "console",
          `Program exited with code ${typeof body.exitCode === "number" ? body.exitCode : "?"}\n`,
        );
        break;
      case "terminated":
        void this.stop();
        break;
      case "debugpyAttach": {
        const child = debugpyAttachLaunch(this.launch, body);
        if (typeof child === "string") this.hooks.output("stderr", `${child}\n`);
        else this.hooks.startChild(child).catch(() => undefined);
        break;
      }
    }
  }

  private async sendAllBreakpoints(list: readonly Breakpoint[]) {
    for (const path of breakpointFiles(list)) await this.sendBreakpoints(list, path);
  }

  /** Sends one file's breakpoints (after a change while the session runs). */
  async sendBreakpoints(list: readonly Breakpoint[], path: string): Promise<void> {
    if (this.client === null || this.over) return;
    try {
      const reply = await this.client.request<{ breakpoints?: { verified?: boolean }[] }>(
        "setBreakpoints",
        setBreakpointsArguments(list, path),
      );
      this.hooks.verified(
        path,
        (reply.breakpoints ?? []).map((bp) => bp.verified === true),
      );
    } catch {
      this.hooks.verified(path, []);
    }
  }

  async setExceptionFilters(filters: readonly string[]): Promise<void> {
    if (this.client === null || this.over) return;
    await this.client.request("setExceptionBreakpoints", { filters }).catch(() => undefined);
  }

  request<T = Record<string, unknown>>(command: string, args?: unknown): Promise<T> {
    if (this.client === null || this.over) return Promise.reject(new Error("No debug session"));
    return this.client.request<T>(command, args);
  }

  async threads(): Promise<{ id: number; name: string }[]> {
    const reply = await this.request<{ threads?: { id: number; name: string }[] }>("threads");
    return reply.threads ?? [];
  }

  async stackTrace(threadId: number): Promise<StackFrameRow[]> {
    const reply = await this.request<{
      stackFrames?: {
        id: number;
        name: string;
        line: number;
        column: number;
        source?: { path?: string };
      }[];
    }>("stackTrace", { threadId, startFrame: 0, levels: 100 });
    return (reply.stackFrames ?? []).map((frame) => ({
      id: frame.id,
      name: frame.name,
      path: frame.source?.path ?? null,
      line: frame.line,
      column: frame.column,
    }));
  }

  async scopes(frameId: number): Promise<{ name: string; reference: number }[]> {
    const reply = await this.request<{
      scopes?: { name: string; variablesReference: number; expensive?: boolean }[];
    }>("scopes", { frameId });
    return (reply.scopes ?? []).map((scope) => ({
      name: scope.name,
      reference: scope.variablesReference,
    }));
  }

  async variables(reference: number): Promise<VariableRow[]> {
    const reply = await this.request<{
      variables?: { name: string; value: string; type?: string; variablesReference: number }[];
    }>("variables", { variablesReference: reference });
    return (reply.variables ?? []).map((variable) => ({
      name: variable.name,
      value: variable.value,
      type: variable.type,
      reference: variable.variablesReference,
    }));
  }

  async evaluate(
    expression: string,
    frameId: number | null,
    context: "repl" | "watch" | "hover",
  ): Promise<{ result: string; reference: number }> {
    const reply = await this.request<{ result?: string; variablesReference?: number }>(
      "evaluate",
      frameId === null ? { expression, context } : { expression, frameId, context },
    );
    return { result: reply.result ?? "", reference: reply.variablesReference ?? 0 };
  }

  /** Waits for the breakpoints to be sent (the first stop may come before that is known). */
  whenConfigured(): Promise<void> {
    return this.configured ?? Promise.resolve();
  }

  supports(capability: string): boolean {
    return this.capabilities[capability] === true;
  }

  isOver(): boolean {
    return this.over;
  }

  /** Ends the program and the adapter; the hooks' `ended` follows once. */
  async stop(): Promise<void> {
    if (this.over || this.ending) return;
    this.ending = true;
    const client = this.client;
    if (client !== null) {
      const bye = client.request("disconnect", { terminateDebuggee: true }).catch(() => undefined);
      await Promise.race([
        bye,
        new Promise((resolve) => this.timers.setTimeout(() => resolve(null), 1000)),
      ]);
    }
    await this.stream?.end().catch(() => undefined);
    this.finish(null);
  }

  private finish(error: string | null) {
    if (this.over) return;
    this.over = true;
    this.client?.close(error ?? "The debug session has ended");
    this.hooks.ended(error);
  }
}
