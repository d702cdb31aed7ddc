/**
 * The part of the workbench store an area's actions work on: they read and change only the fields
 * named in `S`. The one store of the page satisfies every slice of its state.
 */
export interface Slice<S> {
  getState(): S;
  setState(change: Partial<S> | ((state: S) => Partial<S>)): void;
}
