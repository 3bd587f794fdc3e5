import { describe, expect, it } from "vitest";
import { boxAt, boxesIn, stackOf, widen } from "./stack";

describe("stack of boxes", () => {
  const stack = stackOf([100, 50, 200], 10, 28, 80);

  it("places each box below the one before with the gap, and pads the whole", () => {
    expect([...stack.tops]).toEqual([28, 138, 198]);
    expect(stack.total).toBe(28 + 100 + 10 + 50 + 10 + 200 + 80);
  });

  it.each([
    [0, 0],
    [28, 0],
    [137.9, 0],
    [138, 1],
    [500, 2],
  ])("the box at %d is %d", (y, box) => expect(boxAt(stack, y)).toBe(box));

  it.each([
    [0, 10, [0, 0]],
    [130, 140, [1, 1]], // the gap after box 0 belongs to no box: the band starts at the next
    [150, 400, [1, 2]],
    [0, 10_000, [0, 2]],
  ] as const)("the band %d to %d holds boxes %j", (top, bottom, range) =>
    expect(boxesIn(stack, top, bottom)).toEqual(range),
  );

  it("an empty stack holds nothing; widening stays inside the stack", () => {
    expect(boxesIn(stackOf([], 10, 0, 0), 0, 100)).toBeNull();
    expect(widen([1, 1], 3, 3)).toEqual([0, 2]);
  });

  it("lays out five thousand pages at once", () => {
    const big = stackOf(new Array(5000).fill(1000), 26, 28, 80);
    expect(boxAt(big, big.tops[4321] + 5)).toBe(4321);
  });
});
