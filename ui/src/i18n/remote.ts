import type { Locale } from "./locale";

// Texts of folders on other machines (over SSH).
const ru = {
  open: "Открыть удалённую папку…",
  prompt: "Удалённая папка в виде ssh://пользователь@хост:порт/путь",
  hosts: "Хосты из настроек SSH:",
  connecting: "Подключение к",
  reconnecting: "Связь с удалённой машиной потеряна. Переподключение…",
  statusTitle: "Папка на удалённой машине",
  configFile: "Файл настроек SSH",
  configFileHelp:
    "Пусто — настройки самого ssh (~/.ssh/config). Ключи, агент и known_hosts берутся оттуда же.",
  heading: "Удалённые папки",
  closed: "Удалённая папка закрыта",
  question: "ssh спрашивает",
};

const uk: typeof ru = {
  open: "Відкрити віддалену теку…",
  prompt: "Віддалена тека у вигляді ssh://користувач@хост:порт/шлях",
  hosts: "Хости з налаштувань SSH:",
  connecting: "Підключення до",
  reconnecting: "Зв’язок із віддаленою машиною втрачено. Перепідключення…",
  statusTitle: "Тека на віддаленій машині",
  configFile: "Файл налаштувань SSH",
  configFileHelp:
    "Порожньо — налаштування самого ssh (~/.ssh/config). Ключі, агент і known_hosts беруться звідти ж.",
  heading: "Віддалені теки",
  closed: "Віддалену теку закрито",
  question: "ssh питає",
};

const en: typeof ru = {
  open: "Open Remote Folder…",
  prompt: "A remote folder as ssh://user@host:port/path",
  hosts: "Hosts in your SSH configuration:",
  connecting: "Connecting to",
  reconnecting: "The connection to the remote machine was lost. Reconnecting…",
  statusTitle: "A folder on a remote machine",
  configFile: "SSH configuration file",
  configFileHelp:
    "Empty: ssh's own configuration (~/.ssh/config). Keys, agent and known_hosts come from there too.",
  heading: "Remote folders",
  closed: "The remote folder was closed",
  question: "ssh asks",
};

export const remoteTexts: Record<Locale, typeof ru> = { ru, uk, en };
