import type { Locale } from "./locale";

// Texts of Git in the editor: the bar of a hunk shown inline and the diff tabs.
const ru = {
  hunkTitle: "Изменение {n} из {count}",
  stage: "Добавить в индекс",
  revert: "Отменить изменение",
  previous: "Предыдущее изменение",
  next: "Следующее изменение",
  close: "Закрыть",
  head: "Последний коммит (HEAD)",
  index: "Индекс Git",
  workTree: "Рабочая копия",
  compare: "Сравнить в редакторе",
  diffTab: "{name} — изменения",
  diffTabStaged: "{name} — в индексе",
};

export const changesTexts: Record<Locale, typeof ru> = {
  ru,
  uk: {
    hunkTitle: "Зміна {n} з {count}",
    stage: "Додати до індексу",
    revert: "Скасувати зміну",
    previous: "Попередня зміна",
    next: "Наступна зміна",
    close: "Закрити",
    head: "Останній коміт (HEAD)",
    index: "Індекс Git",
    workTree: "Робоча копія",
    compare: "Порівняти в редакторі",
    diffTab: "{name} — зміни",
    diffTabStaged: "{name} — в індексі",
  },
  en: {
    hunkTitle: "Change {n} of {count}",
    stage: "Stage",
    revert: "Revert",
    previous: "Previous change",
    next: "Next change",
    close: "Close",
    head: "Last commit (HEAD)",
    index: "Git index",
    workTree: "Working tree",
    compare: "Compare in the editor",
    diffTab: "{name} — changes",
    diffTabStaged: "{name} — staged",
  },
};
