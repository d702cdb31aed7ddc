import "./search.css";
import { memo, useCallback, useRef, useState, type ReactNode } from "react";
import {
  CaseSensitive,
  ChevronDown,
  ChevronRight,
  FileSearch,
  ListFilter,
  Regex,
  Replace,
  ReplaceAll,
  Square,
} from "lucide-react";
import { actions, useText, useWorkbench } from "../../app/store";
import { useTypedKeys } from "../../app/typeAhead";
import { messageText } from "../../i18n/texts";
import type { SearchAllMatch } from "../../services/records";
import { stoppedEarlyLine } from "../../state/search";
import type { SearchAllResult, SearchFileGroup } from "../../state/searchAll";
import { replacementOf } from "../../state/searchReplaceFiles";

/** The last part of a path, after its final "/" or "\". */
function fileName(path: string): string {
  return path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
}

/** The folder of a file relative to the project folder; "" at its top. */
function relativeFolder(root: string, path: string): string {
  const inside = path.startsWith(root + "/") ? path.slice(root.length + 1) : path;
  const slash = inside.lastIndexOf("/");
  return slash === -1 ? "" : inside.slice(0, slash);
}

/** How many files' matches are drawn before "Show more". */
const FILES_SHOWN_AT_ONCE = 200;

/** A text with "{name}" places filled in. */
function fill(text: string, values: Record<string, number>): string {
  return text.replace(/\{(\w+)\}/g, (whole, name: string) =>
    name in values ? String(values[name]) : whole,
  );
}

/** The sidebar's project search: the query, its options, replace, and the matches. */
export function SearchView() {
  const text = useText();
  const root = useWorkbench((s) => s.root);
  const query = useWorkbench((s) => s.searchQuery);
  const searching = useWorkbench((s) => s.searching);
  const results = useWorkbench((s) => s.searchResults);
  const options = useWorkbench((s) => s.searchOptions);
  const filtersOpen = useWorkbench((s) => s.searchFiltersOpen);
  const replaceOpen = useWorkbench((s) => s.replaceOpen);
  const replaceText = useWorkbench((s) => s.replaceText);
  const stoppedEarly = useWorkbench(stoppedEarlyLine);
  const searchError = useWorkbench((s) => s.searchError);
  const all = useWorkbench((s) =>
    s.searchAll !== null && s.searchAll.root === s.root ? s.searchAll : null,
  );
  const running = all?.running === true;
  const disabled = root === null || query.trim() === "" || searching || running;
  const input = useRef<HTMLInputElement>(null);
  useTypedKeys("search", input, {
    set: actions.search.setSearchQuery,
    enter: () => void actions.search.runSearch(),
  });

  const toggle = (option: "matchCase" | "wholeWord" | "regex", label: string, icon: ReactNode) => (
    <button
      type="button"
      className="search-toggle"
      aria-pressed={options[option]}
      title={label}
      aria-label={label}
      onClick={() => actions.search.toggleSearchOption(option)}
    >
      {icon}
    </button>
  );

  return (
    <div className="search-view">
      <div className="search-form">
        <input
          ref={input}
          className="search-input"
          type="text"
          spellCheck={false}
          value={query}
          placeholder={text("workbench.searchPlaceholder")}
          aria-label={text("workbench.search")}
          onChange={(event) => actions.search.setSearchQuery(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") {
              event.preventDefault();
              void actions.search.runSearch();
            }
          }}
        />
        <div className="search-options">
          {toggle("matchCase", text("search.matchCase"), <CaseSensitive size={16} aria-hidden />)}
          {toggle(
            "wholeWord",
            text("search.wholeWord"),
            <span className="search-word-icon" aria-hidden>
              ab
            </span>,
          )}
          {toggle("regex", text("search.regex"), <Regex size={15} aria-hidden />)}
          <span className="search-options-gap" />
          <button
            type="button"
            className="search-toggle search-filters-toggle"
            aria-pressed={filtersOpen}
            title={text("search.filters")}
            aria-label={text("search.filters")}
            onClick={() => actions.search.toggleSearchFilters()}
          >
            <ListFilter size={15} aria-hidden />
          </button>
          <button
            type="button"
            className="search-toggle search-replace-toggle"
            aria-pressed={replaceOpen}
            title={text("search.toggleReplace")}
            aria-label={text("search.toggleReplace")}
            onClick={() => actions.search.toggleReplace()}
          >
            <Replace size={15} aria-hidden />
          </button>
        </div>
        {searchError !== null && (
          <p className="search-error" role="alert">
            {searchError}
          </p>
        )}
        {filtersOpen && (
          <>
            <input
              className="search-field search-glob"
              type="text"
              spellCheck={false}
              value={options.include}
              placeholder={text("search.include")}
              aria-label={text("search.include")}
              onChange={(event) => actions.search.setSearchInclude(event.target.value)}
              onKeyDown={(event) => {
                if (event.key === "Enter") void actions.search.runSearch();
              }}
            />
            <input
              className="search-field search-glob"
              type="text"
              spellCheck={false}
              value={options.exclude}
              placeholder={text("search.exclude")}
              aria-label={text("search.exclude")}
              onChange={(event) => actions.search.setSearchExclude(event.target.value)}
              onKeyDown={(event) => {
                if (event.key === "Enter") void actions.search.runSearch();
              }}
            />
          </>
        )}
        {replaceOpen && (
          <div className="search-replace-row">
            <input
              className="search-field search-replace-input"
              type="text"
              spellCheck={false}
              value={replaceText}
              placeholder={text("search.replacePlaceholder")}
              aria-label={text("search.replacePlaceholder")}
              onChange={(event) => actions.search.setReplaceText(event.target.value)}
              onKeyDown={(event) => {
                if (event.key === "Enter") void actions.search.runSearch();
              }}
            />
            <button
              type="button"
              className="search-icon-button"
              title={text("search.replaceAll")}
              aria-label={text("search.replaceAll")}
              disabled={all === null || running || all.files.length === 0}
              onClick={() => void actions.search.replace()}
            >
              <ReplaceAll size={15} aria-hidden />
            </button>
          </div>
        )}
        <button
          type="button"
          className="search-button"
          disabled={disabled}
          onClick={() => void actions.search.runSearch()}
        >
          <FileSearch size={14} aria-hidden />
          <span>{searching ? text("workbench.searching") : text("workbench.searchButton")}</span>
        </button>
      </div>
      {root === null && <p className="search-hint">{text("workbench.folderHint")}</p>}
      {all !== null && root !== null ? (
        <SearchAllList
          root={root}
          result={all}
          replaceOpen={replaceOpen}
          replaceText={replaceText}
        />
      ) : (
        <>
          {stoppedEarly !== null && (
            <div className="search-stopped">
              <span>
                {stoppedEarly === "hits"
                  ? text("search.stoppedHits")
                  : stoppedEarly === "files"
                    ? text("search.stoppedFiles")
                    : text("search.stoppedNoMatches")}
              </span>
              <span aria-hidden>—</span>
              <button
                type="button"
                className="search-link"
                onClick={() => void actions.search.runSearchAll()}
              >
                {text("search.searchAll")}
              </button>
            </div>
          )}
          <ul className="search-results">
            {results.map((hit, index) => (
              <li key={index}>
                <button
                  type="button"
                  className="search-match"
                  title={`${hit.path}:${hit.line}`}
                  onClick={() => void actions.tabs.openPath(hit.path, hit.line)}
                >
                  <span className="search-match-place">
                    <span className="search-match-file">{fileName(hit.path)}</span>
                    <span className="search-match-line">:{hit.line}</span>
                  </span>
                  <span className="search-match-preview">{hit.preview}</span>
                </button>
              </li>
            ))}
          </ul>
        </>
      )}
    </div>
  );
}

/** "Search all": its status line, notes and the matches grouped by file. */
function SearchAllList({
  root,
  result,
  replaceOpen,
  replaceText,
}: {
  root: string;
  result: SearchAllResult;
  replaceOpen: boolean;
  replaceText: string;
}) {
  const text = useText();
  const locale = useWorkbench((s) => s.locale);
  const notes = useWorkbench((s) => s.replaceNotes);
  const replacedCount = useWorkbench((s) => s.replacedCount);
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(new Set());
  // Files are drawn a few hundred at a time: more rows than that are not read, only slow.
  const [shownFiles, setShownFiles] = useState(FILES_SHOWN_AT_ONCE);
  const toggleGroup = useCallback(
    (path: string) =>
      setCollapsed((now) => {
        const next = new Set(now);
        if (next.has(path)) next.delete(path);
        else next.add(path);
        return next;
      }),
    [],
  );
  const summary = result.summary;
  const canReplace = replaceOpen && !result.running;
  const lines: string[] = [];
  if (summary !== null) {
    if (summary.tooLarge > 0) lines.push(fill(text("search.tooLarge"), { n: summary.tooLarge }));
    if (summary.notText > 0) lines.push(fill(text("search.notText"), { n: summary.notText }));
    if (summary.unfinished > 0)
      lines.push(fill(text("search.unfinished"), { n: summary.unfinished }));
    if (summary.listed < summary.matches)
      lines.push(fill(text("search.listedOnly"), { n: summary.listed }));
  }
  const matches = result.files.reduce((sum, group) => sum + group.count, 0);
  return (
    <div className="search-all">
      <div className="search-status" aria-live="polite">
        <span className="search-status-text">
          {result.running
            ? fill(text("search.progress"), { n: result.progress })
            : matches === 0 && summary !== null && replacedCount === null
              ? text("search.noMatches")
              : (result.cancelled ? `${text("search.stopped")} · ` : "") +
                fill(text("search.summary"), {
                  matches,
                  files: result.files.length,
                  read: summary?.files ?? result.progress,
                })}
        </span>
        {result.running && (
          <button
            type="button"
            className="search-icon-button"
            title={text("search.stop")}
            aria-label={text("search.stop")}
            onClick={() => void actions.search.cancelSearchAll()}
          >
            <Square size={12} aria-hidden />
          </button>
        )}
      </div>
      {(lines.length > 0 || notes.length > 0 || replacedCount !== null) && (
        <ul className="search-notes">
          {replacedCount !== null && <li>{fill(text("search.replaced"), { n: replacedCount })}</li>}
          {notes.map((note, index) => (
            <li key={`n${index}`}>
              {note.path === "" ? "" : `${fileName(note.path)}: `}
              {messageText(locale, note.note)}
            </li>
          ))}
          {lines.map((line) => (
            <li key={line}>{line}</li>
          ))}
        </ul>
      )}
      <ul className="search-results search-groups">
        {result.files.slice(0, shownFiles).map((group) => (
          <FileGroup
            key={group.path}
            root={root}
            group={group}
            searchedReplace={result.replace}
            regex={result.options.regex}
            open={!collapsed.has(group.path)}
            onToggle={toggleGroup}
            replaceText={replaceOpen ? replaceText : null}
            canReplace={canReplace}
          />
        ))}
        {result.files.length > shownFiles && (
          <li className="search-more">
            <button
              type="button"
              className="search-link"
              onClick={() => setShownFiles(shownFiles + FILES_SHOWN_AT_ONCE)}
            >
              {fill(text("search.moreFiles"), { n: result.files.length - shownFiles })}
            </button>
          </li>
        )}
      </ul>
    </div>
  );
}

const FileGroup = memo(function FileGroup({
  root,
  group,
  searchedReplace,
  regex,
  open,
  onToggle,
  replaceText,
  canReplace,
}: {
  root: string;
  group: SearchFileGroup;
  /** The replacement the search was run with. */
  searchedReplace: string | null;
  regex: boolean;
  open: boolean;
  onToggle: (path: string) => void;
  replaceText: string | null;
  canReplace: boolean;
}) {
  const text = useText();
  const folder = relativeFolder(root, group.path);
  const unlisted = group.count - group.matches.length;
  return (
    <li className="search-group">
      <div className="search-group-head">
        <button
          type="button"
          className="search-group-toggle"
          aria-expanded={open}
          title={group.path}
          onClick={() => onToggle(group.path)}
        >
          {open ? <ChevronDown size={14} aria-hidden /> : <ChevronRight size={14} aria-hidden />}
          <span className="search-group-name">{fileName(group.path)}</span>
          <span className="search-group-folder">{folder}</span>
        </button>
        {canReplace && (
          <button
            type="button"
            className="search-icon-button search-row-action"
            title={text("search.replaceFile")}
            aria-label={`${text("search.replaceFile")} ${fileName(group.path)}`}
            onClick={() => void actions.search.replace({ path: group.path })}
          >
            <ReplaceAll size={13} aria-hidden />
          </button>
        )}
        <span className="search-group-count">{group.count}</span>
      </div>
      {open && (
        <ul className="search-group-matches">
          {group.matches.map((match, index) => (
            <MatchRow
              key={`${match.line}:${match.column}:${index}`}
              path={group.path}
              index={index}
              match={match}
              replacement={
                replaceText === null
                  ? null
                  : replacementOf(
                      { replace: searchedReplace, options: { regex } },
                      replaceText,
                      match,
                    )
              }
              canReplace={canReplace}
            />
          ))}
          {unlisted > 0 && (
            <li className="search-unlisted">{fill(text("search.moreInFile"), { n: unlisted })}</li>
          )}
        </ul>
      )}
    </li>
  );
});

/** The line's text before a match, shortened so that the match shows in a narrow panel. */
function shortBefore(before: string): string {
  return before.length > 24 ? "…" + before.slice(-20) : before;
}

function MatchRow({
  path,
  index,
  match,
  replacement,
  canReplace,
}: {
  path: string;
  index: number;
  match: SearchAllMatch;
  replacement: string | null;
  canReplace: boolean;
}) {
  const text = useText();
  return (
    <li className="search-row">
      <button
        type="button"
        className="search-match search-match-inline"
        title={`${path}:${match.line}`}
        onClick={() => void actions.tabs.openPath(path, match.line)}
      >
        <span className="search-match-line">{match.line}</span>
        <span className="search-match-preview">
          {shortBefore(match.before)}
          {replacement === null ? (
            <mark className="search-hit">{match.text}</mark>
          ) : (
            <>
              <del className="search-hit search-hit-old">{match.text}</del>
              <ins className="search-hit-new">{replacement}</ins>
            </>
          )}
          {match.after}
        </span>
      </button>
      {canReplace && replacement !== null && (
        <button
          type="button"
          className="search-icon-button search-row-action"
          title={text("search.replaceOne")}
          aria-label={text("search.replaceOne")}
          onClick={() => void actions.search.replace({ path, index })}
        >
          <Replace size={13} aria-hidden />
        </button>
      )}
    </li>
  );
}
