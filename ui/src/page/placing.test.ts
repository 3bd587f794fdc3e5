import { describe, expect, it } from "vitest";
import { movedRect, pictureWidth, placingRect, resizedRect, visibleCentre } from "./placing";

const A4 = { width: 595, height: 842, version: 0 };

describe("placing frames", () => {
  it("a signature of aspect 3 is 170 points wide, centred across the page", () => {
    const r = placingRect(A4, 3, 170, 421);
    expect(r.right - r.left).toBe(170);
    expect(r.top - r.bottom).toBeCloseTo(170 / 3);
    expect(r.left).toBe((595 - 170) / 2);
  });

  it("a 1200 px wide preview on a 595 pt page is half the page wide", () => {
    expect(pictureWidth(1200, 595)).toBe(297.5);
    expect(pictureWidth(200, 595)).toBe(150);
    expect(pictureWidth(1200, undefined)).toBe(300);
  });

  it("a tall picture is held at 70 % of the page's height", () => {
    const r = placingRect(A4, 0.25, pictureWidth(300, 595), 421);
    expect(r.top - r.bottom).toBeCloseTo(589.4);
    expect(r.right - r.left).toBeCloseTo(147.35);
  });

  it("the centre stays where the frame fits on the page", () => {
    const r = placingRect(A4, 1, 100, 10);
    expect(r.bottom).toBe(0);
    expect(r.top).toBe(100);
  });

  it("the centre of the visible part of a page", () => {
    const page = { top: -421, bottom: 421, width: 595, height: 842 } as DOMRect;
    const view = { top: 0, bottom: 800 } as DOMRect;
    // Only the lower half shows: its middle is a quarter up from the bottom.
    expect(visibleCentre(A4, page, view)).toBeCloseTo(210.5);
    expect(visibleCentre(A4, { top: 900, bottom: 1700, width: 595 } as DOMRect, view)).toBe(421);
    expect(visibleCentre(A4, null, view)).toBe(421);
  });

  it("moving stops with half the frame over an edge; resizing keeps the corner and the aspect", () => {
    const start = { left: 100, right: 200, top: 500, bottom: 450 };
    expect(movedRect(start, -1000, 0, A4)).toEqual({ left: -50, right: 50, top: 500, bottom: 450 });
    expect(movedRect(start, 0, -1000, A4)).toEqual({ left: 100, right: 200, top: 842 + 25, bottom: 842 - 25 });
    expect(resizedRect(start, -1000, 2)).toEqual({ left: 100, right: 112, top: 500, bottom: 494 });
    expect(resizedRect(start, 0, 2)).toEqual({ left: 100, right: 200, top: 500, bottom: 450 });
  });
});
