import { describe, expect, it } from "vitest";
import { memoryStore } from "../services/storage";
import {
  applyEffects,
  EFFECT_DEFAULTS,
  loadEffects,
  setRootEffects,
  type EffectsRoot,
} from "./effectRecord";
import { startupEffects } from "./effects";

function fakeRoot(): EffectsRoot & { values: Record<string, string> } {
  const values: Record<string, string> = {};
  return {
    values,
    setAttribute: (name, value) => void (values[name] = value),
    style: { setProperty: (name, value) => void (values[name] = value) },
  };
}

describe("effects at start-up", () => {
  it("sets only the normal motion when the stored text is not JSON", () => {
    expect(startupEffects("{broken")).toEqual({
      attributes: { "data-motion": "normal" },
      properties: {},
    });
  });

  it.each([
    [null, "normal", "on", "12px", "1"],
    [
      '{"motion":"","glow":false,"glass":0,"roundness":0,"scale":105}',
      "normal",
      "off",
      "12px",
      "1.05",
    ],
    ['{"motion":"off","glow":"false","roundness":20,"scale":90}', "off", "on", "20px", "0.9"],
    ["[1,2]", "normal", "on", "12px", "1"],
  ])("%s gives motion %s, glow %s, radius %s, scale %s", (raw, motion, glow, radius, scale) => {
    const { attributes, properties } = startupEffects(raw);
    expect(attributes["data-motion"]).toBe(motion);
    expect(attributes["data-glow"]).toBe(glow);
    expect(attributes["data-glass"]).toBe("on");
    expect(properties).toEqual({ "--ui-radius": radius, "--ui-scale": scale });
  });

  it("writes every attribute and property on the root", () => {
    const root = fakeRoot();
    setRootEffects(root, startupEffects('{"motion":"soft","hoverLift":false,"ambient":false}'));
    expect(root.values).toEqual({
      "data-motion": "soft",
      "data-glow": "on",
      "data-glass": "on",
      "data-ambient": "off",
      "data-hover-lift": "off",
      "--ui-radius": "12px",
      "--ui-scale": "1",
    });
  });
});

describe("loadEffects", () => {
  it.each<[string, string | null, object]>([
    ["absent", null, EFFECT_DEFAULTS],
    ["broken", "nope", EFFECT_DEFAULTS],
    ["not an object", '"x"', EFFECT_DEFAULTS],
    ["partial", '{"motion":"off","scale":115}', { ...EFFECT_DEFAULTS, motion: "off", scale: 115 }],
    [
      "unchecked values",
      '{"roundness":99,"extra":1}',
      { ...EFFECT_DEFAULTS, roundness: 99, extra: 1 },
    ],
  ])("%s", (_name, raw, expected) => {
    expect(loadEffects(raw)).toEqual(expected);
  });
});

describe("applyEffects", () => {
  it("shows the record on the root and stores it", () => {
    const root = fakeRoot();
    const kv = memoryStore();
    const effects = { ...EFFECT_DEFAULTS, motion: "expressive" as const, glass: false, scale: 105 };
    applyEffects(effects, root, kv);
    expect(root.values).toEqual({
      "data-motion": "expressive",
      "data-glow": "on",
      "data-glass": "off",
      "data-ambient": "on",
      "data-hover-lift": "on",
      "--ui-radius": "12px",
      "--ui-scale": "1.05",
    });
    expect(kv.writes).toEqual([["veltrane.effects.v1", JSON.stringify(effects)]]);
    expect(loadEffects(kv.get("veltrane.effects.v1"))).toEqual(effects);
  });
});
