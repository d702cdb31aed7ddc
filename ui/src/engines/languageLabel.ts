// Display name of a file's language, taken from its extension.

import { fileExtension } from "./textConventions";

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

export function languageLabel(fileName: string): string {
  const extension = fileExtension(fileName);
  return Object.hasOwn(LANGUAGES, extension) ? LANGUAGES[extension] : "текст";
}
