import { describe, expect, it } from "vitest";
import type { GitFileEntry } from "../services/records";
import { gitFileRows } from "./gitFolders";

const entry = (status: string, path: string): GitFileEntry => ({
  status,
  path,
  staged: status[0] !== " " && status !== "??",
});

/** Rows as short strings: a file by its path, a folder as "path[n]". */
const shape = (files: GitFileEntry[], folders: string[]) =>
  gitFileRows(files, folders).map((row) =>
    row.kind === "file" ? row.entry.path : `${row.path}[${row.entries.length}]`,
  );

describe("a folder of new files is one row", () => {
  const cache = Array.from({ length: 90 }, (_, i) => entry("??", `src/.cache/f${i}.idx`));
  it.each<[string, GitFileEntry[], string[], string[]]>([
    [
      "a cache folder among real changes",
      [entry(" M", "src/main.c"), ...cache, entry("??", "src/new.c")],
      ["src/.cache/"],
      ["src/main.c", "src/.cache/[90]", "src/new.c"],
    ],
    ["no new folders: every file", [entry("??", "a/b.c"), entry("M ", "c")], [], ["a/b.c", "c"]],
    [
      "a staged file under the folder's name keeps its own row",
      [entry("A ", "docs/a.md"), entry("??", "docs2/b.md")],
      ["docs2/"],
      ["docs/a.md", "docs2/[1]"],
    ],
    [
      "quoted paths",
      [entry("??", '"sp ace/f"'), entry("??", '"sp ace/g"')],
      ["sp ace/"],
      ["sp ace/[2]"],
    ],
    ["a folder Git names with none of its files listed", [entry(" M", "x")], ["gone/"], ["x"]],
    ["a name that is only a prefix", [entry("??", "cachefile")], ["cache/"], ["cachefile"]],
  ])("%s", (_label, files, folders, expected) => {
    expect(shape(files, folders)).toEqual(expected);
  });
});
