// Names within paths, whichever separator the system uses.

/** The text after the last "/" or "\" of a path (the path itself when it ends there). */
export function baseName(path: string): string {
  const trimmed = path.length > 1 ? path.replace(/[\\/]+$/, "") : path;
  const name = trimmed.slice(Math.max(trimmed.lastIndexOf("/"), trimmed.lastIndexOf("\\")) + 1);
  return name === "" ? trimmed : name;
}
