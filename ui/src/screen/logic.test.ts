import { describe, expect, it } from "vitest";
import { DEFAULT_OPTIONS } from "../lib/constants";
import type { DocSummary } from "../lib/records";
import {
  addRecent,
  clampTextSize,
  fitWidthFor,
  forgetRecent,
  keyAction,
  markColorFor,
  metaLine,
  pixelsPerPoint,
  routeDrop,
  shouldCheckUpdate,
  windowTitle,
  zoomIn,
  zoomOut,
  type KeyContext,
} from "./logic";

function doc(over: Partial<DocSummary> = {}, pages = 1): DocSummary {
  return {
    id: "pdf_1",
    name: "a.pdf",
    path: "/home/ana/a.pdf",
    pages: Array.from({ length: pages }, () => ({ width: 612, height: 792, version: 0 })),
    edits: 0,
    canUndo: false,
    dirty: false,
    savedTo: null,
    locked: false,
    fresh: false,
    ...over,
  };
}

describe("zoom", () => {
  it.each([
    [1, 1.25, 0.8],
    [3, 3, 2],
    [0.5, 0.67, 0.5],
    [0.67, 0.8, 0.5],
    [1.01, 1.25, 0.8],
  ])("from %s: in %s, out %s", (from, up, down) => {
    expect(zoomIn(from)).toBe(up);
    expect(zoomOut(from)).toBe(down);
  });

  it.each([
    [350, 320],
    [1200, 980],
    [700, 628],
  ])("a view %s px wide fits %s", (view, fit) => expect(fitWidthFor(view)).toBe(fit));

  it("scales by the widest page, 612 without a document", () => {
    expect(pixelsPerPoint(980, 1, null)).toBeCloseTo(980 / 612);
    const wide = doc({}, 2);
    wide.pages[1].width = 1224;
    expect(pixelsPerPoint(980, 2, wide)).toBeCloseTo((980 * 2) / 1224);
  });
});

describe("document line and title", () => {
  it.each([
    [doc({ edits: 5, dirty: true }, 3), "3 pages · 5 changes · not saved"],
    [doc({ edits: 1, savedTo: "/x.pdf" }, 1), "1 page · 1 change · saved"],
    [doc({ fresh: true, dirty: true }, 2), "2 pages · new"],
    [doc({}, 1), "1 page"],
  ])("%#", (d, line) => expect(metaLine(d)).toBe(line));

  it("the window title", () => {
    expect(windowTitle(null)).toBe("Folvane");
    expect(windowTitle(doc({ dirty: true }))).toBe("a.pdf • — Folvane");
    expect(windowTitle(doc())).toBe("a.pdf — Folvane");
  });
});

describe("recent list", () => {
  it("adds first, drops the same path (letter case counts on Linux), keeps eight", () => {
    const list = Array.from({ length: 8 }, (_, i) => `/d/${i}.pdf`);
    expect(addRecent(list, "/d/3.pdf")).toEqual(["/d/3.pdf", ...list.filter((p) => p !== "/d/3.pdf")]);
    expect(addRecent(list, "/D/3.PDF")).toEqual(["/D/3.PDF", ...list.slice(0, 7)]);
    expect(addRecent(list, "/new.pdf")).toHaveLength(8);
    expect(addRecent(list, "/new.pdf")[7]).toBe("/d/6.pdf");
  });
  it("forgets only exact matches", () => {
    expect(forgetRecent(["/a.pdf", "/A.pdf", "/a.pdf"], "/a.pdf")).toEqual(["/A.pdf"]);
  });
});

describe("drops", () => {
  it.each([
    [["/x/a.png", "/x/b.PDF"], true, { kind: "open", path: "/x/b.PDF" }],
    [["/x/a.png", "/x/b.jpg"], true, { kind: "place", path: "/x/a.png" }],
    [["/x/a.png", "/x/notes.txt", "/x/b.TIFF"], false, { kind: "make", paths: ["/x/a.png", "/x/b.TIFF"] }],
    [["/x/notes.txt"], true, { kind: "refuse" }],
    [["/x/pdf"], false, { kind: "refuse" }],
  ])("%j with a document: %s", (paths, hasDoc, action) => expect(routeDrop(paths, hasDoc)).toEqual(action));
});

describe("update interval", () => {
  it.each([
    [0, 1_700_000_000_000, true],
    [1_700_000_000_000, 1_700_000_000_000 + 86_399_999, false],
    [1_700_000_000_000, 1_700_000_000_000 + 86_400_000, true],
  ])("last %s, now %s: %s", (last, now, due) => expect(shouldCheckUpdate(last, now)).toBe(due));
});

describe("text size field", () => {
  it.each([
    ["12", 12],
    ["0", 12],
    ["", 12],
    ["abc", 12],
    ["2", 4],
    ["200", 144],
    ["10.5", 10.5],
  ])("%j gives %s", (typed, size) => expect(clampTextSize(typed)).toBe(size));
});

describe("mark colour", () => {
  it.each([
    ["highlight", DEFAULT_OPTIONS.highlight],
    ["whiteout", DEFAULT_OPTIONS.whiteout],
    ["box", DEFAULT_OPTIONS.box.color],
    ["edit", DEFAULT_OPTIONS.box.color],
  ] as const)("%s", (tool, colour) => expect(markColorFor(tool, DEFAULT_OPTIONS)).toBe(colour));
});

describe("keys", () => {
  const base: KeyContext = { key: "", ctrl: false, shift: false, alt: false, inField: false, hasDoc: true, dialogOpen: false };
  it.each([
    [{ key: "o", ctrl: true, hasDoc: false }, "open"],
    [{ key: "O", ctrl: true, inField: true }, "open"],
    [{ key: "o", ctrl: true, dialogOpen: true }, null],
    [{ key: "s", ctrl: true }, "save"],
    [{ key: "S", ctrl: true, shift: true }, "saveAs"],
    [{ key: "s", ctrl: true, hasDoc: false }, null],
    [{ key: "z", ctrl: true, inField: true }, null],
    [{ key: "z", ctrl: true }, "undo"],
    [{ key: "=", ctrl: true }, "zoomIn"],
    [{ key: "+", ctrl: true }, "zoomIn"],
    [{ key: "-", ctrl: true }, "zoomOut"],
    [{ key: "0", ctrl: true }, "zoomFit"],
    [{ key: "x", ctrl: true }, null],
    [{ key: "Escape" }, "escape"],
    [{ key: "E" }, { tool: "edit" }],
    [{ key: "t" }, { tool: "text" }],
    [{ key: "t", inField: true }, null],
    [{ key: "h", alt: true }, null],
    [{ key: "w", hasDoc: false }, null],
    [{ key: "b" }, { tool: "box" }],
    [{ key: "i" }, "picture"],
    [{ key: "s" }, "sign"],
    [{ key: "e", dialogOpen: true }, null],
  ])("%j", (over, action) => expect(keyAction({ ...base, ...over })).toEqual(action));
});
