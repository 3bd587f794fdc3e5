import { beforeEach, describe, expect, it } from "vitest";

// A page's local storage, enough for the preference readers (no browser environment needed).
class MemoryStorage {
  private items = new Map<string, string>();
  getItem(key: string) {
    return this.items.has(key) ? this.items.get(key)! : null;
  }
  setItem(key: string, value: string) {
    this.items.set(key, String(value));
  }
  clear() {
    this.items.clear();
  }
}
const localStorage = new MemoryStorage();
Object.assign(globalThis, { window: { localStorage } });
import { DEFAULT_OPTIONS } from "./constants";
import { KEYS, loadOptions, loadPagesOn, loadSignature, loadStored, loadStoredList, loadUpdateCheckedAt, saveStored } from "./storage";

beforeEach(() => localStorage.clear());

describe("loadStoredList", () => {
  it.each([
    ["missing", null, []],
    ["only texts kept", JSON.stringify([5, "/home/a.pdf", null]), ["/home/a.pdf"]],
    ["an object", JSON.stringify({ a: "/x.pdf" }), []],
    ["not JSON", "[/x.pdf", []],
    ["empty", "", []],
  ])("%s", (_name, stored, expected) => {
    if (stored !== null) localStorage.setItem(KEYS.recent, stored);
    expect(loadStoredList(KEYS.recent)).toEqual(expected);
  });
});

describe("loadStored", () => {
  it.each([
    ["missing", null, { on: true }],
    ["not JSON", "{on:", { on: true }],
    ["a list", "[false]", { on: true }],
    ["a number", "7", { on: true }],
    ["a record", JSON.stringify({ on: false, extra: 1 }), { on: false, extra: 1 }],
  ])("%s", (_name, stored, expected) => {
    if (stored !== null) localStorage.setItem(KEYS.pages, stored);
    expect(loadStored(KEYS.pages, { on: true })).toEqual(expected);
  });

  it("round-trips through saveStored", () => {
    saveStored(KEYS.updateChecked, { at: 12345 });
    expect(loadUpdateCheckedAt()).toBe(12345);
  });
});

describe("loadOptions", () => {
  const cases: [string, unknown, (o: typeof DEFAULT_OPTIONS) => void][] = [
    ["missing gives the defaults", undefined, (o) => expect(o).toEqual(DEFAULT_OPTIONS)],
    [
      "only a highlight colour changes only that",
      { highlight: "#7ee081" },
      (o) => expect(o).toEqual({ ...DEFAULT_OPTIONS, highlight: "#7ee081" }),
    ],
    [
      "nested parts merge field by field",
      { text: { size: 20 }, box: { color: "#111111" } },
      (o) => {
        expect(o.text).toEqual({ ...DEFAULT_OPTIONS.text, size: 20 });
        expect(o.box).toEqual({ color: "#111111", width: 1.5 });
      },
    ],
    [
      "sizes outside 4 to 144 fall back",
      { text: { size: 400 } },
      (o) => expect(o.text.size).toBe(12),
    ],
    ["a size that is not a number falls back", { text: { size: "big" } }, (o) => expect(o.text.size).toBe(12)],
    ["a size of 3 falls back", { text: { size: 3 } }, (o) => expect(o.text.size).toBe(12)],
    [
      "colours of another form fall back",
      { highlight: "yellow", whiteout: "#fff", text: { color: "#12345g" }, box: { color: 5 } },
      (o) => {
        expect(o.highlight).toBe(DEFAULT_OPTIONS.highlight);
        expect(o.whiteout).toBe(DEFAULT_OPTIONS.whiteout);
        expect(o.text.color).toBe(DEFAULT_OPTIONS.text.color);
        expect(o.box.color).toBe(DEFAULT_OPTIONS.box.color);
      },
    ],
    ["colours are kept in lower case", { highlight: "#7EE081" }, (o) => expect(o.highlight).toBe("#7ee081")],
    ["a line width not offered falls back", { box: { width: 50 } }, (o) => expect(o.box.width).toBe(1.5)],
    ["an offered line width stays", { box: { width: 3 } }, (o) => expect(o.box.width).toBe(3)],
    ["flags of another kind fall back", { text: { bold: "yes" } }, (o) => expect(o.text.bold).toBe(false)],
    ["an empty family falls back", { text: { family: "  " } }, (o) => expect(o.text.family).toBe("Helvetica")],
    ["a nested part that is not a record", { text: 5, box: [] }, (o) => expect(o).toEqual(DEFAULT_OPTIONS)],
  ];
  it.each(cases)("%s", (_name, stored, check) => {
    if (stored !== undefined) localStorage.setItem(KEYS.options, JSON.stringify(stored));
    check(loadOptions());
  });
});

describe("other records", () => {
  it("pages panel: text that is not JSON reads as shown", () => {
    localStorage.setItem(KEYS.pages, "nope");
    expect(loadPagesOn()).toBe(true);
    localStorage.setItem(KEYS.pages, JSON.stringify({ on: false }));
    expect(loadPagesOn()).toBe(false);
    localStorage.setItem(KEYS.pages, JSON.stringify({ on: "no" }));
    expect(loadPagesOn()).toBe(true);
  });

  it.each([
    [{ at: -5 }, 0],
    [{ at: "yesterday" }, 0],
    [{ at: 1700000000000 }, 1700000000000],
  ])("update record %j", (stored, at) => {
    localStorage.setItem(KEYS.updateChecked, JSON.stringify(stored));
    expect(loadUpdateCheckedAt()).toBe(at);
  });

  it.each([
    [{ png: "data:image/png;base64,AAAA", aspect: 2.5 }, { png: "data:image/png;base64,AAAA", aspect: 2.5 }],
    [{ png: "javascript:alert(1)", aspect: 2 }, { png: "", aspect: 3 }],
    [{ png: "data:image/png;base64,AAAA", aspect: -1 }, { png: "data:image/png;base64,AAAA", aspect: 3 }],
  ])("signature %j", (stored, expected) => {
    localStorage.setItem(KEYS.signature, JSON.stringify(stored));
    expect(loadSignature()).toEqual(expected);
  });
});
