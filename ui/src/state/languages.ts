// The editor language of a document by its file name; only the editor bundle carries this table.

const LANGUAGE_TABLE: [string, string[]][] = [
  ["typescript", ["ts", "tsx", "mts", "cts"]],
  ["javascript", ["js", "jsx", "mjs", "cjs"]],
  ["html", ["vue", "svelte", "html", "htm"]],
  ["python", ["py", "pyw"]],
  ["rust", ["rs"]],
  ["cpp", ["cpp", "cc", "cxx", "c", "h", "hpp", "hxx"]],
  ["java", ["java"]],
  ["kotlin", ["kt", "kts"]],
  ["csharp", ["cs"]],
  ["fsharp", ["fs"]],
  ["css", ["css"]],
  ["scss", ["scss"]],
  ["less", ["less"]],
  ["json", ["json", "jsonc"]],
  ["markdown", ["md", "mdx"]],
  ["go", ["go"]],
  ["php", ["php"]],
  ["sql", ["sql"]],
  ["yaml", ["yml", "yaml"]],
  ["xml", ["xml", "svg"]],
  ["shell", ["sh", "bash", "zsh"]],
  ["powershell", ["ps1"]],
  ["bat", ["bat", "cmd"]],
  ["ruby", ["rb"]],
  ["swift", ["swift"]],
  ["dart", ["dart"]],
  ["lua", ["lua"]],
  ["r", ["r"]],
  ["ini", ["toml", "ini"]],
  ["dockerfile", ["dockerfile"]],
  ["plaintext", ["txt"]],
];
let languageByExtension: Map<string, string> | null = null;

/** The editor language of a document, derived from its name. */
export function languageOf(name: string): string {
  languageByExtension ??= new Map(
    LANGUAGE_TABLE.flatMap(([language, extensions]) =>
      extensions.map((extension) => [extension, language] as const),
    ),
  );
  const extension = name.slice(name.lastIndexOf(".") + 1).toLowerCase();
  return languageByExtension.get(extension) ?? "plaintext";
}
