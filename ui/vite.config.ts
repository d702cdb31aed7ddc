import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// The page is served by the window under veltrane://app/ and loads nothing from the network.
export default defineConfig({
  base: "/",
  plugins: [react()],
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
