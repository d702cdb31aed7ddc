import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import type { Plugin } from "vite";
import { isModule, patchViewLayer, VIEW_LAYER_MODULE } from "./src/editor/viewPatch.ts";
import { MODEL_EDITS, patchModelModule } from "./src/editor/modelPatch.ts";

/** Monaco's modules the build changes, each with its change (src/editor/viewPatch.ts, modelPatch.ts). */
const EDITOR_PATCHES: Record<string, (code: string) => string> = {
  [VIEW_LAYER_MODULE]: patchViewLayer,
  ...Object.fromEntries(
    Object.keys(MODEL_EDITS).map((module) => [
      module,
      (code: string) => patchModelModule(module, code),
    ]),
  ),
};

/**
 * Applies the editor's patches to Monaco's modules. A build that bundles Monaco without patching
 * every one of them fails, so an upgrade that moved one is noticed.
 */
function editorPatches(): Plugin {
  const patched = new Set<string>();
  let monacoBundled = false;
  return {
    name: "veltrane-editor-patches",
    enforce: "pre",
    buildStart() {
      patched.clear();
      monacoBundled = false;
    },
    transform(code, id) {
      if (id.includes("/node_modules/monaco-editor/esm/")) monacoBundled = true;
      const module = Object.keys(EDITOR_PATCHES).find((name) => isModule(id, name));
      if (module === undefined) return null;
      patched.add(module);
      return { code: EDITOR_PATCHES[module](code), map: null };
    },
    buildEnd(error) {
      if (error !== undefined || this.meta.watchMode !== false || !monacoBundled) return;
      const missing = Object.keys(EDITOR_PATCHES).filter((module) => !patched.has(module));
      if (missing.length > 0) {
        this.error(
          `Monaco was bundled without ${missing.join(", ")}: update src/editor/viewPatch.ts ` +
            `or src/editor/modelPatch.ts`,
        );
      }
    },
  };
}

// The page is served by the window under veltrane://app/ and loads nothing from the network.
export default defineConfig({
  base: "/",
  plugins: [react(), editorPatches()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    chunkSizeWarningLimit: 8000,
    // A lazily loaded chunk brings its style sheets along; its scripts come from the program's own
    // scheme, so preloading them buys nothing and their list would only grow the first chunk.
    modulePreload: {
      resolveDependencies: (_file, deps) => deps.filter((dep) => dep.endsWith(".css")),
    },
  },
  worker: { format: "es" },
  server: { port: 1420, strictPort: true, host: "127.0.0.1" },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    environment: "node",
  },
});
