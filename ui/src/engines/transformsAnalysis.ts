// Tools that report on a text without changing it.

import { errorText, fail, isBlank, splitLines, succeed, type ToolResult } from "./textConventions";

export const REMOVE_COMMENTS_NOTICE =
  "Этот инструмент отключён: простое удаление // может повредить строки и URL. Используй AST-aware formatter.";
export const SHA256_UNAVAILABLE = "SHA-256 недоступен в этом окружении";

export function countTodos(text: string): string {
  const entries: string[] = [];
  splitLines(text).forEach((line, index) => {
    if (/\b(?:TODO|FIXME|HACK)\b/i.test(line)) entries.push(`${index + 1}: ${line.trim()}`);
  });
  return `Найдено ${entries.length}: ${entries.slice(0, 12).join(" | ")}`;
}

export function findDuplicates(text: string): string {
  const counts = new Map<string, number>();
  for (const line of splitLines(text)) {
    if (!isBlank(line)) counts.set(line, (counts.get(line) ?? 0) + 1);
  }
  const repeated = [...counts].filter(([, count]) => count > 1);
  const shown = repeated.slice(0, 8).map(([line, count]) => `${count}× ${line.slice(0, 45)}`);
  return `Повторов: ${repeated.length}. ${shown.join(" | ")}`;
}

/** The part of SubtleCrypto the digest needs. */
export interface DigestProvider {
  digest(algorithm: "SHA-256", data: Uint8Array<ArrayBuffer>): Promise<ArrayBuffer>;
}

export async function sha256(text: string, subtle: DigestProvider | null): Promise<ToolResult> {
  if (!subtle) return fail(SHA256_UNAVAILABLE);
  let digest: ArrayBuffer;
  try {
    digest = await subtle.digest("SHA-256", new TextEncoder().encode(text));
  } catch {
    return fail(SHA256_UNAVAILABLE);
  }
  const hex = Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, "0"));
  return succeed(undefined, "SHA-256: " + hex.join(""));
}

/** The clipboard as the page offers it (navigator.clipboard fits). */
export interface ClipboardWriter {
  writeText(text: string): Promise<void>;
}

export async function copyContent(text: string, clipboard: ClipboardWriter): Promise<ToolResult> {
  try {
    await clipboard.writeText(text);
  } catch (error) {
    return fail(errorText(error));
  }
  return succeed(undefined, "Содержимое скопировано");
}
