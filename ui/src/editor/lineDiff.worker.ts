import { lineChanges, splitLines } from "../state/lineDiff";
import { applyLinePatch, diffLines, editorLines, type LinePatch } from "../state/lineSync";

// The line diff of the change marks, away from the page's thread: a key never waits for it. The
// index text comes once per change of it. Each document's lines are kept here: the first request
// of a document brings its whole text, later ones only the lines edited since (or nothing).

let indexLines: string[] = [];
const documents = new Map<number, string[]>();

interface Request {
  seq: number;
  doc: number;
  index?: string;
  text?: string;
  patch?: LinePatch;
}

self.onmessage = (event: MessageEvent<Request | { drop: number }>) => {
  if ("drop" in event.data) {
    documents.delete(event.data.drop);
    return;
  }
  const { seq, doc, index, text, patch } = event.data;
  if (index !== undefined) indexLines = splitLines(index);
  let lines = documents.get(doc) ?? [];
  if (text !== undefined) lines = editorLines(text);
  else if (patch !== undefined) lines = applyLinePatch(lines, patch);
  documents.set(doc, lines);
  self.postMessage({ seq, changes: lineChanges(indexLines, diffLines(lines)) });
};
