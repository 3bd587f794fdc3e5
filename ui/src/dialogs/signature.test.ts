import { describe, expect, it } from "vitest";
import { inkBox, strokeWidth } from "./signature";

function canvasWith(width: number, height: number, ink: [number, number, number][]) {
  const data = new Uint8ClampedArray(width * height * 4);
  for (const [x, y, a] of ink) data[(y * width + x) * 4 + 3] = a;
  return data;
}

describe("stroke width", () => {
  it.each([
    [0, 3.2],
    [10, 2.6],
    [30, 1.6],
  ])("a segment of %s units is %s wide", (d, w) => expect(strokeWidth(d)).toBeCloseTo(w, 9));
});

describe("the ink box", () => {
  it("is null without ink above the threshold", () => {
    expect(inkBox(canvasWith(50, 40, [[10, 10, 16]]), 50, 40)).toBeNull();
  });
  it("widens by 12 pixels inside the canvas", () => {
    expect(inkBox(canvasWith(100, 80, [[30, 20, 17], [60, 40, 255]]), 100, 80)).toEqual({ x: 18, y: 8, w: 55, h: 45 });
  });
  it("stops at the canvas edge", () => {
    expect(inkBox(canvasWith(100, 80, [[0, 0, 200], [99, 79, 200]]), 100, 80)).toEqual({ x: 0, y: 0, w: 100, h: 80 });
  });
});
