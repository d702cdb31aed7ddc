import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import type { Plugin } from "vite";
import { isViewLayerModule, patchViewLayer, VIEW_LAYER_MODULE } from "./src/editor/viewPatch.ts";

/**
 * Applies the editor's view patch (src/editor/viewPatch.ts) to Monaco's view layer module. A build
 * that bundles Monaco without patching that module fails, so an upgrade that moved it is noticed.
 */
function editorViewPatch(): Plugin {
  let patched = false;
  let monacoBundled = false;
  return {
    name: "veltrane-editor-view-patch",
    enforce: "pre",
    buildStart() {
      patched = false;
      monacoBundled = false;
    },
    transform(code, id) {
      if (id.includes("/node_modules/monaco-editor/esm/")) monacoBundled = true;
      if (!isViewLayerModule(id)) return null;
      patched = true;
      return { code: patchViewLayer(code), map: null };
    },
    buildEnd(error) {
      if (error === undefined && this.meta.watchMode === false && monacoBundled && !patched) {
        this.error(
          `Monaco was bundled without ${VIEW_LAYER_MODULE}: update src/editor/viewPatch.ts`,
        );
      }
    },
  };
}

// The page is served by the window under veltrane://app/ and loads nothing from the network.
export default defineConfig({
  base: "/",
  plugins: [react(), editorViewPatch()],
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
