import { useLayoutEffect, useRef, type RefObject } from "react";
import { valueAfterKeys, type InputTarget } from "../state/typeAhead";
import { actions, useWorkbench } from "./store";

interface TypedKeysInput {
  /** Puts a new value into the input (through the state, as its own change handler does). */
  set(value: string): void;
  /** What Enter does in the input, reading the new value from the state; absent: nothing. */
  enter?(): void;
}

/**
 * Gives a view's input the keys typed while the view was being opened: when the input is drawn
 * (or is already there) and a command awaits it, it takes the focus and the kept keys, in order.
 */
export function useTypedKeys(
  target: InputTarget,
  input: RefObject<HTMLInputElement | HTMLTextAreaElement | null>,
  handlers: TypedKeysInput,
): void {
  const awaited = useWorkbench((s) => s.typeAhead?.target === target);
  const latest = useRef(handlers);
  latest.current = handlers;

  useLayoutEffect(() => {
    const element = input.current;
    if (!awaited || element === null) return;
    const keys = actions.typeAhead.takeKeys(target);
    if (keys === null) return;
    element.focus();
    // In a text area Enter starts a new line.
    const multiline = element instanceof HTMLTextAreaElement;
    const typed = multiline ? keys.map((key) => (key === "Enter" ? "\n" : key)) : keys;
    const { value, entered, rest } = valueAfterKeys(element.value, typed);
    if (value !== element.value) latest.current.set(value);
    element.setSelectionRange(value.length, value.length);
    if (!entered) return;
    latest.current.enter?.();
    actions.typeAhead.carryKeys(rest);
  }, [awaited, target, input]);
}
