import type { Backend } from "../services/backend";
import { languageOf } from "./languages";
import {
  adapterOfLanguage,
  parseLaunchFile,
  programLaunch,
  pythonFileLaunch,
  resolveLaunch,
  type LaunchConfig,
  type ResolvedLaunch,
} from "./launchConfig";

// What F5 debugs: the chosen configuration of the folder's `.vscode/launch.json`, else the
// active file (Python), else the program remembered for the folder or asked for once (C, C++
// and Rust).

export interface LaunchChoice {
  /** The configurations of launch.json, in order; empty without the file. */
  configurations: LaunchConfig[];
  problems: string[];
}

/** Reads the folder's launch.json; a missing file is no configurations and no problem. */
export async function readLaunchFile(
  backend: Pick<Backend, "invoke">,
  folder: string,
): Promise<LaunchChoice> {
  let text: string;
  try {
    text = (await backend.invoke("read_text_file", { path: `${folder}/.vscode/launch.json` }))
      .content;
  } catch {
    return { configurations: [], problems: [] };
  }
  return parseLaunchFile(text);
}

export interface NoConfigContext {
  folder: string;
  /** The active document's path. */
  file: string | null;
  /** The program remembered for the folder. */
  program: string | null;
  /** Asks for the program to run; null when declined. */
  askProgram(suggestion: string): string | null;
}

/**
 * F5 without a configuration: the launch, the program to remember for the folder (when asked for
 * now), or a message key saying why nothing can be debugged.
 */
export function launchWithoutConfig(
  context: NoConfigContext,
):
  | { launch: ResolvedLaunch; remember: string | null }
  | { problem: "debug.noFile" | "debug.noLanguage" | null } {
  if (context.file === null) return { problem: "debug.noFile" };
  const adapter = adapterOfLanguage(languageForDebug(context.file));
  if (adapter === null) return { problem: "debug.noLanguage" };
  if (adapter === "debugpy") {
    return { launch: pythonFileLaunch(context.file, context.folder), remember: null };
  }
  if (context.program !== null) {
    return { launch: programLaunch(context.program, context.folder), remember: null };
  }
  const base = context.file.slice(context.file.lastIndexOf("/") + 1);
  const stem = base.includes(".") ? base.slice(0, base.lastIndexOf(".")) : base;
  const asked = context.askProgram(`${context.folder}/${stem}`);
  if (asked === null || asked.trim() === "") return { problem: null };
  return { launch: programLaunch(asked.trim(), context.folder), remember: asked.trim() };
}

/** The debugger's language of a file: C files are "c", Rust "rust", as the editor names them. */
export function languageForDebug(path: string): string {
  if (/\.c$/i.test(path)) return "c";
  if (/\.rs$/i.test(path)) return "rust";
  return languageOf(path.slice(path.lastIndexOf("/") + 1));
}

export { resolveLaunch };
