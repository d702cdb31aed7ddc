import { describe, expect, it } from "vitest";
import {
  folderLabel,
  openedRemote,
  recentLabel,
  remoteAfterEvent,
  remotePromptStart,
} from "./remote";

const opened = openedRemote({ uri: "ssh://b/srv/p", label: "b", root: "/srv/p" });

describe("remote folders", () => {
  it.each([
    ["ssh://me@build:22/srv/my%20project", "me@build:22:/srv/my project"],
    ["ssh://build/srv/100%", "build:/srv/100%"],
    ["/home/me/p", "/home/me/p"],
  ])("the recent entry %s reads %s", (entry, label) => {
    expect(recentLabel(entry)).toBe(label);
  });

  it("a loss and the connection made again count one reconnection; a repeated state changes nothing", () => {
    const lost = remoteAfterEvent(opened, { state: "reconnecting", message: "gone" });
    expect(lost).toMatchObject({ connection: "reconnecting", message: "gone", reconnections: 0 });
    const again = remoteAfterEvent(lost, { state: "connected" });
    expect(again).toMatchObject({ connection: "connected", message: null, reconnections: 1 });
    expect(remoteAfterEvent(again, { state: "connected" })).toBe(again);
  });

  it("names the folder with its machine, and starts the prompt at the first configured host", () => {
    expect(folderLabel("/srv/p", opened)).toBe("b: p");
    expect(folderLabel("/srv/p", null)).toBe("p");
    expect(remotePromptStart(["gpu", "lab"])).toBe("ssh://gpu/");
    expect(remotePromptStart([])).toBe("ssh://");
  });
});
