import { parse, printParseErrorCode, type ParseError } from "jsonc-parser";

// Launch configurations as people keep them in `.vscode/launch.json` (JSON with comments and
// trailing commas): which debugger each one needs, its variables filled in, and the arguments of
// the debug adapter's `launch` or `attach` request. Pure: the caller reads the file.

/** The debug adapters the back end knows (`debug_adapters`). */
export type AdapterId = "lldb" | "debugpy";

/** One configuration of launch.json, as written. */
export interface LaunchConfig {
  name: string;
  type: string;
  request: "launch" | "attach";
  preLaunchTask?: string;
  /** Every other member, carried to the adapter after mapping. */
  [member: string]: unknown;
}

export interface ParsedLaunchFile {
  configurations: LaunchConfig[];
  /** Why the file or a configuration could not be taken; empty when all was read. */
  problems: string[];
}

/** The configuration types each adapter takes. */
const ADAPTER_OF_TYPE: Record<string, AdapterId> = {
  lldb: "lldb",
  "lldb-dap": "lldb",
  "lldb-vscode": "lldb",
  codelldb: "lldb",
  cppdbg: "lldb",
  debugpy: "debugpy",
  python: "debugpy",
};

export function adapterOfType(type: string): AdapterId | null {
  return ADAPTER_OF_TYPE[type] ?? null;
}

/** The adapter that debugs a file of this language, for F5 without a configuration. */
export function adapterOfLanguage(language: string): AdapterId | null {
  if (language === "python") return "debugpy";
  if (language === "c" || language === "cpp" || language === "rust") return "lldb";
  return null;
}

/** Reads launch.json's text: its configurations, and what could not be read. */
export function parseLaunchFile(text: string): ParsedLaunchFile {
  const errors: ParseError[] = [];
  const root: unknown = parse(text, errors, { allowTrailingComma: true, disallowComments: false });
  const problems = errors.map(
    (error) => `launch.json: ${printParseErrorCode(error.error)} at offset ${error.offset}`,
  );
  const list =
    root !== null && typeof root === "object" && "configurations" in root
      ? (root as { configurations: unknown }).configurations
      : undefined;
  if (!Array.isArray(list)) {
    if (problems.length === 0) problems.push("launch.json has no list of configurations");
    return { configurations: [], problems };
  }
  const configurations: LaunchConfig[] = [];
  list.forEach((entry: unknown, index) => {
    if (entry === null || typeof entry !== "object" || Array.isArray(entry)) {
      problems.push(`launch.json: configuration ${index + 1} is not an object`);
      return;
    }
    const config = entry as Record<string, unknown>;
    const name = typeof config.name === "string" ? config.name : `#${index + 1}`;
    if (typeof config.type !== "string") {
      problems.push(`launch.json: "${name}" has no type`);
      return;
    }
    const request = config.request === "attach" ? "attach" : "launch";
    configurations.push({ ...config, name, type: config.type, request } as LaunchConfig);
  });
  return { configurations, problems };
}

/** What `${…}` variables are filled in from. */
export interface SubstitutionContext {
  /** The open folder. */
  workspaceFolder: string;
  /** The active document's path, when there is one. */
  file: string | null;
  /** The line of the cursor, 1-based. */
  lineNumber?: number;
  selectedText?: string;
  env: Record<string, string>;
  /** The user's home folder. */
  home?: string;
}

function baseName(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}

function dirName(path: string): string {
  const cut = path.lastIndexOf("/");
  return cut <= 0 ? "/" : path.slice(0, cut);
}

/** The value of one variable, or null when it is unknown (left as written). */
function variableValue(name: string, context: SubstitutionContext): string | null {
  if (name.startsWith("env:")) return context.env[name.slice(4)] ?? "";
  const folder = context.workspaceFolder;
  const file = context.file;
  switch (name) {
    case "workspaceFolder":
    case "workspaceRoot":
      return folder;
    case "workspaceFolderBasename":
      return baseName(folder);
    case "userHome":
      return context.home ?? context.env.HOME ?? "";
    case "pathSeparator":
    case "/":
      return "/";
    case "lineNumber":
      return context.lineNumber === undefined ? "" : String(context.lineNumber);
    case "selectedText":
      return context.selectedText ?? "";
    case "cwd":
      return folder;
  }
  if (file === null) {
    return name.startsWith("file") || name.startsWith("relativeFile") ? "" : null;
  }
  const base = baseName(file);
  const dot = base.lastIndexOf(".");
  const stem = dot > 0 ? base.slice(0, dot) : base;
  const relative = file.startsWith(folder + "/") ? file.slice(folder.length + 1) : file;
  switch (name) {
    case "file":
      return file;
    case "fileBasename":
      return base;
    case "fileBasenameNoExtension":
      return stem;
    case "fileExtname":
      return dot > 0 ? base.slice(dot) : "";
    case "fileDirname":
      return dirName(file);
    case "fileDirnameBasename":
      return baseName(dirName(file));
    case "fileWorkspaceFolder":
      return folder;
    case "relativeFile":
      return relative;
    case "relativeFileDirname": {
      const cut = relative.lastIndexOf("/");
      return cut < 0 ? "" : relative.slice(0, cut);
    }
  }
  return null;
}

/** Fills in `${name}` in a text; unknown variables stay as they are. */
export function substituteText(text: string, context: SubstitutionContext): string {
  return text.replace(/\$\{([^}]+)\}/g, (whole, name: string) => {
    const value = variableValue(name, context);
    return value ?? whole;
  });
}

/** Fills in variables in every text of a value (objects and lists walked). */
export function substitute<T>(value: T, context: SubstitutionContext): T {
  if (typeof value === "string") return substituteText(value, context) as T;
  if (Array.isArray(value)) return value.map((item: unknown) => substitute(item, context)) as T;
  if (value !== null && typeof value === "object") {
    return Object.fromEntries(
      Object.entries(value).map(([key, item]) => [key, substitute(item, context)]),
    ) as T;
  }
  return value;
}

/** A configuration ready for an adapter: which one, and the request and its arguments. */
export interface ResolvedLaunch {
  adapter: AdapterId;
  name: string;
  request: "launch" | "attach";
  arguments: Record<string, unknown>;
  preLaunchTask: string | null;
}

const ENV_MEMBERS = ["env", "environment"];

/** `env` as an object of texts, from an object or cppdbg's list of {name, value}. */
function envObject(value: unknown): Record<string, string> {
  if (Array.isArray(value)) {
    const out: Record<string, string> = {};
    for (const item of value as unknown[]) {
      if (item !== null && typeof item === "object") {
        const { name, value: text } = item as { name?: unknown; value?: unknown };
        if (typeof name === "string") out[name] = String(text ?? "");
      }
    }
    return out;
  }
  if (value !== null && typeof value === "object") {
    return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, String(item)]));
  }
  return {};
}

/**
 * A configuration with its variables filled in and its members mapped to what the adapter reads:
 * lldb-vscode takes `env` as a list of "NAME=value" and `stopOnEntry`; debugpy takes `env` as
 * an object and runs the program in the debug console unless a terminal is asked for.
 */
export function resolveLaunch(
  config: LaunchConfig,
  context: SubstitutionContext,
): ResolvedLaunch | { error: string } {
  const adapter = adapterOfType(config.type);
  if (adapter === null) {
    return {
      error: `The debugger type "${config.type}" of "${config.name}" is not supported (lldb or debugpy)`,
    };
  }
  const filled = substitute(config, context);
  const { name, type: _type, request, preLaunchTask, ...rest } = filled;
  const args: Record<string, unknown> = { ...rest, name };
  let env: Record<string, string> = {};
  for (const member of ENV_MEMBERS) {
    if (member in args) {
      env = { ...env, ...envObject(args[member]) };
      delete args[member];
    }
  }
  if (typeof args.cwd !== "string" || args.cwd === "") args.cwd = context.workspaceFolder;
  if (adapter === "lldb") {
    if (Object.keys(env).length > 0) {
      args.env = Object.entries(env).map(([key, value]) => `${key}=${value}`);
    }
    // cppdbg's names for the same things.
    if (args.stopAtEntry !== undefined && args.stopOnEntry === undefined) {
      args.stopOnEntry = args.stopAtEntry;
    }
    delete args.stopAtEntry;
    delete args.MIMode;
    delete args.miDebuggerPath;
    delete args.setupCommands;
    delete args.externalConsole;
    if (typeof args.program === "string" && !args.program.startsWith("/")) {
      args.program = `${context.workspaceFolder}/${args.program}`;
    }
  } else {
    if (Object.keys(env).length > 0) args.env = env;
    // The debug console unless a terminal is asked for: then a tab of the terminal panel (the
    // adapter's runInTerminal), the only terminal this editor has.
    if (args.console === undefined) args.console = "internalConsole";
    else if (args.console === "externalTerminal") args.console = "integratedTerminal";
    if (args.justMyCode === undefined) args.justMyCode = true;
  }
  return {
    adapter,
    name,
    request: request === "attach" ? "attach" : "launch",
    arguments: args,
    preLaunchTask: typeof preLaunchTask === "string" ? preLaunchTask : null,
  };
}

/** F5 on a Python file without a configuration: debug that file in its folder's root. */
export function pythonFileLaunch(file: string, workspaceFolder: string): ResolvedLaunch {
  return {
    adapter: "debugpy",
    name: baseName(file),
    request: "launch",
    arguments: {
      name: baseName(file),
      program: file,
      cwd: workspaceFolder,
      console: "internalConsole",
      justMyCode: true,
    },
    preLaunchTask: null,
  };
}

/** F5 on a C, C++ or Rust file without a configuration: the program the person named. */
export function programLaunch(program: string, workspaceFolder: string): ResolvedLaunch {
  const path = program.startsWith("/") ? program : `${workspaceFolder}/${program}`;
  return {
    adapter: "lldb",
    name: baseName(path),
    request: "launch",
    arguments: { name: baseName(path), program: path, cwd: workspaceFolder },
    preLaunchTask: null,
  };
}
