// The figures of the statistics strip: loaded with the strip, not with the page.

export interface DocumentStats {
  lines: number;
  words: number;
  characters: number;
}

/** Lines (split at line feeds), words (runs of non-space in the trimmed text) and characters. */
export function documentStats(text: string): DocumentStats {
  const trimmed = text.trim();
  return {
    lines: text.split("\n").length,
    words: trimmed === "" ? 0 : trimmed.split(/\s+/).filter((piece) => piece !== "").length,
    characters: text.length,
  };
}
