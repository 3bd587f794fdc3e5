import { describe, expect, it } from "vitest";
import {
  dragRect,
  edgeShift,
  editGeometry,
  hintLeft,
  isClick,
  lineCount,
  renderWidth,
  replacementLines,
  sizeLabel,
  toPagePoint,
  toScreenPoint,
} from "./geometry";
import { commonestBorderColour } from "./sampleBackground";
import { fieldFontFamily, fontLabel, setInLabel } from "./EditBox";

describe("page coordinates", () => {
  it("screen and page points convert both ways", () => {
    const p = toPagePoint(150, 200, 1.5, 792);
    expect(p).toEqual({ x: 100, y: 792 - 200 / 1.5 });
    const back = toScreenPoint(p.x, p.y, 1.5, 792);
    expect(back.x).toBeCloseTo(150, 9);
    expect(back.y).toBeCloseTo(200, 9);
  });

  it("a drag's rectangle is normalised", () => {
    expect(dragRect({ x0: 300, y0: 400, x1: 100, y1: 100 }, 2, 800)).toEqual({
      left: 50,
      bottom: 600,
      right: 150,
      top: 750,
    });
  });

  it.each([
    [3, 3, true],
    [-3, 3, true],
    [4, 0, false],
    [0, -4, false],
  ])("moved %s, %s: click %s", (dx, dy, click) => {
    expect(isClick({ x0: 10, y0: 10, x1: 10 + dx, y1: 10 + dy })).toBe(click);
  });

  it.each([
    [400, 500, 220],
    [2, 500, 8],
    [100, 500, 100],
  ])("hint at %s on a page %s wide starts at %s", (x, width, left) => expect(hintLeft(x, width)).toBe(left));

  it.each([
    [1000, 2, 2000],
    [1000, 4, 3200],
    [800.4, 1, 800],
    [800.5, undefined, 801],
    [500, 0, 500],
  ])("%s px at ratio %s renders %s wide", (w, ratio, px) => expect(renderWidth(w, ratio)).toBe(px));
});

describe("edit box geometry", () => {
  const line = (baseline: number, size = 10) => ({ baseline, size });
  it("a one-line 10 pt block at scale 1.5", () => {
    const g = editGeometry({ rect: { left: 100, bottom: 690, right: 200, top: 702 }, lines: [line(692)] }, 792, 1.5);
    expect(g.size).toBe(15);
    expect(g.pitch).toBe(18.75);
    expect(g.pad).toBe(3);
    expect(g.left0).toBe(147);
    expect(g.top).toBeCloseTo(90 * 1.5 - 3);
    expect(g.width0).toBe(156);
  });
  it("a three-line block takes its pitch from the baselines", () => {
    const g = editGeometry(
      { rect: { left: 0, bottom: 668, right: 100, top: 712 }, lines: [line(700, 40), line(686, 40), line(672, 40)] },
      792,
      1,
    );
    expect(g.pitch).toBe(14);
    expect(g.pad).toBe(6);
  });
  it.each([
    ["LEFT", 0],
    ["RIGHT", -40],
    ["CENTER", -20],
  ] as const)("keeping the %s edge shifts %s", (align, shift) => expect(edgeShift(align, 100, 140)).toBe(shift));

  it("lines, labels and fonts", () => {
    expect(lineCount("")).toBe(1);
    expect(lineCount("a\nb\n")).toBe(3);
    expect(replacementLines("a\r\nb\rc")).toEqual(["a", "bc"]);
    expect(replacementLines("")).toEqual([""]);
    expect(sizeLabel(11.5)).toBe("11.5");
    expect(sizeLabel(12)).toBe("12");
    expect(sizeLabel(11.96)).toBe("12");
    expect(fontLabel({ family: "Arial", name: "ABC+Arial-Bold", bold: true, italic: false })).toBe("Arial Bold");
    expect(fontLabel({ family: "", name: "ABC+Foo", bold: false, italic: true })).toBe("ABC+Foo Italic");
    expect(setInLabel("Times New Roman Bold", "Liberation Serif Bold")).toEqual({
      label: "Liberation Serif Bold",
      title: "Set as text, closest to Times New Roman Bold: set in Liberation Serif Bold; sharp, and it can be changed again",
    });
    expect(setInLabel("DejaVu Sans", "DejaVu Sans").label).toBe("DejaVu Sans");
    expect(setInLabel("Arial", undefined)).toEqual({
      label: "Arial",
      title: "Set as text in Arial, the closest font on this computer: sharp, and it can be changed again",
    });
    expect(fieldFontFamily({ family: "", mono: false, serif: true })).toBe('"Arial", serif');
    expect(fieldFontFamily({ family: "Courier", mono: true, serif: true })).toBe('"Courier", monospace');
  });
});

describe("paper colour", () => {
  function picture(width: number, height: number, fill: [number, number, number], ink?: (x: number, y: number) => boolean) {
    const data = new Uint8ClampedArray(width * height * 4);
    for (let y = 0; y < height; y++)
      for (let x = 0; x < width; x++) {
        const c = ink?.(x, y) ? [0, 0, 0] : fill;
        data.set([...c, 255], (y * width + x) * 4);
      }
    return data;
  }
  it("white paper with black text gives white", () => {
    const data = picture(20, 10, [255, 255, 255], (x, y) => y > 2 && y < 7 && x > 3 && x < 16);
    expect(commonestBorderColour(data, 20, 10)).toBe("rgb(255,255,255)");
  });
  it("counts the border only", () => {
    const data = picture(10, 10, [240, 235, 220], (x, y) => x > 0 && x < 9 && y > 0 && y < 9);
    expect(commonestBorderColour(data, 10, 10)).toBe("rgb(240,235,220)");
  });
  it("a tie goes to the colour met first", () => {
    const data = picture(2, 1, [10, 20, 30], (x) => x === 1);
    expect(commonestBorderColour(data, 2, 1)).toBe("rgb(10,20,30)");
  });
  it("nothing counted gives white", () => expect(commonestBorderColour(new Uint8ClampedArray(), 0, 0)).toBe("rgb(255,255,255)"));
});
