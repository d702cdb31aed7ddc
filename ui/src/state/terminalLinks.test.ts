import { describe, expect, it } from "vitest";
import { findPathLinks, resolveTerminalPath } from "./terminalLinks";

describe("path:line places in terminal output", () => {
  it.each([
    ["main.c:12:5: error: 'x' undeclared", [["main.c", 12, 0, 11]]],
    ["  File ./src/app.py:3, in <module>", [["./src/app.py", 3, 7, 21]]],
    ['error at "/tmp/a b/c.ts:40"', [["b/c.ts", 40, 17, 26]]],
    [
      "src/lib.rs:7:1 and ../x/y.go:99",
      [
        ["src/lib.rs", 7, 0, 14],
        ["../x/y.go", 99, 19, 31],
      ],
    ],
    ["(Makefile.am:4)", [["Makefile.am", 4, 1, 14]]],
    ["at 12:30:15 the build ran", []],
    ["version 1.2.3:4", []],
    ["localhost:8080 and key:value", []],
    ["file.txt:0", []],
  ])("%s", (text, expected) => {
    expect(findPathLinks(text).map((link) => [link.path, link.line, link.start, link.end])).toEqual(
      expected,
    );
  });

  it.each([
    ["/etc/hosts", "/p", "/etc/hosts"],
    ["src/a.c", "/p/proj", "/p/proj/src/a.c"],
    ["./src/../b.c", "/p/proj/", "/p/proj/b.c"],
    ["../../../../x.c", "/p/proj", "/x.c"],
    ["~/notes.md", "/p/proj", "/home/me/notes.md"],
    ["a.c", null, "/home/me/a.c"],
  ])("%s in %s is %s", (path, folder, expected) => {
    expect(resolveTerminalPath(path, folder, "/home/me")).toBe(expected);
  });
});
