// Every view whole in a small and a roomy window: a person with a real repository open walks the
// views (sidebar views, panels, the editor's toolbar and its overflow menu, the settings pages, the
// account page, the palette, the home tab, and the explorer in the other two languages) at 860×640
// and 1320×820. In each, every control must be reachable without being cut by the window, by a
// parent that hides overflow or by a parent that would have to scroll sideways, and must not lie
// under another element; text inputs keep 28 px at least and text areas two lines; a button's
// label is never cut off (only names of files and places may end in "…", with the full name as
// the tooltip). Screenshots of every step go to e2e/artifacts/layout-<size>-<step>.png.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { Key, launchApp, makeTempDir } from "../lib/harness.mjs";

const git = (cwd, ...args) =>
  execFileSync("git", args, { cwd, encoding: "utf8" });

// A repository with a history longer than the sidebar, staged and unstaged changes and a source
// file with symbols for the outline.
function makeRepository() {
  const repo = fs.realpathSync(makeTempDir("veltrane-e2e-layout-"));
  git(repo, "init", "-q", "-b", "main");
  git(repo, "config", "user.name", "E2E");
  git(repo, "config", "user.email", "e2e@example.invalid");
  fs.mkdirSync(path.join(repo, "src"));
  for (let i = 1; i <= 24; i++) {
    fs.writeFileSync(
      path.join(repo, "CHANGES.md"),
      `# Changes\n\n${i} steps\n`,
    );
    git(repo, "add", ".");
    git(
      repo,
      "commit",
      "-q",
      "-m",
      `Step ${i}: adjust the change log for the next release`,
    );
  }
  fs.writeFileSync(
    path.join(repo, "src/app.ts"),
    [
      "export interface Options { verbose: boolean }",
      "",
      "export function start(options: Options) {",
      "  return options.verbose ? 'loud' : 'quiet';",
      "}",
      "",
      "export class Service {}",
      "",
    ].join("\n"),
  );
  fs.writeFileSync(
    path.join(repo, "README.md"),
    "# demo\n\nOpen src/app.ts.\n",
  );
  git(repo, "add", "src/app.ts");
  fs.writeFileSync(
    path.join(repo, "CHANGES.md"),
    "# Changes\n\nwork in progress\n",
  );
  return repo;
}

const TEXT_INPUT =
  "input:not([type]), input[type=text], input[type=search], input[type=email], " +
  "input[type=password], input[type=url], input[type=number], input[type=tel], textarea";

// Runs in the page. For every shown control inside the scope: scroll it into view the way focus
// would, then report what a person would find wrong. Scroll positions are put back afterwards.
const CHECK = `
const [scopeSelector, textInput, minInputHeight] = arguments;
const scope = scopeSelector ? document.querySelector(scopeSelector) : document.body;
if (scope === null) return ["the view " + scopeSelector + " is not shown"];
const problems = [];
const name = (el) => {
  const label = el.getAttribute("aria-label") || el.getAttribute("title") ||
    el.getAttribute("placeholder") || el.textContent.trim().slice(0, 40);
  const classes = typeof el.className === "string" && el.className.trim() !== ""
    ? "." + el.className.trim().split(/\\s+/).join(".") : "";
  return el.tagName.toLowerCase() + classes + (label ? ' "' + label + '"' : "");
};
// Rows that show a name of a file, folder or place, which may end in "…" before its tooltip.
const names = ".tree-row, .open-file, .tab, .search-match, .git-path, .hub-file, .bookmark-open, " +
  ".home-row, .palette-row";
// Parents that may scroll sideways: long lines of code, diffs, transcripts and the tab strip.
const sideways = ".tab-strip, pre, .terminal-output, .git-diff";
const shown = (el) => {
  if (el.closest(".monaco-editor, [inert]")) return false; // the code editor draws its own
  if (el.matches("input[type=hidden]") || el.getClientRects().length === 0) return false;
  const style = getComputedStyle(el);
  if (style.visibility === "hidden") return false;
  const box = el.getBoundingClientRect();
  return box.width > 0 && box.height > 0;
};
const clippers = (el) => {
  const result = [];
  for (let p = el.parentElement; p && p !== document.documentElement; p = p.parentElement) {
    const style = getComputedStyle(p);
    if (style.overflowX !== "visible" || style.overflowY !== "visible") result.push([p, style]);
  }
  return result;
};
const saved = new Map();
const controls = [...scope.querySelectorAll("button, input, textarea, select, a[href], [tabindex]")]
  .filter((el) => el.matches("button, input, textarea, select, a[href]") || el.tabIndex >= 0)
  .filter(shown);
for (const el of controls) {
  const parents = clippers(el);
  const before = parents.map(([p]) => [p.scrollLeft, p.scrollTop]);
  for (const [p] of parents) if (!saved.has(p)) saved.set(p, [p.scrollLeft, p.scrollTop]);
  el.scrollIntoView({ block: "nearest", inline: "nearest" });
  const box = el.getBoundingClientRect();
  parents.forEach(([p, style], i) => {
    if (p.scrollLeft !== before[i][0] && !p.matches(sideways))
      problems.push(name(el) + " is reached only by scrolling " + name(p) + " sideways");
    if (p.scrollTop !== before[i][1] && !/auto|scroll/.test(style.overflowY))
      problems.push(name(el) + " is hidden by " + name(p) + " (overflow " + style.overflowY + ")");
    const outer = p.getBoundingClientRect();
    const left = outer.left + p.clientLeft, top = outer.top + p.clientTop;
    const right = left + p.clientWidth, bottom = top + p.clientHeight;
    if (box.left < left - 1 || box.right > right + 1 || box.top < top - 1 || box.bottom > bottom + 1)
      problems.push(name(el) + " is cut by " + name(p) + " (" + Math.round(box.width) + "×" +
        Math.round(box.height) + " in " + Math.round(right - left) + "×" + Math.round(bottom - top) + ")");
  });
  if (box.left < -1 || box.top < -1 || box.right > innerWidth + 1 || box.bottom > innerHeight + 1)
    problems.push(name(el) + " is cut by the window");
  const x = Math.min(Math.max(box.left + box.width / 2, 0), innerWidth - 1);
  const y = Math.min(Math.max(box.top + box.height / 2, 0), innerHeight - 1);
  const hit = document.elementFromPoint(x, y);
  if (hit && hit !== el && !el.contains(hit) && !hit.contains(el) &&
      !(hit.closest("label") && hit.closest("label") === el.closest("label")))
    problems.push(name(el) + " lies under " + name(hit));
  if (el.matches(textInput) && box.height < minInputHeight)
    problems.push(name(el) + " is " + Math.round(box.height) + " px high");
  if (el.matches("textarea")) {
    const style = getComputedStyle(el);
    const line = parseFloat(style.lineHeight) || 1.2 * parseFloat(style.fontSize);
    const room = el.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
    if (room < 2 * line - 1) problems.push(name(el) + " has room for less than two lines");
  }
  if (el.matches("button, a[href]")) {
    const cut = [el, ...el.querySelectorAll("*")].find((part) =>
      part.scrollWidth > part.clientWidth + 1 && getComputedStyle(part).overflowX !== "visible");
    // Names of files, folders and commands may end in "…" when their full text is the tooltip;
    // a control's own label never does.
    const named = el.matches(names) && el.title.includes(cut?.textContent.trim().replace(/…$/, ""));
    if (cut && !named) problems.push(name(el) + " shows its label cut off");
  }
}
for (const [p, [left, top]] of saved) {
  p.scrollLeft = left;
  p.scrollTop = top;
}
if (document.documentElement.scrollWidth > innerWidth + 1) problems.push("the page scrolls sideways");
return problems;
`;

const activity = (n) => `.activity-bar .activity-button:nth-child(${n})`;
const BUTTON = {
  files: activity(1),
  search: activity(2),
  outline: activity(3),
  terminal: activity(4),
  problems: activity(5),
  assistant: activity(6),
  plugins: activity(7),
  git: activity(8),
  bookmarks: activity(9),
  snippets: activity(10),
  dashboard: activity(11),
  debug: activity(12),
};

const shownNow = (app, selector) =>
  app.waitFor(
    `return document.querySelector(${JSON.stringify(selector)}) !== null`,
    {
      what: selector,
    },
  );
const goneNow = (app, selector) =>
  app.waitFor(
    `return document.querySelector(${JSON.stringify(selector)}) === null`,
    {
      what: `${selector} to close`,
    },
  );

/** Chooses the interface language from the activity bar's menu (1 ru, 2 uk, 3 en). */
async function chooseLanguage(app, row) {
  const item = `.menu-popup [role=menuitemradio]:nth-child(${row})`;
  await app.click(".activity-language");
  await shownNow(app, item);
  await app.click(item);
  await goneNow(app, ".menu-popup");
}

// The walk: each step brings a view up as a person would and names the part to check (the whole
// window unless a dialog covers it).
function steps(repo) {
  const click = (selector, shows, heading) => async (app) => {
    await app.click(selector);
    await shownNow(app, shows);
    if (heading)
      await app.waitFor(
        `return document.querySelector(".sidebar-title").textContent === ${JSON.stringify(heading)}`,
        { what: `the sidebar's heading ${heading}` },
      );
  };
  return [
    { name: "explorer", run: click(BUTTON.files, ".explorer .tree-row") },
    {
      name: "editor",
      run: async (app) => {
        await app.click(`.tree-row[data-path="${path.join(repo, "src")}"]`);
        await shownNow(
          app,
          `.tree-row[data-path="${path.join(repo, "src/app.ts")}"]`,
        );
        await app.click(
          `.tree-row[data-path="${path.join(repo, "src/app.ts")}"]`,
        );
        await app.waitForEditorReady();
        await shownNow(app, ".editor-toolbar .tool-button");
      },
    },
    {
      name: "toolbar-menu",
      scope: ".editor-toolbar",
      when: (size) => size.width < 1000,
      run: async (app) => {
        await app.click(".toolbar-overflow-button");
        await shownNow(app, ".toolbar-overflow-menu");
      },
      leave: async (app) => {
        await app.press([Key.Escape]);
        await goneNow(app, ".toolbar-overflow-menu");
      },
    },
    {
      name: "search",
      run: async (app) => {
        await app.click(BUTTON.search);
        await shownNow(app, ".search-input");
        await app.click(".search-input");
        await app.typeKeys("Changes");
        await app.press([Key.Enter]);
        await shownNow(app, ".search-match");
      },
    },
    {
      name: "search-all",
      run: async (app) => {
        // The filters and the replace field open; a search then runs over the whole tree and
        // lists its matches by file with the replacement shown.
        await app.click(".search-filters-toggle");
        await app.click(".search-replace-toggle");
        await shownNow(app, ".search-replace-input");
        await app.click(".search-replace-input");
        await app.typeKeys("Edits");
        await app.click(".search-button");
        await shownNow(app, ".search-group .search-hit-new");
      },
      leave: async (app) => {
        await app.click(".search-filters-toggle");
        await app.click(".search-replace-toggle");
        await goneNow(app, ".search-replace-input");
      },
    },
    { name: "outline", run: click(BUTTON.outline, ".sidebar-view button") },
    {
      name: "terminal",
      run: async (app) => {
        await app.click(BUTTON.terminal);
        await shownNow(app, ".terminal-input");
        await app.type(".terminal-input", "git log --oneline -3");
        await app.press([Key.Enter]);
        await app.waitFor(
          "return document.querySelector('.terminal-output').textContent.includes('Step 24')",
          { what: "the command's output" },
        );
      },
    },
    {
      name: "devtools",
      run: async (app) => {
        await app.press([Key.Control, Key.Shift, "p"]);
        await shownNow(app, ".palette-input");
        await app.typeKeys("Инструменты разработчика");
        await app.press([Key.Enter]);
        await shownNow(app, ".devtools-panel");
      },
      leave: async (app) => {
        await app.click(".devtools-close");
        await app.click(BUTTON.terminal);
        await goneNow(app, ".terminal-panel");
      },
    },
    {
      name: "problems",
      run: click(BUTTON.problems, ".problems-panel"),
      leave: async (app) => {
        await app.click(BUTTON.problems);
        await goneNow(app, ".problems-panel");
      },
    },
    {
      name: "assistant",
      // The drawer lies over the editor's right part by design; its own controls are checked.
      scope: ".ai-drawer",
      run: click(BUTTON.assistant, ".ai-drawer textarea"),
      leave: async (app) => {
        await app.click(BUTTON.assistant);
        await goneNow(app, ".ai-drawer");
      },
    },
    {
      name: "plugins",
      run: click(BUTTON.plugins, ".plugins-view .plugin-card"),
    },
    { name: "git", run: click(BUTTON.git, ".git-log li") },
    {
      name: "bookmarks",
      run: click(
        BUTTON.bookmarks,
        ".snippets-view .snippets-primary",
        "BOOKMARKS",
      ),
    },
    {
      name: "snippets",
      run: click(
        BUTTON.snippets,
        ".snippets-view .snippets-primary",
        "SNIPPETS",
      ),
    },
    {
      name: "dashboard",
      run: click(BUTTON.dashboard, ".snippets-view .hub-notes"),
    },
    {
      name: "debug",
      run: click(BUTTON.debug, ".run-debug-view .debug-config"),
    },
    {
      name: "palette",
      scope: ".palette",
      run: async (app) => {
        await app.press([Key.Control, Key.Shift, "p"]);
        await shownNow(app, ".palette-row");
      },
      leave: async (app) => {
        await app.press([Key.Escape]);
        await goneNow(app, ".palette");
      },
    },
    { name: "home", run: click(".home-tab", ".home-page button") },
    {
      name: "home-end",
      run: async (app) => {
        await app.wheel(".home-page", 3000);
        await app.waitFor(
          "return document.querySelector('.home-page').scrollTop > 0",
          {
            what: "the home page scrolled down",
          },
        );
      },
    },
    // The other two languages, with the explorer beside the home page.
    ...[
      ["uk", 2, "Відкрити"],
      ["en", 3, "Open"],
    ].map(([locale, row, label]) => ({
      name: `explorer-${locale}`,
      run: async (app) => {
        await app.click(BUTTON.files);
        await chooseLanguage(app, row);
        await app.waitFor(
          `return document.querySelector(".open-folder-button").textContent.includes(${JSON.stringify(label)})`,
          { what: `the page in ${locale}` },
        );
      },
      leave: locale === "en" ? (app) => chooseLanguage(app, 1) : undefined,
    })),
  ];
}

const SETTINGS_PAGES = [
  "appearance",
  "effects",
  "editor",
  "workspace",
  "terminal",
  "languageServers",
  "plugins",
  "ai",
  "account",
  "about",
];

for (const size of [
  { width: 860, height: 640 },
  { width: 1320, height: 820 },
]) {
  const label = `${size.width}x${size.height}`;
  describe(`every view at ${label}`, () => {
    let app;
    let repo;
    const found = [];
    const look = async (step, scope) => {
      const problems = await app.execute(CHECK, scope ?? null, TEXT_INPUT, 28);
      found.push(...problems.map((problem) => `${step}: ${problem}`));
      await app.screenshot(`layout-${label}-${step}`);
    };

    before(async () => {
      repo = makeRepository();
      app = await launchApp();
      await app.setWindowRect(size);
      await app.waitFor(
        `return innerWidth === ${size.width} && document.querySelector('.open-folder-button') !== null`,
        { what: "the window at its size with the explorer" },
      );
      fs.writeFileSync(
        path.join(app.dataDir, "automation-dialog-replies.json"),
        JSON.stringify([repo]),
      );
      await app.click(".open-folder-button");
      await shownNow(app, `.tree-row[data-path="${path.join(repo, "src")}"]`);
    });
    after(async () => {
      await app?.close();
    });

    test("the workbench's views", async () => {
      for (const step of steps(repo)) {
        if (step.when && !step.when(size)) continue;
        await step.run(app);
        await look(step.name, step.scope);
        await step.leave?.(app);
      }
    });

    test("the settings pages and the account page", async () => {
      await app.click(
        '.top-icon-button[aria-label="Инструменты разработчика"]',
      );
      await shownNow(app, ".settings-dialog");
      for (const page of SETTINGS_PAGES) {
        // The list scrolls at this height: a person scrolls to the page first.
        await app.execute(
          `document.querySelector('.settings-page-item[data-page-id="${page}"]').scrollIntoView({ block: "nearest" })`,
        );
        await app.click(`.settings-page-item[data-page-id="${page}"]`);
        await shownNow(app, `.settings-page[data-page="${page}"]`);
        await look(`settings-${page}`, ".settings-dialog");
      }
      await app.press([Key.Escape]);
      await goneNow(app, ".settings-dialog");
    });

    if (size.width < 1000)
      test("the toolbar's … menu runs what the bar has no room for and gives the focus back", async () => {
        await app.click(".tab.document-tab:last-of-type");
        await shownNow(app, ".toolbar-overflow-button");
        await app.click(".toolbar-overflow-button");
        await shownNow(app, '.toolbar-overflow-menu [title="Статистика"]');
        assert.equal(
          await app.execute("return document.activeElement.textContent"),
          await app.execute(
            "return document.querySelector('.toolbar-overflow-menu .menu-item').textContent",
          ),
          "the menu's first item has the focus",
        );
        await app.click('.toolbar-overflow-menu [title="Статистика"]');
        await shownNow(app, ".stats-strip");
        await goneNow(app, ".toolbar-overflow-menu");
        assert.equal(
          await app.execute(
            "return document.activeElement.classList.contains('toolbar-overflow-button')",
          ),
          true,
        );
        // Chosen again from the menu, now marked as on, it hides the strip.
        await app.click(".toolbar-overflow-button");
        await shownNow(app, '.toolbar-overflow-menu [aria-checked="true"]');
        await app.click('.toolbar-overflow-menu [title="Статистика"]');
        await goneNow(app, ".stats-strip");
      });

    test("nothing is cut, covered or squeezed", () => {
      assert.deepEqual(found, []);
    });
  });
}
