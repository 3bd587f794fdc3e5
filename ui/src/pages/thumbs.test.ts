import { describe, expect, it } from "vitest";
import { dropMove, pageAfterTool, thumbSize } from "./thumbs";

describe("thumbnail sizes", () => {
  it.each([
    [595, 842, 132, 186.8],
    [842, 595, 132, 93.28],
    [200, 800, 47.85, 191.4],
  ])("a page of %s × %s points is %s × %s pixels", (w, h, tw, th) => {
    const s = thumbSize({ width: w, height: h, version: 0 });
    expect(s.width).toBeCloseTo(tw, 2);
    expect(s.height).toBeCloseTo(th, 1);
  });
});

describe("dropping a dragged thumbnail", () => {
  it.each([
    [1, 4, true, 4],
    [4, 1, false, 1],
    [2, 2, true, null],
    [2, 2, false, null],
    [2, 1, true, null],
    [2, 3, false, null],
    [0, 4, true, 4],
    [4, 0, false, 0],
  ])("page %s onto %s (after: %s) moves it to %s", (dragged, index, after, to) => {
    const move = dropMove(dragged, { index, after });
    expect(move).toEqual(to === null ? null : { kind: "move", page: dragged, to });
  });
});

describe("the page in view after a page tool", () => {
  it.each([
    [{ kind: "move", page: 1, to: 3 } as const, 1, 5, 3],
    [{ kind: "insertBlank", at: 1, like: 0 } as const, 0, 5, 1],
    [{ kind: "delete", page: 4 } as const, 4, 5, 3],
    [{ kind: "delete", page: 0 } as const, 0, 5, 0],
    [{ kind: "rotate", page: 2, quarters: 1 } as const, 2, 5, 2],
  ])("%j from page %s of %s", (tool, current, count, expected) => {
    expect(pageAfterTool(tool, current, count)).toBe(expected);
  });
});
