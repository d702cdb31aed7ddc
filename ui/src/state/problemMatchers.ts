// Problem matchers: what a task's output says about files (a compiler's errors and warnings),
// found line by line with the patterns people write in `.vscode/tasks.json` or the named ones
// (`$gcc`, `$tsc`, `$eslint-stylish`). Pure: the caller gathers the output and shows the findings.

export type TaskProblemSeverity = "error" | "warning" | "info";

/** One finding of a task's output. */
export interface TaskProblem {
  /** An absolute path when the file location could be resolved, else as printed. */
  path: string;
  line: number;
  column: number;
  severity: TaskProblemSeverity;
  message: string;
  code: string | null;
}

/** One line's pattern: a regular expression and which of its groups hold what. */
export interface MatcherPattern {
  regexp: RegExp;
  file?: number;
  line?: number;
  column?: number;
  /** A group holding "line,column" or "line". */
  location?: number;
  severity?: number;
  message?: number;
  code?: number;
  /** The last pattern of several repeats for every following line it matches. */
  loop?: boolean;
}

export interface ProblemMatcher {
  /** How a printed file name becomes a path: relative to `base`, or absolute as printed. */
  fileLocation: { kind: "relative" | "absolute" | "autoDetect"; base: string };
  severity: TaskProblemSeverity;
  patterns: MatcherPattern[];
}

/** What `${workspaceFolder}` and `${cwd}` mean in a matcher's file location. */
export interface MatcherContext {
  workspaceFolder: string;
  cwd: string;
}

interface PatternSpec {
  regexp: string;
  file?: number;
  line?: number;
  column?: number;
  location?: number;
  severity?: number;
  message?: number;
  code?: number;
  loop?: boolean;
}

interface MatcherSpec {
  fileLocation: unknown;
  severity?: string;
  pattern: PatternSpec | PatternSpec[];
}

const NAMED: Record<string, MatcherSpec> = {
  $gcc: {
    fileLocation: ["autoDetect", "${workspaceFolder}"],
    pattern: {
      regexp: "^(.*?):(\\d+):(\\d*):?\\s+(?:fatal\\s+)?(warning|error):\\s+(.*)$",
      file: 1,
      line: 2,
      column: 3,
      severity: 4,
      message: 5,
    },
  },
  $tsc: {
    fileLocation: ["relative", "${cwd}"],
    pattern: {
      regexp:
        "^([^\\s].*)[(:](\\d+)[,:](\\d+)(?:\\):\\s+|\\s+-\\s+)(error|warning|info)\\s+TS(\\d+)\\s*:\\s*(.*)$",
      file: 1,
      line: 2,
      column: 3,
      severity: 4,
      code: 5,
      message: 6,
    },
  },
  "$eslint-stylish": {
    fileLocation: "absolute",
    pattern: [
      { regexp: "^([^\\s].*)$", file: 1 },
      {
        regexp: "^\\s+(\\d+):(\\d+)\\s+(error|warning|info)\\s+(.+?)(?:\\s\\s+(.*))?$",
        line: 1,
        column: 2,
        severity: 3,
        message: 4,
        code: 5,
        loop: true,
      },
    ],
  },
};

/** The names of the matchers every task may use. */
export const NAMED_MATCHERS = Object.keys(NAMED);

function fill(text: string, context: MatcherContext): string {
  return text
    .replace(/\$\{workspaceFolder\}|\$\{workspaceRoot\}/g, context.workspaceFolder)
    .replace(/\$\{cwd\}/g, context.cwd);
}

function fileLocationOf(value: unknown, context: MatcherContext): ProblemMatcher["fileLocation"] {
  const [kind, base] = Array.isArray(value) ? (value as unknown[]) : [value];
  const baseText = typeof base === "string" ? fill(base, context) : context.cwd;
  if (kind === "absolute") return { kind: "absolute", base: baseText };
  if (kind === "autoDetect") return { kind: "autoDetect", base: baseText };
  return { kind: "relative", base: baseText };
}

const GROUPS = ["file", "line", "column", "location", "severity", "message", "code"] as const;

function patternOf(spec: unknown): MatcherPattern | string {
  if (spec === null || typeof spec !== "object") return "a pattern must be an object";
  const entry = spec as Record<string, unknown>;
  if (typeof entry.regexp !== "string") return "a pattern has no regexp";
  let regexp: RegExp;
  try {
    regexp = new RegExp(entry.regexp);
  } catch (error) {
    return `the regexp ${entry.regexp} cannot be read: ${error instanceof Error ? error.message : String(error)}`;
  }
  const pattern: MatcherPattern = { regexp };
  for (const group of GROUPS) {
    const index = entry[group];
    if (typeof index === "number" && Number.isInteger(index) && index >= 0) pattern[group] = index;
  }
  if (entry.loop === true) pattern.loop = true;
  return pattern;
}

/**
 * The matchers of a task's `problemMatcher` (a name, a matcher written out, or a list of them),
 * with the names it could not use and the patterns it could not read as `problems`.
 */
export function resolveMatchers(
  value: unknown,
  context: MatcherContext,
): { matchers: ProblemMatcher[]; problems: string[] } {
  const matchers: ProblemMatcher[] = [];
  const problems: string[] = [];
  const list = value === undefined || value === null ? [] : Array.isArray(value) ? value : [value];
  for (const item of list as unknown[]) {
    let spec: unknown = item;
    if (typeof item === "string") {
      spec = NAMED[item];
      if (spec === undefined) {
        problems.push(`Unknown problem matcher ${item}`);
        continue;
      }
    } else if (item !== null && typeof item === "object") {
      const own = item as Record<string, unknown>;
      const base = typeof own.base === "string" ? NAMED[own.base] : undefined;
      if (typeof own.base === "string" && base === undefined) {
        problems.push(`Unknown problem matcher ${own.base}`);
        continue;
      }
      spec = { ...base, ...own };
    } else continue;
    const written = spec as Partial<MatcherSpec>;
    const specs: unknown[] = Array.isArray(written.pattern) ? written.pattern : [written.pattern];
    const patterns = specs.map(patternOf);
    const bad = patterns.find((pattern): pattern is string => typeof pattern === "string");
    if (bad !== undefined || patterns.length === 0) {
      problems.push(`A problem matcher was left out: ${bad ?? "it has no pattern"}`);
      continue;
    }
    const severity = written.severity;
    matchers.push({
      fileLocation: fileLocationOf(written.fileLocation, context),
      severity: severity === "warning" || severity === "info" ? severity : "error",
      patterns: patterns as MatcherPattern[],
    });
  }
  return { matchers, problems };
}

/** Colours and other terminal control sequences, which a program on a terminal may print. */
const CONTROL_SEQUENCES =
  // eslint-disable-next-line no-control-regex -- the escape character is what it looks for
  /\u001b\[[0-9;?]*[ -/]*[@-~]|\u001b\][^\u0007\u001b]*(?:\u0007|\u001b\\)|\u001b[()][0-9A-Za-z]|\u001b[=>78]/g;

/** A task's output as lines of plain text. */
export function outputLines(output: string): string[] {
  return output
    .replace(CONTROL_SEQUENCES, "")
    .split(/\r?\n/)
    .map((line) => line.replace(/\r/g, ""));
}

function severityOf(text: string | undefined, fallback: TaskProblemSeverity): TaskProblemSeverity {
  // By the first letter: error, E, fatal; warning, W; info, I, note, hint.
  const first = (text ?? "").trim().charAt(0).toLowerCase();
  if (first === "e" || first === "f") return "error";
  if (first === "w") return "warning";
  if (first === "i" || first === "n" || first === "h") return "info";
  return fallback;
}

function joinPath(base: string, file: string): string {
  const parts: string[] = [];
  for (const part of `${base}/${file}`.split("/")) {
    if (part === "" || part === ".") continue;
    if (part === "..") parts.pop();
    else parts.push(part);
  }
  return "/" + parts.join("/");
}

function pathOf(file: string, location: ProblemMatcher["fileLocation"]): string {
  const name = file.trim();
  if (name.startsWith("/")) return joinPath("/", name);
  if (location.kind === "absolute") return name;
  return joinPath(location.base, name);
}

type Fields = Partial<Record<(typeof GROUPS)[number], string>>;

function take(fields: Fields, pattern: MatcherPattern, match: RegExpExecArray) {
  for (const group of GROUPS) {
    const index = pattern[group];
    if (index !== undefined && match[index] !== undefined) fields[group] = match[index];
  }
}

function problemOf(fields: Fields, matcher: ProblemMatcher): TaskProblem | null {
  let line = Number(fields.line);
  let column = fields.column === undefined || fields.column === "" ? 1 : Number(fields.column);
  if (fields.location !== undefined) {
    const [at, col] = fields.location.split(",");
    line = Number(at);
    column = col === undefined ? 1 : Number(col);
  }
  if (fields.file === undefined || fields.file.trim() === "" || !(line > 0)) return null;
  return {
    path: pathOf(fields.file, matcher.fileLocation),
    line,
    column: column > 0 ? column : 1,
    severity: severityOf(fields.severity, matcher.severity),
    message: (fields.message ?? "").trim(),
    code: fields.code === undefined || fields.code === "" ? null : fields.code,
  };
}

/** Every finding of one matcher in the lines, in their order. */
function matchAll(matcher: ProblemMatcher, lines: readonly string[]): TaskProblem[] {
  const found: TaskProblem[] = [];
  const { patterns } = matcher;
  const last = patterns.length - 1;
  let i = 0;
  while (i < lines.length) {
    // The lines before the last pattern must follow each other; the last may loop.
    const fields: Fields = {};
    let at = i;
    let matched = true;
    for (let step = 0; step < last; step++, at++) {
      const match = at < lines.length ? patterns[step].regexp.exec(lines[at]) : null;
      if (match === null) {
        matched = false;
        break;
      }
      take(fields, patterns[step], match);
    }
    if (!matched) {
      i++;
      continue;
    }
    const final = patterns[last];
    let taken = 0;
    for (;;) {
      const match = at < lines.length ? final.regexp.exec(lines[at]) : null;
      if (match === null) break;
      const row: Fields = { ...fields };
      take(row, final, match);
      const problem = problemOf(row, matcher);
      if (problem !== null) found.push(problem);
      taken++;
      at++;
      if (final.loop !== true) break;
    }
    i = taken > 0 ? at : i + 1;
  }
  return found;
}

/** The findings of the matchers in a task's output: each matcher's in order, one after another. */
export function findProblems(matchers: readonly ProblemMatcher[], output: string): TaskProblem[] {
  const lines = outputLines(output);
  return matchers.flatMap((matcher) => matchAll(matcher, lines));
}
