import { describe, expect, it } from "vitest";
import { serverForLanguage, sessionFolder } from "./lspManager";
import { LSP_TEST_SERVERS as SERVERS } from "./testSupport";

describe("which server and which session", () => {
  it.each([
    ["cpp", "clangd"],
    ["python", "pylsp"],
    ["zig", "zig"],
    ["markdown", null],
  ])("language %s is served by %s", (language, id) => {
    expect(serverForLanguage(SERVERS, language)?.id ?? null).toBe(id);
  });

  it.each([
    ["/p/src/a.cpp", "/p", "/p"],
    ["/p2/a.cpp", "/p", "/p2"],
    ["/tmp/a.py", null, "/tmp"],
    ["/a.py", null, "/"],
    ["/p/x.py", "/p/", "/p/"],
  ])("%s with the folder %s belongs to %s", (path, folder, expected) => {
    expect(sessionFolder(path, folder)).toBe(expected);
  });
});
