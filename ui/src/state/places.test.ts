import { describe, expect, it } from "vitest";
import type { TreeNode } from "../services/records";
import { matchesAtPlace, quickOpenFiles } from "./paletteMatches";
import { lineQuery, splitPlace } from "./places";

describe("places typed after a name", () => {
  it.each([
    ["main.c:42", { name: "main.c", place: { line: 42, column: null } }],
    ["src/main.c:42:7", { name: "src/main.c", place: { line: 42, column: 7 } }],
    [" main.c:3 ", { name: "main.c", place: { line: 3, column: null } }],
    ["C:\\p\\main.c:9", { name: "C:\\p\\main.c", place: { line: 9, column: null } }],
    ["main.c", null],
    ["main.c:", null],
    ["main.c:0", null],
    ["main.c:4:0", null],
    ["main.c:x", null],
    [":42", null],
    ["a:b:c", null],
  ])("%j", (query, expected) => {
    expect(splitPlace(query)).toEqual(expected);
  });

  it.each([
    [":42", { line: 42, column: null }],
    [": 42:7", { line: 42, column: 7 }],
    [":42,7", { line: 42, column: 7 }],
    [":", "pending"],
    [":x", "invalid"],
    [":0", "invalid"],
    ["main.c:42", null],
    ["", null],
  ])("go to line %j", (query, expected) => {
    expect(lineQuery(query)).toEqual(expected);
  });
});

describe("quick open at a place", () => {
  const file = (path: string): TreeNode => ({
    name: path.slice(path.lastIndexOf("/") + 1),
    path,
    directory: false,
    children: [],
  });
  const tree = [file("/p/main.c"), file("/p/notes:42"), file("/p/util.c")];
  const find = (query: string) => quickOpenFiles(tree, query).map((f) => f.path);

  it.each([
    ["main.c:42", ["/p/main.c"], { line: 42, column: null }],
    ["util:3:9", ["/p/util.c"], { line: 3, column: 9 }],
    // A file whose name really ends in `:42` is that file, at no place.
    ["notes:42", ["/p/notes:42"], null],
    ["main.c", ["/p/main.c"], null],
    ["nothing:4", [], { line: 4, column: null }],
  ])("%j", (query, paths, place) => {
    expect(matchesAtPlace(query, find)).toEqual({ matches: paths, place });
  });
});
