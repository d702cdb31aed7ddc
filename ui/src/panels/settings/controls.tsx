import type { ReactNode } from "react";

/** One setting: a bold name, a small help text under it, and its control at the right. */
export function Row({
  label,
  help,
  children,
}: {
  label: string;
  help: string;
  children: ReactNode;
}) {
  return (
    <div className="settings-row">
      <div className="settings-row-text">
        <div className="settings-row-label">{label}</div>
        <div className="settings-row-help">{help}</div>
      </div>
      <div className="settings-row-control">{children}</div>
    </div>
  );
}

/** An on/off switch: a button with the role switch; Space, Enter and a click flip it. */
export function Switch({
  label,
  on,
  onChange,
}: {
  label: string;
  on: boolean;
  onChange: (on: boolean) => void;
}) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on}
      aria-label={label}
      className={`settings-switch${on ? " on" : ""}`}
      onClick={() => onChange(!on)}
    >
      <span className="settings-switch-knob" />
    </button>
  );
}

export function SwitchRow(props: {
  label: string;
  help: string;
  on: boolean;
  onChange: (on: boolean) => void;
}) {
  return (
    <Row label={props.label} help={props.help}>
      <Switch label={props.label} on={props.on} onChange={props.onChange} />
    </Row>
  );
}

export function Choice<T extends string | number>({
  label,
  value,
  options,
  onChange,
}: {
  label: string;
  value: T;
  options: readonly (readonly [T, string])[];
  onChange: (value: T) => void;
}) {
  return (
    <select
      className="settings-select"
      aria-label={label}
      value={String(value)}
      onChange={(event) => {
        const found = options.find(([option]) => String(option) === event.target.value);
        if (found !== undefined) onChange(found[0]);
      }}
    >
      {options.map(([option, text]) => (
        <option key={String(option)} value={String(option)}>
          {text}
        </option>
      ))}
    </select>
  );
}

export function ChoiceRow<T extends string | number>(props: {
  label: string;
  help: string;
  value: T;
  options: readonly (readonly [T, string])[];
  onChange: (value: T) => void;
}) {
  return (
    <Row label={props.label} help={props.help}>
      <Choice
        label={props.label}
        value={props.value}
        options={props.options}
        onChange={props.onChange}
      />
    </Row>
  );
}

/** A slider with its value and unit beside it; a stored value out of range shows at the end. */
export function SliderRow(props: {
  label: string;
  help: string;
  value: number;
  min: number;
  max: number;
  step: number;
  unit: string;
  onChange: (value: number) => void;
}) {
  return (
    <Row label={props.label} help={props.help}>
      <div className="settings-slider">
        <input
          type="range"
          aria-label={props.label}
          min={props.min}
          max={props.max}
          step={props.step}
          value={Math.min(props.max, Math.max(props.min, props.value))}
          onChange={(event) => props.onChange(Number(event.target.value))}
        />
        <span className="settings-slider-value">
          {props.value}
          {props.unit}
        </span>
      </div>
    </Row>
  );
}

export function Heading({ children }: { children: ReactNode }) {
  return <h3 className="settings-heading">{children}</h3>;
}

export function Note({ children }: { children: ReactNode }) {
  return <p className="settings-note">{children}</p>;
}
