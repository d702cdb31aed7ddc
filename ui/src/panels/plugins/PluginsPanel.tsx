import "./plugins.css";
import { FileCode2, Play, Puzzle, RefreshCw, RotateCcw } from "lucide-react";
import { useRef } from "react";
import { actions, useWorkbench } from "../../app/store";
import { useTypedKeys } from "../../app/typeAhead";
import { platformTexts } from "../../i18n/platform";
import {
  filterCatalogue,
  PLUGIN_CATALOGUE,
  PLUGIN_CATEGORIES,
  type CatalogueEntry,
} from "../../state/pluginCatalogue";

const plugins = actions.plugins;

/** The disk section: add-ons of an installed copy, or the note of a standalone one. */
function DiskSection() {
  const installed = useWorkbench((s) => s.editionInfo?.edition === "installed");
  const diskError = useWorkbench((s) => s.diskError);
  const installedPlugins = useWorkbench((s) => s.installedPlugins);
  const templates = useWorkbench((s) => s.installedTemplates);
  return (
    <section className="plugins-disk" aria-label="disk">
      <div className="plugins-disk-head">
        <h3 className="plugins-disk-title">
          {installed ? "Установленные плагины из папки plugins" : platformTexts.standaloneTitle}
        </h3>
        <button
          type="button"
          className="plugins-icon-button"
          title="Перечитать плагины"
          aria-label="Перечитать плагины"
          onClick={() => void plugins.loadDiskExtensions()}
        >
          <RefreshCw size={14} aria-hidden />
        </button>
      </div>
      {diskError !== "" && (
        <div className="plugins-error" role="alert">
          {diskError}
        </div>
      )}
      {installed ? (
        <>
          <p className="plugins-note">
            Эти плагины читаются из установленных JSON-файлов. Добавь манифест в resources/plugins и
            нажми обновление.
          </p>
          {installedPlugins.map((plugin) => (
            <div key={plugin.id} className="installed-plugin">
              <strong>{plugin.name}</strong>
              <div className="installed-plugin-line">
                {plugin.description} · {plugin.language}
              </div>
              <button
                type="button"
                className="plugins-button"
                onClick={() => plugins.insertPlugin(plugin)}
              >
                Вставить в редактор
              </button>
            </div>
          ))}
          <h4 className="plugins-subtitle">Шаблоны из папки templates</h4>
          <div className="plugins-templates">
            {templates.map((template) => (
              <button
                key={template.id}
                type="button"
                className="plugins-template"
                onClick={() => plugins.openTemplate(template)}
              >
                <FileCode2 size={14} aria-hidden />
                <span>
                  {template.language} / {template.name}
                </span>
              </button>
            ))}
          </div>
        </>
      ) : (
        <p className="plugins-note">{platformTexts.standaloneText}</p>
      )}
    </section>
  );
}

function ToolCard({
  entry,
  enabled,
  starred,
}: {
  entry: CatalogueEntry;
  enabled: boolean;
  starred: boolean;
}) {
  const starLabel = starred ? "Убрать из избранного" : "Добавить в избранное";
  return (
    <article className={`plugin-card${enabled ? " enabled" : ""}`} data-plugin-id={entry.id}>
      <div className="plugin-card-head">
        <Puzzle size={16} className="plugin-card-icon" aria-hidden />
        <div className="plugin-card-titles">
          <strong className="plugin-card-title">{entry.title}</strong>
          <span className="plugin-card-category">{entry.category}</span>
        </div>
        <button
          type="button"
          className={`plugin-star${starred ? " starred" : ""}`}
          title={starLabel}
          aria-label={starLabel}
          aria-pressed={starred}
          onClick={() => plugins.toggleFavorite(entry.id)}
        >
          {starred ? "★" : "☆"}
        </button>
      </div>
      <p className="plugin-card-summary">{entry.summary}</p>
      <div className="plugin-card-foot">
        <label className="plugin-enable">
          <input
            type="checkbox"
            checked={enabled}
            onChange={(event) => plugins.setPluginEnabled(entry.id, event.target.checked)}
          />
          {" Включён"}
        </label>
        <button
          type="button"
          className="plugins-button plugin-run"
          disabled={!enabled}
          onClick={() => void plugins.runTool(entry.id)}
        >
          <Play size={12} aria-hidden />
          Запустить
        </button>
      </div>
    </article>
  );
}

/** The plugin catalogue and its text tools, with the add-ons of an installed copy. */
export function PluginsPanel() {
  const pluginQuery = useWorkbench((s) => s.pluginQuery);
  const search = useRef<HTMLInputElement>(null);
  useTypedKeys("plugins", search, { set: plugins.setPluginQuery });
  const pluginCategory = useWorkbench((s) => s.pluginCategory);
  const onlyActive = useWorkbench((s) => s.onlyActive);
  const onlyFavorites = useWorkbench((s) => s.onlyFavorites);
  const enabledPlugins = useWorkbench((s) => s.enabledPlugins);
  const pluginFavorites = useWorkbench((s) => s.pluginFavorites);
  const shown = filterCatalogue({
    pluginQuery,
    pluginCategory,
    onlyActive,
    onlyFavorites,
    enabledPlugins,
    pluginFavorites,
  });
  return (
    <div className="plugins-view">
      <header className="plugins-hero">
        <span className="plugins-hero-icon">
          <Puzzle size={18} aria-hidden />
        </span>
        <div>
          <strong>Extension Hub</strong>
          <div className="plugins-hero-sub">50 встроенных инструментов · Veltrane 1.0</div>
        </div>
      </header>
      <p className="plugins-info">
        Встроенные инструменты и безопасные JSON-плагины без выполнения стороннего кода.
      </p>
      <DiskSection />
      <div className="plugins-filters">
        <input
          ref={search}
          type="search"
          className="plugins-input"
          aria-label="Поиск плагинов"
          placeholder="Название, описание, категория..."
          value={pluginQuery}
          onChange={(event) => plugins.setPluginQuery(event.target.value)}
        />
        <select
          className="plugins-input"
          aria-label="Категория"
          value={pluginCategory}
          onChange={(event) => plugins.setPluginCategory(event.target.value)}
        >
          {PLUGIN_CATEGORIES.map((category) => (
            <option key={category} value={category}>
              {category}
            </option>
          ))}
        </select>
      </div>
      <div className="plugins-toggles">
        <button
          type="button"
          className={`plugins-toggle${onlyActive ? " on" : ""}`}
          aria-pressed={onlyActive}
          onClick={plugins.toggleOnlyActive}
        >
          Активные
        </button>
        <button
          type="button"
          className={`plugins-toggle${onlyFavorites ? " on" : ""}`}
          aria-pressed={onlyFavorites}
          onClick={plugins.toggleOnlyFavorites}
        >
          ★ Избранные
        </button>
        <button
          type="button"
          className="plugins-icon-button"
          title="Сбросить фильтры"
          aria-label="Сбросить фильтры"
          onClick={plugins.resetFilters}
        >
          <RotateCcw size={14} aria-hidden />
        </button>
      </div>
      <div className="plugins-counter" aria-live="polite">
        {`Показано: ${shown.length} / ${PLUGIN_CATALOGUE.length} · Активно: ${enabledPlugins.length} · ★ ${pluginFavorites.length}`}
      </div>
      <div className="plugins-bulk">
        <button
          type="button"
          className="plugins-button"
          onClick={() => plugins.enableTools(shown.map((entry) => entry.id))}
        >
          Включить найденные
        </button>
        <button
          type="button"
          className="plugins-button"
          onClick={() => plugins.disableTools(shown.map((entry) => entry.id))}
        >
          Выключить найденные
        </button>
      </div>
      {shown.length === 0 && (
        <p className="plugins-empty">
          Ничего не найдено. Попробуй другую категорию или сбрось фильтры.
        </p>
      )}
      <div className="plugins-list">
        {shown.map((entry) => (
          <ToolCard
            key={entry.id}
            entry={entry}
            enabled={enabledPlugins.includes(entry.id)}
            starred={pluginFavorites.includes(entry.id)}
          />
        ))}
      </div>
    </div>
  );
}
