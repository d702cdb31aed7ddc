/** The web view's own confirmation box (a service so that tests can answer it). */
export interface Confirmer {
  confirm(message: string): boolean;
}

export const windowConfirmer: Confirmer = {
  confirm: (message) => window.confirm(message),
};
