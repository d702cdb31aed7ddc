import "./search.css";
import { FileSearch } from "lucide-react";
import { useRef } from "react";
import { actions, useText, useWorkbench } from "../../app/store";
import { useTypedKeys } from "../../app/typeAhead";

/** The last part of a path, after its final "/" or "\". */
function fileName(path: string): string {
  return path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
}

/** The sidebar's project search: the query, its button and the matching lines. */
export function SearchView() {
  const text = useText();
  const root = useWorkbench((s) => s.root);
  const query = useWorkbench((s) => s.searchQuery);
  const searching = useWorkbench((s) => s.searching);
  const results = useWorkbench((s) => s.searchResults);
  const disabled = root === null || query.trim() === "" || searching;
  const input = useRef<HTMLInputElement>(null);
  useTypedKeys("search", input, {
    set: actions.search.setSearchQuery,
    enter: () => void actions.search.runSearch(),
  });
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
    </div>
  );
}
