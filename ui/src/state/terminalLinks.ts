// `path:line` places that compilers, linters and test runners print, found in a terminal line so
// that a click opens the file at that line.

export interface PathLink {
  /** Where the place starts and ends in the line (character offsets, end exclusive). */
  start: number;
  end: number;
  path: string;
  line: number;
}

// A path (absolute, ./ or ../, or relative with at least one dot or slash so plain words with a
// colon are not taken), then :line and an optional :column. Wrapping quotes and brackets are not
// part of the path.
const PLACE = /(?:^|[\s"'(<[])((?:~?\/|\.{1,2}\/)?[\w@+.-]+(?:\/[\w@+.-]+)*):(\d+)(?::(\d+))?/g;

/** The `path:line` places of one line of terminal text. */
export function findPathLinks(text: string): PathLink[] {
  const links: PathLink[] = [];
  for (const match of text.matchAll(PLACE)) {
    const path = match[1];
    if (!path.includes(".") && !path.includes("/")) continue;
    if (/^\d+(\.\d+)*$/.test(path)) continue; // a time or a version, not a file
    const line = Number(match[2]);
    if (line < 1) continue;
    const start = (match.index ?? 0) + match[0].indexOf(path);
    const end = start + match[0].length - match[0].indexOf(path);
    links.push({ start, end, path, line });
  }
  return links;
}

/** The absolute path of a place printed in a terminal that runs in `folder` (null: home). */
export function resolveTerminalPath(path: string, folder: string | null, home: string): string {
  if (path.startsWith("/")) return path;
  if (path.startsWith("~/")) return home.replace(/\/$/, "") + path.slice(1);
  const base = (folder ?? home).replace(/\/$/, "");
  const parts = base.split("/");
  for (const part of path.split("/")) {
    if (part === "..") {
      if (parts.length > 1) parts.pop();
    } else if (part !== "." && part !== "") {
      parts.push(part);
    }
  }
  return parts.join("/") || "/";
}
