import type { KeyValueStore } from "../services/storage";
import { isRecord, type Effects, type RootEffects } from "./effects";
import { EFFECTS_KEY } from "./storage";

// The effects record as the settings dialog edits it: defaults, loading, showing and storing.
// Loaded with the dialog, not with the page.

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
