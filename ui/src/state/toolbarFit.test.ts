import { describe, expect, it } from "vitest";
import { fittingItems } from "./toolbarFit";

describe("toolbar overflow", () => {
  // Seven items as wide as the editor toolbar's, 4 px apart: 7 × 60 + 6 × 4 = 444 px in all.
  const seven = [60, 60, 60, 60, 60, 60, 60];
  it.each([
    ["a roomy bar keeps every item and shows no overflow button", seven, 800, 7],
    ["a bar exactly as wide as the row keeps every item", seven, 444, 7],
    ["half a pixel short still keeps every item (sub-pixel widths)", seven, 443.5, 7],
    // One pixel short: the button (28) and the items beside it: 28 + 6 × 64 = 412 <= 443.
    ["one pixel short moves the last item into the menu", seven, 443, 6],
    ["the button's own width can cost more than one item", seven, 411, 5],
    ["a bar only as wide as the button keeps nothing beside it", seven, 28, 0],
    ["a bar narrower than the button keeps nothing", seven, 10, 0],
    ["an empty toolbar needs no menu", [], 0, 0],
  ])("%s", (_name, widths, available, expected) => {
    expect(fittingItems({ widths, gap: 4, available, overflowWidth: 28 })).toBe(expected);
  });

  it("keeps the leading items even when a later, narrower one would fit", () => {
    // 28 + 4 + 50 = 82; the wide second item does not fit, the narrow third would, but stays
    // behind it in the menu so the order is kept.
    expect(fittingItems({ widths: [50, 200, 20], gap: 4, available: 120, overflowWidth: 28 })).toBe(
      1,
    );
  });
});
