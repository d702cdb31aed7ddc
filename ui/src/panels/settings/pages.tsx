import type { ReactNode } from "react";
import { Check, Info, RotateCcw, Sparkles, SquareTerminal } from "lucide-react";
import { actions, useText, useWorkbench } from "../../app/store";
import { platformTexts } from "../../i18n/platform";
import type { Locale } from "../../i18n/locale";
import type { Effects, Motion } from "../../state/effects";
import { PLUGIN_CATALOGUE } from "../../state/pluginCatalogue";
import type { AiMode, ScreenReaderMode } from "../../state/storage";
import { ChoiceRow, Heading, Note, SliderRow, SwitchRow } from "./controls";
import { THEME_CARDS } from "./themeCards";

const settings = actions.settings;

function ThemePicture({ sample, light }: { sample: string; light: boolean }) {
  const background = light ? "#e8f0fa" : "#14243b";
  const panel = light ? "#cddcf0" : "#243752";
  return (
    <div className="theme-picture" style={{ background }} aria-hidden>
      <div className="theme-picture-top" style={{ background: panel }}>
        <i style={{ background: sample }} />
        <i style={{ background: sample, opacity: 0.7 }} />
        <i style={{ background: sample, opacity: 0.45 }} />
      </div>
      <div className="theme-picture-body">
        <div className="theme-picture-rail" style={{ background: panel }} />
        <div className="theme-picture-code">
          <b style={{ background: sample, width: "62%" }} />
          <b style={{ background: panel, width: "80%" }} />
          <b style={{ background: sample, width: "45%", opacity: 0.7 }} />
          <b style={{ background: panel, width: "70%" }} />
        </div>
      </div>
    </div>
  );
}

export function AppearancePage() {
  const text = useText();
  const theme = useWorkbench((s) => s.theme);
  const compactMode = useWorkbench((s) => s.compactMode);
  const locale = useWorkbench((s) => s.locale);
  return (
    <>
      <Heading>Цветовая тема</Heading>
      <Note>Выбранная тема применяется сразу ко всем панелям студии.</Note>
      <div className="theme-grid">
        {THEME_CARDS.map((card) => (
          <button
            key={card.id}
            type="button"
            className={`theme-card${card.id === theme ? " current" : ""}`}
            aria-pressed={card.id === theme}
            data-theme-id={card.id}
            onClick={() => settings.changePreferences({ theme: card.id })}
          >
            <ThemePicture sample={card.sample} light={card.id === "frost"} />
            <span className="theme-card-title">
              {card.title}
              {card.id === theme && <Check size={14} aria-hidden />}
            </span>
            <span className="theme-card-caption">{card.caption}</span>
          </button>
        ))}
      </div>
      <Heading>Интерфейс</Heading>
      <SwitchRow
        label="Компактный интерфейс"
        help="Меньше высота панелей и строк списка файлов."
        on={compactMode}
        onChange={(on) => settings.changePreferences({ compactMode: on })}
      />
      <ChoiceRow<Locale>
        label={text("settings.languageLabel")}
        help={text("settings.languageHelp")}
        value={locale}
        options={[
          ["ru", "Русский"],
          ["uk", "Українська"],
          ["en", "English"],
        ]}
        onChange={(value) => settings.changePreferences({ locale: value })}
      />
    </>
  );
}

export function EffectsPage({
  effects,
  change,
  reset,
}: {
  effects: Effects;
  change: (change: Partial<Effects>) => void;
  reset: () => void;
}) {
  return (
    <>
      <div className="effects-hero">
        <span className="effects-hero-icon">
          <Sparkles size={18} aria-hidden />
        </span>
        <div className="effects-hero-text">
          <strong>Motion Studio</strong>
          <span>
            Настрой анимации и эффекты в реальном времени. Все параметры сохраняются локально.
          </span>
        </div>
        <div className="effects-demo" aria-hidden>
          <i />
          <i />
          <i />
        </div>
      </div>
      <Heading>Анимации</Heading>
      <ChoiceRow<Motion>
        label="Скорость и стиль"
        help="Выключено, мягко, стандартно или выразительно."
        value={effects.motion}
        options={[
          ["off", "Без анимаций"],
          ["soft", "Мягкие"],
          ["normal", "Стандартные"],
          ["expressive", "Выразительные"],
        ]}
        onChange={(motion) => change({ motion })}
      />
      <SwitchRow
        label="Подъём элементов"
        help="Карточки и кнопки слегка поднимаются при наведении."
        on={effects.hoverLift}
        onChange={(hoverLift) => change({ hoverLift })}
      />
      <Heading>Визуальные эффекты</Heading>
      <SwitchRow
        label="Акцентное свечение"
        help="Свечение вокруг активных элементов."
        on={effects.glow}
        onChange={(glow) => change({ glow })}
      />
      <SwitchRow
        label="Стеклянные панели"
        help="Полупрозрачный эффект в окне настроек."
        on={effects.glass}
        onChange={(glass) => change({ glass })}
      />
      <SwitchRow
        label="Атмосферный фон"
        help="Мягкое цветное свечение на стартовом экране."
        on={effects.ambient}
        onChange={(ambient) => change({ ambient })}
      />
      <Heading>Геометрия интерфейса</Heading>
      <SliderRow
        label="Скругление карточек"
        help="Радиус углов элементов, 4–24 px."
        value={effects.roundness}
        min={4}
        max={24}
        step={1}
        unit="px"
        onChange={(roundness) => change({ roundness })}
      />
      <SliderRow
        label="Масштаб текста настроек"
        help="Размер текста в панели настроек, 90–115%."
        value={effects.scale}
        min={90}
        max={115}
        step={5}
        unit="%"
        onChange={(scale) => change({ scale })}
      />
      <button type="button" className="settings-button" onClick={reset}>
        <RotateCcw size={14} aria-hidden />
        {" Сбросить эффекты"}
      </button>
      <Note>
        <Info size={13} aria-hidden />
        {" При системной настройке «Уменьшить движение» анимации автоматически отключаются."}
      </Note>
    </>
  );
}

export function EditorPage() {
  const s = useWorkbench((state) => state);
  const text = useText();
  return (
    <>
      <Heading>Шрифт</Heading>
      <ChoiceRow<string>
        label="Семейство шрифта"
        help="Используется только в редакторе кода."
        value={s.editorFont}
        options={[
          ["Cascadia Code", "Cascadia Code"],
          ["Consolas", "Consolas"],
          ["JetBrains Mono", "JetBrains Mono"],
        ]}
        onChange={(editorFont) => settings.changePreferences({ editorFont })}
      />
      <SliderRow
        label="Размер шрифта"
        help="11–32 px. В редакторе: Ctrl + колёсико мыши для масштабирования."
        value={s.fontSize}
        min={11}
        max={32}
        step={1}
        unit="px"
        onChange={(fontSize) => settings.changePreferences({ fontSize })}
      />
      <ChoiceRow<2 | 4>
        label="Размер отступа"
        help="Количество пробелов при нажатии Tab."
        value={s.tabSize}
        options={[
          [2, "2 пробела"],
          [4, "4 пробела"],
        ]}
        onChange={(tabSize) => settings.changePreferences({ tabSize })}
      />
      <Heading>Отображение</Heading>
      <SwitchRow
        label="Миникарта"
        help="Обзор всего файла на правой стороне редактора."
        on={s.minimap}
        onChange={(minimap) => settings.changePreferences({ minimap })}
      />
      <SwitchRow
        label="Перенос длинных строк"
        help="Переносить строки по ширине окна вместо горизонтальной прокрутки."
        on={s.wordWrap}
        onChange={(wordWrap) => settings.changePreferences({ wordWrap })}
      />
      <SwitchRow
        label="Номера строк"
        help="Показывать номера строк слева от кода."
        on={s.showLineNumbers}
        onChange={(showLineNumbers) => settings.changePreferences({ showLineNumbers })}
      />
      <SwitchRow
        label="Плавный курсор"
        help="Включить плавную анимацию перемещения текстового курсора."
        on={s.smoothCaret}
        onChange={(smoothCaret) => settings.changePreferences({ smoothCaret })}
      />
      <SwitchRow
        label="Показывать пробелы"
        help="Подсвечивать пробелы и табуляцию специальными символами."
        on={s.renderWhitespace}
        onChange={(renderWhitespace) => settings.changePreferences({ renderWhitespace })}
      />
      <SwitchRow
        label={text("changes.marksSetting")}
        help={text("changes.marksSettingHelp")}
        on={s.gitChangeMarks}
        onChange={actions.gitWork.setChangeMarks}
      />
      <Heading>Специальные возможности</Heading>
      <ChoiceRow<ScreenReaderMode>
        label="Программа чтения с экрана"
        help={
          "Авто: поддержка включается, пока в системе работает программа чтения с экрана " +
          (s.screenReaderRunning ? "(сейчас работает). " : "(сейчас не найдена). ") +
          "Без поддержки редактор отвечает на ввод быстрее."
        }
        value={s.screenReader}
        options={[
          ["auto", "Авто"],
          ["on", "Включена"],
          ["off", "Выключена"],
        ]}
        onChange={settings.setScreenReader}
      />
    </>
  );
}

export function WorkspacePage() {
  const text = useText();
  const sshConfigFile = useWorkbench((s) => s.sshConfigFile);
  const sidebar = useWorkbench((s) => s.sidebar);
  const terminalOpen = useWorkbench((s) => s.terminalOpen);
  const recent = useWorkbench((s) => s.recentFolders.length);
  return (
    <>
      <Heading>Панели</Heading>
      <SwitchRow
        label="Проводник"
        help="Показывать боковую панель файлов."
        on={sidebar}
        onChange={settings.setSidebar}
      />
      <SwitchRow
        label="Панель терминала"
        help="Терминал может работать без открытого проекта."
        on={terminalOpen}
        onChange={settings.setTerminalOpen}
      />
      <Note>
        <Info size={13} aria-hidden />
        {
          " При открытии проекта все вложенные папки в проводнике изначально свёрнуты. Нажми на папку, чтобы раскрыть её."
        }
      </Note>
      <Heading>История проектов</Heading>
      <div className="settings-card">
        <p>
          Недавних проектов: <strong>{recent}</strong>. Очистка списка не удаляет сами файлы.
        </p>
        <button
          type="button"
          className="settings-button"
          disabled={recent === 0}
          onClick={settings.clearRecent}
        >
          Очистить историю проектов
        </button>
      </div>
      <Heading>{text("remote.heading")}</Heading>
      <label className="settings-row ssh-config-row">
        <span className="settings-row-text">
          <span className="settings-row-label">{text("remote.configFile")}</span>
          <span className="settings-row-help">{text("remote.configFileHelp")}</span>
        </span>
        <input
          className="ssh-config-input"
          value={sshConfigFile}
          placeholder="~/.ssh/config"
          spellCheck={false}
          onChange={(event) => actions.explorer.setSshConfigFile(event.target.value)}
        />
      </label>
    </>
  );
}

export function TerminalPage() {
  const terminalOpen = useWorkbench((s) => s.terminalOpen);
  const terminalShell = useWorkbench((s) => s.terminalShell);
  const text = useText();
  return (
    <>
      <div className="settings-card settings-card-icon">
        <SquareTerminal size={22} aria-hidden />
        <div>
          <h3 className="settings-card-heading">{platformTexts.terminalCardHeading}</h3>
          <p>
            Команды выполняются локально по одной. Терминал работает даже без открытого проекта.
            Интерактивные программы и PTY пока не поддерживаются.
          </p>
        </div>
      </div>
      <SwitchRow
        label="Показать терминал"
        help="Открыть нижнюю панель команд."
        on={terminalOpen}
        onChange={settings.setTerminalOpen}
      />
      <SwitchRow
        label={text("terminal.shellByDefault")}
        help={text("terminal.shellByDefaultHelp")}
        on={terminalShell}
        onChange={actions.terminal.setTerminalShell}
      />
      <Note>
        Совет: <kbd>Ctrl</kbd> + <kbd>`</kbd> открывает терминал. Запускай только знакомые команды.
      </Note>
    </>
  );
}

export function PluginsPage() {
  const enabled = useWorkbench((s) => s.enabledPlugins);
  return (
    <>
      <Heading>Встроенные инструменты</Heading>
      <Note>
        Эти инструменты уже входят в Veltrane Studio. Внешние расширения пока не устанавливаются.
      </Note>
      {PLUGIN_CATALOGUE.map((entry) => (
        <SwitchRow
          key={entry.id}
          label={entry.title}
          help={entry.summary}
          on={enabled.includes(entry.id)}
          onChange={(on) => actions.plugins.setPluginEnabled(entry.id, on)}
        />
      ))}
    </>
  );
}

export function AssistantPage() {
  const aiMode = useWorkbench((s) => s.aiMode);
  const aiIncludeCode = useWorkbench((s) => s.aiIncludeCode);
  const aiModel = useWorkbench((s) => s.aiModel);
  return (
    <>
      <Heading>Помощник программиста</Heading>
      <ChoiceRow<AiMode>
        label="Режим VeltraneAI"
        help="Встроенный анализатор работает без сети; Ollama требует установленную модель."
        value={aiMode}
        options={[
          ["offline", "Встроенный анализатор"],
          ["ollama", "Ollama"],
          ["gemini", "Google Gemini API"],
        ]}
        onChange={settings.setAiMode}
      />
      <SwitchRow
        label="Передавать открытый файл"
        help="Включает код файла в запрос только при нажатии «Спросить». Не отправляет его автоматически."
        on={aiIncludeCode}
        onChange={settings.setAiIncludeCode}
      />
      {aiMode === "ollama" && (
        <div className="settings-row">
          <div className="settings-row-text">
            <div className="settings-row-label">Имя модели Ollama</div>
            <div className="settings-row-help">Например, qwen2.5-coder:1.5b</div>
          </div>
          <input
            className="settings-text"
            aria-label="Имя модели Ollama"
            value={aiModel}
            onChange={(event) => settings.setAiModel(event.target.value)}
          />
        </div>
      )}
      <Note>
        <Info size={13} aria-hidden />
        {
          " Встроенный режим — алгоритмический помощник, а не нейросеть. Без дополнительной модели он не может вести полноценный ИИ-чат."
        }
      </Note>
    </>
  );
}

export function AboutPage({ icon }: { icon: ReactNode }) {
  return (
    <>
      <div className="about-banner">
        <span className="about-symbol">{icon}</span>
        <div>
          <h3 className="about-title">Veltrane Studio</h3>
          <span>Версия 1.0.0 · Release · Monaco / Git / VeltraneAI</span>
        </div>
      </div>
      <div className="settings-card">
        <h3 className="settings-card-heading">Платформа</h3>
        <p>GTK 3 и WebKitGTK · C++20 · React 19 · Monaco Editor · Git · libcurl</p>
        <h3 className="settings-card-heading">Горячие клавиши</h3>
        <p>
          {" Ctrl+P — файлы · Ctrl+Shift+P — команды · Ctrl+S — сохранить · Ctrl+, — настройки."}
        </p>
      </div>
      <Note>Локальная разработка, с выборочной облачной синхронизацией только настроек.</Note>
    </>
  );
}
