import { describe, expect, it } from "vitest";
import { formatCommandLine, parseCommandLine } from "./serverCommandLine";

describe("a server's command line", () => {
  it.each([
    ["clangd", ["clangd"]],
    ["  clangd-17   --background-index ", ["clangd-17", "--background-index"]],
    ['"/opt/my tools/clangd" --log=error', ["/opt/my tools/clangd", "--log=error"]],
    ["pylsp -v 'a \"b\" c'", ["pylsp", "-v", 'a "b" c']],
    ["a\\ b c", ["a b", "c"]],
    ['x "" y', ["x", "", "y"]],
    ["", []],
    ["   ", []],
  ])("%j reads as %j", (text, argv) => {
    expect(parseCommandLine(text)).toEqual({ argv });
  });

  it.each(['clangd "--x', "clangd 'a"])("%j leaves a quote open", (text) => {
    expect(parseCommandLine(text)).toEqual({ error: "unclosedQuote" });
  });

  it.each([
    [["clangd", "--background-index"]],
    [["/opt/my tools/clangd", "--log=error"]],
    [["a'b", "", 'c"d', "$HOME"]],
  ])("%j survives a round trip", (argv) => {
    const line = formatCommandLine(argv);
    expect(parseCommandLine(line)).toEqual({ argv });
  });
});
