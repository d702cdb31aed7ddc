// Tools that change letter case or turn a phrase into a URL slug.

function capitalize(word: string): string {
  const first = String.fromCodePoint(word.codePointAt(0) ?? 0);
  return first.toLocaleUpperCase() + word.slice(first.length).toLocaleLowerCase();
}

export function titleCase(text: string): string {
  return text.replace(/\p{L}+/gu, capitalize);
}

export function sentenceCase(text: string): string {
  return text
    .toLocaleLowerCase()
    .replace(/(^|[.!?]\s+)(\p{L})/gu, (_match, lead: string, letter: string) => {
      return lead + letter.toLocaleUpperCase();
    });
}

export function slugify(text: string): string {
  return text
    .trim()
    .toLocaleLowerCase()
    .normalize("NFKD")
    .replace(/[\u0300-\u036f]/g, "")
    .replace(/[^\p{L}\p{N}]+/gu, "-")
    .replace(/^-/, "")
    .replace(/-$/, "");
}
