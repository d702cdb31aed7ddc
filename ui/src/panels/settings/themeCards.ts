import type { ThemeId } from "../../state/preferences";

/** The theme cards of the appearance page, in theme order. */
export const THEME_CARDS: readonly {
  id: ThemeId;
  title: string;
  caption: string;
  sample: string;
}[] = [
  { id: "aurora", title: "Midnight Aurora", caption: "Сдержанный синий", sample: "#477efa" },
  { id: "violet", title: "Nebula Violet", caption: "Фиолетовые акценты", sample: "#9f79e9" },
  { id: "emerald", title: "Emerald Night", caption: "Изумрудная подсветка", sample: "#44c5a3" },
  { id: "graphite", title: "Graphite", caption: "Нейтральный графит", sample: "#91a0b4" },
  { id: "sunset", title: "Solar Sunset", caption: "Тёплый янтарь", sample: "#ffad70" },
  { id: "ocean", title: "Deep Ocean", caption: "Глубокий бирюзовый", sample: "#58d7ff" },
  { id: "rose", title: "Cyber Rose", caption: "Неоновый розовый", sample: "#ff8bd1" },
  { id: "frost", title: "Arctic Frost", caption: "Светлая холодная", sample: "#548ce9" },
];
