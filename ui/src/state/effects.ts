import type { KeyValueStore } from "../services/storage";
import { EFFECTS_KEY } from "./storage";

export type Motion = "off" | "soft" | "normal" | "expressive";

export interface Effects {
  motion: Motion;
  glow: boolean;
  glass: boolean;
  ambient: boolean;
  hoverLift: boolean;
  roundness: number;
  scale: number;
}

export const EFFECT_DEFAULTS: Effects = {
  motion: "normal",
  glow: true,
  glass: true,
  ambient: true,
  hoverLift: true,
  roundness: 12,
  scale: 100,
};

/** The stored record laid over the defaults; members are taken as stored, without checks. */
export function loadEffects(raw: string | null): Effects {
  try {
    const stored: unknown = JSON.parse(raw ?? "{}");
    return { ...EFFECT_DEFAULTS, ...(isRecord(stored) ? stored : {}) } as Effects;
  } catch {
    return { ...EFFECT_DEFAULTS };
  }
}

/** Attributes and custom properties of the document root for the stored record at start-up. */
export interface RootEffects {
  attributes: Record<string, string>;
  properties: Record<string, string>;
}

/** The root attributes and custom properties of an effects record. */
export function rootEffects(effects: Effects): RootEffects {
  const onOff = (value: boolean) => (value ? "on" : "off");
  return {
    attributes: {
      "data-motion": effects.motion,
      "data-glow": onOff(effects.glow),
      "data-glass": onOff(effects.glass),
      "data-ambient": onOff(effects.ambient),
      "data-hover-lift": onOff(effects.hoverLift),
    },
    properties: {
      "--ui-radius": `${String(effects.roundness)}px`,
      "--ui-scale": String(effects.scale / 100),
    },
  };
}

/** The part of the document root the effects are written to. */
export interface EffectsRoot {
  setAttribute(name: string, value: string): void;
  style: { setProperty(name: string, value: string): void };
}

export function setRootEffects(root: EffectsRoot, effects: RootEffects): void {
  for (const [name, value] of Object.entries(effects.attributes)) root.setAttribute(name, value);
  for (const [name, value] of Object.entries(effects.properties)) {
    root.style.setProperty(name, value);
  }
}

/** Shows the record on the document root and stores it. */
export function applyEffects(effects: Effects, root: EffectsRoot, kv: KeyValueStore): void {
  setRootEffects(root, rootEffects(effects));
  kv.set(EFFECTS_KEY, JSON.stringify(effects));
}

export function startupEffects(raw: string | null): RootEffects {
  let stored: Record<string, unknown>;
  try {
    const parsed: unknown = JSON.parse(raw ?? "{}");
    stored = isRecord(parsed) ? parsed : {};
  } catch {
    return { attributes: { "data-motion": "normal" }, properties: {} };
  }
  const onOff = (value: unknown) => (value === false ? "off" : "on");
  const motion =
    typeof stored.motion === "string" && stored.motion !== "" ? stored.motion : "normal";
  return {
    attributes: {
      "data-motion": motion,
      "data-glow": onOff(stored.glow),
      "data-glass": onOff(stored.glass),
      "data-ambient": onOff(stored.ambient),
      "data-hover-lift": onOff(stored.hoverLift),
    },
    properties: {
      "--ui-radius": `${String(stored.roundness || 12)}px`,
      "--ui-scale": String(Number(stored.scale || 100) / 100),
    },
  };
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}
