import js from "@eslint/js";
import tseslint from "typescript-eslint";
import reactHooks from "eslint-plugin-react-hooks";

// The floors of the page: a folder imports only from the folders below it.
const react = ["react", "react-dom", "react/*", "react-dom/*", "zustand", "lucide-react"];
const monaco = ["monaco-editor", "monaco-editor/*"];
const pageFolders = (prefix, folders) => folders.map((folder) => `${prefix}${folder}`);
const upperFloors = ["app", "app/*", "workbench", "workbench/*", "panels", "panels/*", "editor"];

/** One block of no-restricted-imports for the files; later blocks replace earlier ones. */
const floor = (files, patterns, ignores = []) => ({
  files,
  ignores,
  rules: { "no-restricted-imports": ["error", { patterns }] },
});

// A view folder reaches the others only through workbench/frame, which hosts them.
const viewFolder = (files) =>
  floor(files, [
    {
      regex: "^\\.\\./(?!\\.\\./)",
      message: "A view folder does not import another view folder; workbench/frame hosts them.",
    },
    {
      regex: "^\\.\\./\\.\\./(workbench|panels)(/|$)",
      message: "A view folder does not import another view folder; workbench/frame hosts them.",
    },
  ]);

export default tseslint.config(
  { ignores: ["dist", "node_modules"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["src/**/*.{ts,tsx}"],
    plugins: { "react-hooks": reactHooks },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "warn",
      "@typescript-eslint/no-unused-vars": [
        "error",
        { argsIgnorePattern: "^_", varsIgnorePattern: "^_" },
      ],
    },
  },
  // Engines: pure TypeScript, nothing of the page.
  floor(
    ["src/engines/**"],
    [
      { group: [...react, ...monaco], message: "Engines use no React, no DOM and no Monaco." },
      {
        group: ["../*", "!../engines", "!../engines/*"],
        message: "Engines import nothing of the page.",
      },
    ],
  ),
  // Dictionaries: nothing of the page.
  floor(["src/i18n/**"], [{ group: ["../*"], message: "i18n imports nothing of the page." }]),
  // Services: the window's facilities, below the state.
  floor(
    ["src/services/**"],
    [
      { group: [...react, ...monaco], message: "Services use no React and no Monaco." },
      {
        group: pageFolders("../", ["state", "state/*", "i18n", "i18n/*", ...upperFloors]),
        message: "Services import nothing of the state, the dictionaries or the views.",
      },
    ],
  ),
  // State: engines, services and the dictionaries' types (and the list of languages).
  floor(
    ["src/state/**"],
    [
      { group: ["react", "react-dom", "react/*", "lucide-react", ...monaco] },
      {
        group: pageFolders("../", upperFloors),
        message: "The state imports only engines, services and i18n types.",
      },
      {
        group: ["../i18n/*", "!../i18n/locale"],
        allowTypeImports: true,
        message: "The state keeps message keys; views translate them.",
      },
    ],
    ["src/state/testSupport.ts", "src/state/**/*.test.ts"],
  ),
  floor(
    ["src/state/testSupport.ts", "src/state/**/*.test.ts"],
    [{ group: pageFolders("../", upperFloors) }],
  ),
  // The app wires the store; it knows no views.
  floor(
    ["src/app/**"],
    [
      {
        group: pageFolders("../", ["workbench", "workbench/*", "panels", "panels/*", "editor"]),
        message: "The app folder wires the store; views import it, not the other way round.",
      },
    ],
  ),
  // The editor: Monaco only, no views.
  floor(
    ["src/editor/**"],
    [
      {
        group: pageFolders("../", ["workbench", "workbench/*", "panels", "panels/*"]),
        message: "The editor imports no view folder.",
      },
    ],
  ),
  viewFolder(["src/workbench/**", "src/panels/**"]),
  // The frame hosts the others.
  floor(["src/workbench/frame/**"], []),
);
