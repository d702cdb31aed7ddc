import { lineChanges, splitLines } from "../state/lineDiff";

// The line diff of the change marks, away from the page's thread: a key never waits for it. The
// index text comes once per change of it; each request then brings the document's text.

let indexLines: string[] = [];

interface Request {
  seq: number;
  index?: string;
  text: string;
}

self.onmessage = (event: MessageEvent<Request>) => {
  const { seq, index, text } = event.data;
  if (index !== undefined) indexLines = splitLines(index);
  self.postMessage({ seq, changes: lineChanges(indexLines, splitLines(text)) });
};
