// Merge conflict blocks in a text, as Git writes them into a file it could not merge:
//
//   <<<<<<< ours           the current side
//   ||||||| base           (only with the diff3 and zdiff3 styles) the common ancestor
//   =======
//   >>>>>>> theirs         the incoming side
//
// and the edit that settles one of them. Lines are 0-based indexes into splitLines(text).

export interface ConflictBlock {
  /** The "<<<<<<<" line. */
  start: number;
  /** The "|||||||" line, or -1 without a base section. */
  base: number;
  /** The "=======" line. */
  separator: number;
  /** The ">>>>>>>" line. */
  end: number;
}

export type Resolution = "current" | "incoming" | "both";

const marker = (line: string, sign: string) =>
  line.startsWith(sign) && (line.length === 7 || /^[ \r\n]/.test(line.charAt(7)));

/** The complete conflict blocks of a text's lines; broken or nested markers are left alone. */
export function findConflicts(lines: readonly string[]): ConflictBlock[] {
  const blocks: ConflictBlock[] = [];
  let open: ConflictBlock | null = null;
  lines.forEach((line, index) => {
    if (marker(line, "<<<<<<<")) {
      open = { start: index, base: -1, separator: -1, end: -1 };
    } else if (open === null) {
      return;
    } else if (marker(line, "|||||||") && open.separator < 0 && open.base < 0) {
      open.base = index;
    } else if (marker(line, "=======") && open.separator < 0) {
      open.separator = index;
    } else if (marker(line, ">>>>>>>") && open.separator >= 0) {
      open.end = index;
      blocks.push(open);
      open = null;
    }
  });
  return blocks;
}

/** The lines of each side of a block. */
export function conflictSides(lines: readonly string[], block: ConflictBlock) {
  return {
    current: lines.slice(block.start + 1, block.base >= 0 ? block.base : block.separator),
    incoming: lines.slice(block.separator + 1, block.end),
  };
}

/**
 * The edit that settles a block: lines [startLine, endLine) become `text`. A side's last line
 * keeps the line end the block's last marker line had (none at the end of a file without one).
 */
export function resolveConflict(
  lines: readonly string[],
  block: ConflictBlock,
  resolution: Resolution,
): { startLine: number; endLine: number; text: string } {
  const { current, incoming } = conflictSides(lines, block);
  const chosen =
    resolution === "current"
      ? current
      : resolution === "incoming"
        ? incoming
        : [...current, ...incoming];
  let text = chosen.join("");
  const endMarker = lines[block.end];
  if (!/\r?\n$/.test(endMarker)) text = text.replace(/\r?\n$/, "");
  return { startLine: block.start, endLine: block.end + 1, text };
}

/**
 * The two texts a block's comparison shows: the current side against the incoming one (a base
 * section of the diff3 style belongs to neither). Both end the same way, so a missing final
 * newline at the end of a file does not show as a difference of its own.
 */
export function conflictCompareTexts(
  lines: readonly string[],
  block: ConflictBlock,
): { current: string; incoming: string } {
  const { current, incoming } = conflictSides(lines, block);
  const joined = (side: readonly string[]) => {
    const text = side.join("");
    return text === "" || /\n$/.test(text) ? text : `${text}\n`;
  };
  return { current: joined(current), incoming: joined(incoming) };
}
