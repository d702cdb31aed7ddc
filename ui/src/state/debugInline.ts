import type { DebugState } from "./debug";

// The values shown faintly at the end of lines while the program is stopped: each local of the
// frame's first scope on the last line at or above the stopped line (within a screenful) that
// names it.

/** How far above the stopped line names are looked for. */
const LINES_ABOVE = 40;
const VALUE_LENGTH_MAX = 40;

export function inlineValues(
  state: Pick<DebugState, "debugScopes" | "debugVariables">,
  stoppedLine: number,
  lineText: (line: number) => string,
): { line: number; text: string }[] {
  const scope = state.debugScopes.at(0);
  if (scope === undefined) return [];
  const variables = state.debugVariables[scope.reference] ?? [];
  const byLine = new Map<number, string[]>();
  const first = Math.max(1, stoppedLine - LINES_ABOVE);
  for (const variable of variables) {
    if (!/^[A-Za-z_$][\w$]*$/.test(variable.name)) continue;
    const word = new RegExp(`(^|[^\\w$.])${variable.name.replace(/\$/g, "\\$")}(?![\\w$])`);
    for (let line = stoppedLine; line >= first; line--) {
      if (!word.test(lineText(line))) continue;
      const value =
        variable.value.length > VALUE_LENGTH_MAX
          ? `${variable.value.slice(0, VALUE_LENGTH_MAX)}…`
          : variable.value;
      byLine.set(line, [...(byLine.get(line) ?? []), `${variable.name} = ${value}`]);
      break;
    }
  }
  return [...byLine.entries()]
    .sort((a, b) => a[0] - b[0])
    .map(([line, parts]) => ({ line, text: parts.join(", ") }));
}
