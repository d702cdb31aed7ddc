// The JavaScript/TypeScript language service keeps a copy of the document in its worker and
// parses all of it again after every pause in typing and for every completion, hover or
// signature request. On a large document that costs hundreds of megabytes and seconds of CPU, so
// a large JavaScript or TypeScript document is edited in a colours-only twin of its language: the
// same tokenizer and brackets, no service. Showing a large document also stops the service's
// workers, which would otherwise keep the parsed libraries of the last ordinary document; the
// next ordinary document starts a fresh worker.
import { languages } from "monaco-editor/editor/editor.api";
import {
  javascriptDefaults,
  typescriptDefaults,
} from "monaco-editor/languages/features/typescript/register";
import { LARGE_TEXT_LANGUAGES } from "./options";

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
