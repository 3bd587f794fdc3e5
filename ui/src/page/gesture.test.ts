import { describe, expect, it } from "vitest";
import type { ToolId } from "../lib/constants";
import { BOX_HINT, gestureAction, MARK_HINT } from "./gesture";

// A page 800 points high at scale 2: 100 px right and 200 px down is the point (50, 700).
const SCALE = 2;
const HEIGHT = 800;
const click = { x0: 100, y0: 200, x1: 103, y1: 197 };
const drag = { x0: 100, y0: 200, x1: 300, y1: 260 };
const dragged = { left: 50, bottom: 670, right: 150, top: 700 };

describe("a gesture on a page", () => {
  it.each<[ToolId, typeof click, unknown]>([
    ["edit", click, { kind: "pick", area: { kind: "point", x: 50, y: 700 }, anchor: { x: 100, y: 200 } }],
    ["edit", drag, { kind: "pick", area: { kind: "rect", rect: dragged }, anchor: { x: 300, y: 260 } }],
    ["text", click, { kind: "add", x: 50, y: 700 }],
    ["text", drag, { kind: "add", x: 50, y: 700 }],
    ["highlight", click, { kind: "hint", anchor: { x: 100, y: 200 }, text: MARK_HINT }],
    ["whiteout", click, { kind: "hint", anchor: { x: 100, y: 200 }, text: MARK_HINT }],
    ["box", click, { kind: "hint", anchor: { x: 100, y: 200 }, text: BOX_HINT }],
    ["highlight", drag, { kind: "mark", rect: dragged, anchor: { x: 300, y: 260 } }],
    ["whiteout", drag, { kind: "mark", rect: dragged, anchor: { x: 300, y: 260 } }],
    ["box", drag, { kind: "mark", rect: dragged, anchor: { x: 300, y: 260 } }],
  ])("%s, %o", (tool, gesture, action) => {
    expect(gestureAction(tool, gesture, SCALE, HEIGHT)).toEqual(action);
  });

  it("4 px in one direction makes a drag", () => {
    expect(gestureAction("box", { x0: 10, y0: 10, x1: 14, y1: 10 }, 1, 100).kind).toBe("mark");
    expect(gestureAction("box", { x0: 10, y0: 10, x1: 10, y1: 6 }, 1, 100).kind).toBe("mark");
  });
});
