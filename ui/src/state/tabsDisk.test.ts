import { describe, expect, it } from "vitest";
import { isModified, type Document } from "./documents";
import { tableBackend, tabsWorkbench as workbench, testDocument as doc } from "./testSupport";

describe("files changed on disk", () => {
  // A disk of files by path; reading a missing one fails as the back end does.
  function disk(files: Record<string, string>) {
    const version = (text: string) => `v:${text}`;
    return tableBackend({
      read_text_file: ({ path }) => {
        const content = files[path as string];
        if (content === undefined) throw new Error("Cannot open file: No such file (os error 2)");
        return { path, content, version: version(content) };
      },
      text_file_version: ({ path }) => {
        const content = files[path as string];
        return content === undefined ? "missing" : version(content);
      },
      write_text_file: ({ path, content, expectedVersion }) => {
        const now = files[path as string];
        if (
          expectedVersion !== undefined &&
          (now === undefined ? "missing" : version(now)) !== expectedVersion
        ) {
          throw new Error("The file changed on disk since the editor read it");
        }
        files[path as string] = content as string;
        return null;
      },
    });
  }
  const opened = (id: number, path: string, value: string, saved: string): Document => ({
    ...doc(id, path, value, saved),
    version: `v:${saved}`,
  });

  it.each([
    // name, document (value, saved), disk now, expected value, saved value, mark
    [
      "an unmodified document follows the file",
      "old",
      "old",
      "theirs",
      "theirs",
      "theirs",
      undefined,
    ],
    [
      "a modified one keeps its text and shows the bar",
      "mine",
      "old",
      "theirs",
      "mine",
      "old",
      "changed",
    ],
    ["its own save changes nothing", "mine", "old", "old", "mine", "old", undefined],
    ["a deleted file marks the tab", "old", "old", null, "old", "old", "deleted"],
  ] as const)("%s", async (_name, value, saved, now, expectValue, expectSaved, mark) => {
    const files: Record<string, string> = now === null ? {} : { "/w/a.py": now };
    const { actions: tabs, tab } = workbench(disk(files), {
      tabs: [opened(1, "/w/a.py", value, saved), opened(2, "/w/b.py", "b", "b")],
      activeTabId: 2,
    });
    await tabs.filesChanged(["/w"]);
    expect(tab(1)).toMatchObject({ value: expectValue, savedValue: expectSaved, disk: mark });
    expect(tab(2)?.disk).toBe("deleted"); // b.py is not on this disk
  });

  it("a save over an unseen change asks instead of writing, and the bar's choices settle it", async () => {
    const files: Record<string, string> = { "/w/a.py": "old" };
    const { actions: tabs, tab } = workbench(disk(files), {
      tabs: [opened(1, "/w/a.py", "mine", "old")],
      activeTabId: 1,
    });
    files["/w/a.py"] = "theirs";
    expect(await tabs.saveDocument(1, false)).toBe(false);
    expect(files["/w/a.py"]).toBe("theirs");
    expect(tab(1)).toMatchObject({ value: "mine", disk: "changed" });
    expect(await tabs.diskText(1)).toBe("theirs");

    expect(await tabs.keepMine(1)).toBe(true);
    expect(files["/w/a.py"]).toBe("mine");
    expect(tab(1)).toMatchObject({ savedValue: "mine", version: "v:mine", disk: undefined });

    files["/w/a.py"] = "theirs again";
    tabs.setDocumentValue(1, "mine again");
    await tabs.checkDisk(1);
    expect(tab(1)?.disk).toBe("changed");
    await tabs.loadFromDisk(1);
    expect(tab(1)).toMatchObject({
      value: "theirs again",
      disk: undefined,
      version: "v:theirs again",
    });
    expect(isModified(tab(1)!)).toBe(false);
  });
});

describe("copies left by unfinished saves", () => {
  it("become unsaved documents under the file's name, and the copies are removed", async () => {
    const backend = tableBackend({
      save_backups_list: () => [
        { name: "main.py", path: "/d/backups/0a-main.py", content: "old\n" },
      ],
      save_backup_discard: () => null,
    });
    const { actions: tabs, store } = workbench(backend);
    await tabs.recoverSaveBackups();
    const recovered = store.getState().tabs.at(-1);
    expect(recovered).toMatchObject({ path: null, name: "main.py", value: "old\n" });
    expect(isModified(recovered!)).toBe(true);
    expect(backend.calls.at(-1)).toEqual([
      "save_backup_discard",
      { path: "/d/backups/0a-main.py" },
    ]);
    expect(store.getState().notice).toEqual({ key: "frame.recovered" });
  });
});
