import { PURE_WORKBENCH_TOOL_IDS, TRANSFORM_IDS } from "../engines/toolIds";

// Ids of the 50 built-in text tools. Stored enabled ids that are not among them are dropped when
// the workbench starts. The three tools that need the editor, the clock or the clipboard live
// with the plugins view; the others come from the engines.
export const PLUGIN_IDS: readonly string[] = [
  "format",
  "timestamp",
  "copyPath",
  ...PURE_WORKBENCH_TOOL_IDS,
  ...TRANSFORM_IDS,
];
