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
