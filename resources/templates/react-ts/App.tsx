import { useState } from "react";

export function App() {
  const [items, setItems] = useState<string[]>([]);
  const [draft, setDraft] = useState("");

  const add = () => {
    const text = draft.trim();
    if (text === "") return;
    setItems((current) => [...current, text]);
    setDraft("");
  };

  return (
    <main>
      <h1>To do</h1>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          add();
        }}
      >
        <input value={draft} onChange={(event) => setDraft(event.target.value)} />
        <button type="submit">Add</button>
      </form>
      <ul>
        {items.map((item, index) => (
          <li key={index}>{item}</li>
        ))}
      </ul>
    </main>
  );
}
