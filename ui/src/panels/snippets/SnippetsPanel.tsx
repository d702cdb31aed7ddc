import "./snippets.css";
import { Bookmark as BookmarkIcon, Braces, FileText, LayoutDashboard, Plus, X } from "lucide-react";
import { useRef } from "react";
import { actions, useWorkbench } from "../../app/store";
import { useTypedKeys } from "../../app/typeAhead";
import { isModified } from "../../state/documents";
import {
  countTree,
  filterProjectFiles,
  shownBookmarks,
  shownSnippets,
  SNIPPET_PREVIEW_LENGTH,
} from "../../state/snippetLists";

// The bookmarks, snippets and dashboard views of the sidebar. Their texts are the same in every
// interface language.

const hasActiveDocument = (s: { tabs: { id: number }[]; activeTabId: number }) =>
  s.tabs.some((doc) => doc.id === s.activeTabId);

function BookmarksView() {
  const bookmarks = useWorkbench((s) => s.bookmarks);
  const line = useWorkbench((s) => s.cursorPosition.line);
  const canMark = useWorkbench(hasActiveDocument);
  const shown = shownBookmarks(bookmarks);
  return (
    <div className="snippets-view">
      <h3 className="snippets-title">
        <BookmarkIcon size={14} aria-hidden /> Закладки · {bookmarks.length}
      </h3>
      <button
        type="button"
        className="snippets-primary"
        disabled={!canMark}
        onClick={actions.snippets.toggleBookmark}
      >
        <BookmarkIcon size={14} aria-hidden />
        Закладка на строке {line}
      </button>
      {shown.length === 0 ? (
        <p className="snippets-empty">
          Создай закладку: Ctrl+Alt+B. Позиции сохраняются между запусками.
        </p>
      ) : (
        <ul className="snippets-list">
          {shown.map(({ bookmark, index }) => (
            <li key={index} className="bookmark-row">
              <button
                type="button"
                className="bookmark-open"
                title={`${bookmark.file}:${bookmark.line}`}
                onClick={() => actions.snippets.openBookmark(bookmark, actions.tabs.openPath)}
              >
                <span className="bookmark-name">{bookmark.name}</span>
                <span className="bookmark-line">:{bookmark.line}</span>
              </button>
              <button
                type="button"
                className="snippets-icon-button"
                title="Удалить"
                aria-label="Удалить"
                onClick={() => actions.snippets.removeBookmark(index)}
              >
                <X size={14} aria-hidden />
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function SnippetsView() {
  const snippets = useWorkbench((s) => s.snippets);
  const canSave = useWorkbench(hasActiveDocument);
  const shown = shownSnippets(snippets);
  return (
    <div className="snippets-view">
      <h3 className="snippets-title">
        <Braces size={14} aria-hidden /> Библиотека кода · {snippets.length}
      </h3>
      <button
        type="button"
        className="snippets-primary"
        disabled={!canSave}
        onClick={actions.snippets.saveSnippet}
      >
        <Plus size={14} aria-hidden />
        Сохранить выделение / файл
      </button>
      {shown.length === 0 ? (
        <p className="snippets-empty">
          Выдели код в редакторе и сохрани как сниппет. Его можно будет вставлять в другие файлы.
        </p>
      ) : (
        <ul className="snippets-list">
          {shown.map((snippet) => (
            <li key={snippet.id} className="snippet-card">
              <strong className="snippet-name">{snippet.name}</strong>
              <span className="snippet-meta">
                {snippet.language} · {snippet.content.length} символов
              </span>
              <pre className="snippet-preview">
                {snippet.content.slice(0, SNIPPET_PREVIEW_LENGTH)}
              </pre>
              <div className="snippet-buttons">
                <button
                  type="button"
                  className="snippets-button"
                  onClick={() => actions.snippets.insertSnippet(snippet)}
                >
                  Вставить
                </button>
                <button
                  type="button"
                  className="snippets-button snippets-danger"
                  onClick={() => actions.snippets.removeSnippet(snippet.id)}
                >
                  Удалить
                </button>
              </div>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function DashboardView() {
  const tree = useWorkbench((s) => s.tree);
  const tabs = useWorkbench((s) => s.tabs);
  const filter = useWorkbench((s) => s.hubFilter);
  const filterInput = useRef<HTMLInputElement>(null);
  useTypedKeys("snippets", filterInput, { set: actions.snippets.setHubFilter });
  const scratch = useWorkbench((s) => s.scratch);
  const zen = useWorkbench((s) => s.zenMode);
  const stats = useWorkbench((s) => s.statsVisible);
  const counts = countTree(tree);
  const counters: [number, string][] = [
    [counts.files, "Файлов"],
    [counts.folders, "Папок"],
    [tabs.filter(isModified).length, "Изменено"],
    [tabs.length, "Открыто"],
  ];
  const files = filterProjectFiles(tree, filter);
  return (
    <div className="snippets-view">
      <h3 className="snippets-title">
        <LayoutDashboard size={14} aria-hidden /> Workspace Hub
      </h3>
      <div className="hub-counters">
        {counters.map(([value, label]) => (
          <div key={label} className="hub-counter">
            <span className="hub-number">{value}</span>
            <span className="hub-label">{label}</span>
          </div>
        ))}
      </div>
      <input
        ref={filterInput}
        className="hub-filter"
        type="text"
        value={filter}
        placeholder="Фильтр файлов проекта…"
        aria-label="Фильтр файлов проекта…"
        onChange={(event) => actions.snippets.setHubFilter(event.target.value)}
      />
      <h4 className="hub-heading">Быстрый доступ</h4>
      <ul className="snippets-list hub-files">
        {files.map((file) => (
          <li key={file.path}>
            <button
              type="button"
              className="hub-file"
              title={file.path}
              onClick={() => void actions.tabs.openPath(file.path)}
            >
              <FileText size={13} aria-hidden />
              <span className="hub-file-name">{file.name}</span>
            </button>
          </li>
        ))}
      </ul>
      <h4 className="hub-heading">Заметки проекта</h4>
      <textarea
        className="hub-notes"
        rows={7}
        value={scratch}
        placeholder="Идеи, TODO и заметки (сохраняются локально)…"
        aria-label="Заметки проекта"
        onChange={(event) => actions.snippets.setScratch(event.target.value)}
      />
      <h4 className="hub-heading">Продуктивность</h4>
      <div className="hub-switches">
        <button
          type="button"
          className="snippets-button"
          aria-pressed={zen}
          onClick={actions.snippets.toggleZen}
        >
          Zen Mode
        </button>
        <button
          type="button"
          className="snippets-button"
          aria-pressed={stats}
          onClick={actions.snippets.toggleStats}
        >
          Статистика
        </button>
      </div>
    </div>
  );
}

/** The bookmarks, snippets and dashboard views of the sidebar. */
export function SnippetsPanel({ view }: { view: "bookmarks" | "snippets" | "dashboard" }) {
  switch (view) {
    case "bookmarks":
      return <BookmarksView />;
    case "snippets":
      return <SnippetsView />;
    case "dashboard":
      return <DashboardView />;
  }
}
