// The visual effects record (motion, glow, glass, …) and how it reaches the document root at
// start; the settings dialog edits it through effectRecord.ts.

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

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}
