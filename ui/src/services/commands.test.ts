import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { COMMANDS } from "./commands";

// The typed command map must name exactly the commands and facilities the program answers, with
// the same argument keys and types. The program prints its list with the hidden --list-commands.

const executable =
  process.env.VELTRANE_EXECUTABLE ??
  fileURLToPath(new URL("../../../build/veltrane-studio", import.meta.url));

/** name → { key → type } from lines "name key:type key:type". */
function parseList(text: string): Record<string, Record<string, string>> {
  const list: Record<string, Record<string, string>> = {};
  for (const line of text.split("\n").filter((entry) => entry !== "")) {
    const [name, ...args] = line.split(" ");
    list[name] = Object.fromEntries(args.map((arg) => arg.split(":")));
  }
  return list;
}

const pageMap = () =>
  Object.fromEntries(Object.entries(COMMANDS).map(([name, spec]) => [name, { ...spec.args }]));

describe("the typed command map", () => {
  it("agrees with the program's command table and facilities", () => {
    expect(
      existsSync(executable),
      `${executable} is missing: build the program first (scripts/build.sh)`,
    ).toBe(true);
    const printed = execFileSync(executable, ["--list-commands"], { encoding: "utf8" });
    const program = parseList(printed);
    expect(Object.keys(program).sort()).toEqual(Object.keys(COMMANDS).sort());
    expect(program).toEqual(pageMap());
  });

  it("reads the program's list format", () => {
    expect(parseList("app_version\ngit_diff root:string path:string? staged:boolean\n")).toEqual({
      app_version: {},
      git_diff: { root: "string", path: "string?", staged: "boolean" },
    });
  });
});
