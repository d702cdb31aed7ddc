import type { Message } from "../i18n/texts";
import type { Backend } from "../services/backend";
import type { DebugState } from "./debugState";
import type { ExplorerState } from "./explorer";
import { showError, type FrameState } from "./frame";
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
import type { WorkbenchServices } from "./services";
import type { Slice } from "./slice";
import { activeDocument, type TabsState } from "./tabs";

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

type ChooseSlice = Slice<
  Pick<DebugState, "debugConfigs" | "debugConfigIndex" | "debugPrograms"> &
    TabsState &
    FrameState &
    Pick<ExplorerState, "root">
>;

/**
 * The launch F5 starts: the chosen configuration, else the active file; null when there is none
 * (what is wrong is shown).
 */
export async function chooseDebugLaunch(
  store: ChooseSlice,
  services: WorkbenchServices,
): Promise<ResolvedLaunch | null> {
  const set = store.setState;
  const get = store.getState;
  const fail = (failure: unknown) => showError(store, failure);
  const root = get().root;
  const doc = activeDocument(get());
  const file = doc?.path ?? null;
  if (root !== null) {
    const parsed = await readLaunchFile(services.backend, root);
    set({ debugConfigs: parsed.configurations.map((c) => c.name) });
    if (parsed.problems.length > 0) fail(parsed.problems.join("\n"));
    const index = get().debugConfigIndex;
    const config = parsed.configurations[index >= 0 ? index : 0];
    if (config !== undefined && index !== -2) {
      const resolved = resolveLaunch(config, {
        workspaceFolder: root,
        file,
        env: {},
      });
      if ("error" in resolved) {
        fail(resolved.error);
        return null;
      }
      return resolved;
    }
  }
  const chosen = launchWithoutConfig({
    folder: root ?? (file === null ? "/" : file.slice(0, file.lastIndexOf("/")) || "/"),
    file,
    program: get().debugPrograms[root ?? ""] ?? null,
    askProgram: (suggestion) =>
      services.prompter.prompt(services.text("debug.askProgram"), suggestion),
  });
  if ("problem" in chosen) {
    if (chosen.problem !== null) set({ notice: { key: chosen.problem } as Message });
    return null;
  }
  if (chosen.remember !== null) {
    const remembered = chosen.remember;
    set((state) => ({ debugPrograms: { ...state.debugPrograms, [root ?? ""]: remembered } }));
  }
  return chosen.launch;
}
