import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { describe, expect, it } from "vitest";

// The page's folders form layers: no folder reaches, through any chain of imports, back to
// itself. (Loops between files are found by madge in the test script; this finds loops between
// folders, which are loops between files of different areas.)

const SRC = dirname(new URL(import.meta.url).pathname);

/** The folder a file belongs to: a top folder, or the area folder under workbench/ and panels/. */
function folderOf(file: string): string {
  const parts = relative(SRC, file).split("/");
  if (parts.length === 1) return "(root)";
  if ((parts[0] === "workbench" || parts[0] === "panels") && parts.length > 2) {
    return `${parts[0]}/${parts[1]}`;
  }
  return parts[0];
}

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

/** Relative imports, static and dynamic, type-only ones included. */
function importsOf(file: string): string[] {
  const text = readFileSync(file, "utf8");
  const found = text.matchAll(/(?:\bfrom|\bimport\(?)\s*["'](\.{1,2}\/[^"']*)["']/g);
  return [...found].map((match) => resolve(dirname(file), match[1]));
}

function folderGraph(files: string[]): Map<string, Set<string>> {
  const graph = new Map<string, Set<string>>();
  for (const file of files) {
    const from = folderOf(file);
    const edges = graph.get(from) ?? new Set<string>();
    graph.set(from, edges);
    for (const target of importsOf(file)) {
      const to = folderOf(target);
      if (to !== from) edges.add(to);
    }
  }
  return graph;
}

/** One loop of the graph as a path of folders, or null. */
function findLoop(graph: Map<string, Set<string>>): string[] | null {
  const state = new Map<string, "open" | "done">();
  const path: string[] = [];
  const visit = (node: string): string[] | null => {
    if (state.get(node) === "done") return null;
    if (state.get(node) === "open") return [...path.slice(path.indexOf(node)), node];
    state.set(node, "open");
    path.push(node);
    for (const next of graph.get(node) ?? []) {
      const loop = visit(next);
      if (loop !== null) return loop;
    }
    path.pop();
    state.set(node, "done");
    return null;
  };
  for (const node of graph.keys()) {
    const loop = visit(node);
    if (loop !== null) return loop;
  }
  return null;
}

describe("page folders", () => {
  it("import each other without loops", () => {
    expect(findLoop(folderGraph(sourceFiles(SRC)))).toBeNull();
  });

  it("finds a loop through several folders", () => {
    const graph = new Map([
      ["editor", new Set(["app"])],
      ["app", new Set(["state", "services"])],
      ["state", new Set(["i18n"])],
      ["i18n", new Set(["state"])],
    ]);
    expect(findLoop(graph)).toEqual(["state", "i18n", "state"]);
    graph.set("i18n", new Set());
    expect(findLoop(graph)).toBeNull();
  });
});
