// Display name of a file's language, taken from its extension.

const LANGUAGES: Record<string, string> = {
  py: "Python",
  ts: "TypeScript",
  tsx: "TypeScript/React",
  js: "JavaScript",
  jsx: "JavaScript/React",
  rs: "Rust",
  cpp: "C++",
  c: "C",
  java: "Java",
  json: "JSON",
  css: "CSS",
  html: "HTML",
};

/** The extension is the text after the last "." lower-cased; a name without "." is taken whole. */
export function languageLabel(fileName: string): string {
  const extension = (fileName.split(".").pop() ?? "").toLowerCase();
  return Object.hasOwn(LANGUAGES, extension) ? LANGUAGES[extension] : "текст";
}
