import { describe, expect, it } from "vitest";
import { EFFECT_DEFAULTS, loadEffects, startupEffects } from "./effects";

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
  ])("%s gives motion %s, glow %s, radius %s, scale %s", (raw, motion, glow, radius, scale) => {
    const { attributes, properties } = startupEffects(raw);
    expect(attributes["data-motion"]).toBe(motion);
    expect(attributes["data-glow"]).toBe(glow);
    expect(attributes["data-glass"]).toBe("on");
    expect(properties).toEqual({ "--ui-radius": radius, "--ui-scale": scale });
  });

  it("lays stored members over the defaults without checking them", () => {
    expect(loadEffects('{"roundness":99,"extra":1}')).toEqual({
      ...EFFECT_DEFAULTS,
      roundness: 99,
      extra: 1,
    });
    expect(loadEffects("nope")).toEqual(EFFECT_DEFAULTS);
  });
});
