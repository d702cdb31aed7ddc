/** The web view's own confirmation box (a service so that tests can answer it). */
export interface Confirmer {
  confirm(message: string): boolean;
}

export const windowConfirmer: Confirmer = {
  confirm: (message) => window.confirm(message),
};

/** The web view's own prompt box: the answer, or null when cancelled. */
export interface Prompter {
  prompt(message: string, initial: string): string | null;
}

export const windowPrompter: Prompter = {
  prompt: (message, initial) => window.prompt(message, initial),
};
