// The JavaScript/TypeScript language service keeps a copy of the document in its worker and
// parses all of it again after every pause in typing and for every completion, hover or
// signature request. On a large document that costs hundreds of megabytes and seconds of CPU, so
// a large JavaScript or TypeScript document is edited in a colours-only twin of its language: the
// same tokenizer and brackets, no service. Showing a large document also stops the service's
// workers, which would otherwise keep the parsed libraries of the last ordinary document; the
// next ordinary document starts a fresh worker. The workers are also let go a while after the last
// JavaScript or TypeScript document closed; the next one starts them again.
import { editor, languages } from "monaco-editor/editor/editor.api";
import {
  javascriptDefaults,
  typescriptDefaults,
} from "monaco-editor/languages/features/typescript/register";
import { windowTimers } from "../services/timers";
import { releaseWhenUnused } from "../state/unusedRelease";
import { LARGE_TEXT_LANGUAGES } from "./options";

/** How long the service stays after its last document went (switching tabs closes a model). */
const UNUSED_SERVICE_MS = 60_000;
const SERVED_LANGUAGES = new Set(["javascript", "typescript"]);

interface Definition {
  conf: languages.LanguageConfiguration;
  language: languages.IMonarchLanguage;
}

const DEFINITIONS: Record<string, () => Promise<Definition>> = {
  javascript: () => import("monaco-editor/languages/definitions/javascript/javascript"),
  typescript: () => import("monaco-editor/languages/definitions/typescript/typescript"),
};

/** Registers the twins; their definitions load when a model first uses one. */
export function registerLargeTextLanguages(): void {
  for (const [language, twin] of Object.entries(LARGE_TEXT_LANGUAGES)) {
    const load = DEFINITIONS[language];
    if (load === undefined) continue;
    languages.register({ id: twin });
    languages.registerTokensProviderFactory(twin, {
      create: async () => (await load()).language,
    });
    languages.onLanguageEncountered(twin, () => {
      void load().then(({ conf }) => languages.setLanguageConfiguration(twin, conf));
    });
  }
}

/** Stops the language-service workers; Monaco ends them whenever their settings are set. */
export function stopLanguageServices(): void {
  for (const service of [javascriptDefaults, typescriptDefaults]) {
    service.setDiagnosticsOptions(service.getDiagnosticsOptions());
  }
}

/** Lets the workers go once no model of their languages has been open for a while. */
export function releaseLanguageServicesWhenUnused(): void {
  const tracker = releaseWhenUnused(windowTimers, UNUSED_SERVICE_MS, stopLanguageServices);
  const follow = (model: editor.ITextModel) => {
    const key = model.uri.toString();
    if (SERVED_LANGUAGES.has(model.getLanguageId())) tracker.use(key);
    else tracker.leave(key);
  };
  editor.onDidCreateModel((model) => {
    follow(model);
    model.onDidChangeLanguage(() => follow(model));
  });
  editor.onWillDisposeModel((model) => tracker.leave(model.uri.toString()));
}
