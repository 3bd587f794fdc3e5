import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { openPdf, useSuite } from "./harness.mjs";

const suite = useSuite();

const TOKENS = {
  "--accent": ["#e0452b", "#f0583d"],
  "--accent-strong": ["#c2361e", "#ff6d52"],
  "--accent-soft": ["#fdebe6", "#3a1f1a"],
  "--ink": ["#1b1f24", "#eceef1"],
  "--ink-2": ["#4a525c", "#c2c7cf"],
  "--muted": ["#6b7480", "#9aa2ad"],
  "--line": ["#e4e6ea", "#2d3137"],
  "--line-strong": ["#cfd3d9", "#3d424a"],
  "--canvas": ["#eef0f3", "#15171a"],
  "--surface": ["#fff", "#1e2125"],
  "--surface-2": ["#f7f8fa", "#24282d"],
  "--hover": ["#141e2d0f", "#ffffff0f"],
  "--press": ["#141e2d1a", "#ffffff1a"],
  "--focus": ["#2f6fed", "#2f6fed"],
  "--danger": ["#c0392b", "#c0392b"],
  "--radius": ["10px", "10px"],
  "--radius-s": ["7px", "7px"],
};

const rgb = (hex) => {
  const h = hex.slice(1);
  const full = h.length === 3 ? [...h].map((c) => c + c).join("") : h;
  return `rgb(${[0, 2, 4].map((i) => parseInt(full.slice(i, i + 2), 16)).join(", ")})`;
};

async function styles(page, pairs) {
  return page.evaluate(
    (list) =>
      list.map(([selector, prop]) => {
        const el = document.querySelector(selector);
        return el ? getComputedStyle(el).getPropertyValue(prop) : null;
      }),
    pairs,
  );
}

for (const [scheme, column] of [
  ["light", 0],
  ["dark", 1],
]) {
  describe(`${scheme} scheme`, () => {
    it("defines every token of its column and keeps pages, pad and toasts in their fixed colours", async () => {
      const { page } = await suite.openApp({ before: (p) => p.emulateMedia({ colorScheme: scheme }) });
      const tokens = await page.evaluate(
        (names) => names.map((n) => getComputedStyle(document.documentElement).getPropertyValue(n).trim()),
        Object.keys(TOKENS),
      );
      assert.deepEqual(tokens, Object.values(TOKENS).map((v) => v[column]));
      const [bodyBg, bodyColor, scheme_] = await styles(page, [
        ["body", "background-color"],
        ["body", "color"],
        [":root", "color-scheme"],
      ]);
      assert.equal(bodyBg, rgb(TOKENS["--canvas"][column]));
      assert.equal(bodyColor, rgb(TOKENS["--ink"][column]));
      assert.equal(scheme_, scheme);

      await openPdf(page);
      await page.keyboard.press("s");
      await page.waitForSelector(".sig-pad");
      const [pageBg, thumbBg, padBg, dialogBg] = await styles(page, [
        [".page", "background-color"],
        [".thumb__page", "background-color"],
        [".sig-pad", "background-color"],
        [".dialog", "background-color"],
      ]);
      assert.deepEqual([pageBg, thumbBg, padBg], Array(3).fill("rgb(255, 255, 255)"));
      assert.equal(dialogBg, rgb(TOKENS["--surface"][column]));
      await page.getByRole("tab", { name: "Type" }).click();
      assert.equal((await styles(page, [[".sig-choice", "background-color"]]))[0], "rgb(255, 255, 255)");
      await page.keyboard.press("Escape");

      // An error toast is dark red in both schemes.
      page.once("dialog", (d) => d.accept("/tmp/notes.txt"));
      await page.keyboard.press("Control+o");
      await page.waitForSelector(".toast--error");
      assert.deepEqual(await styles(page, [[".toast--error", "background-color"], [".toast--error", "color"]]), [
        "rgb(125, 31, 20)",
        "rgb(243, 241, 236)",
      ]);
      await page.close();
    });
  });
}

describe("narrow windows", () => {
  it("at 900 px the tools show icons only and the start page's cards stack; wider, labels and two columns", async () => {
    const { page } = await suite.openApp({
      before: (p) =>
        p.addInitScript(() => localStorage.setItem("vxr.recent", JSON.stringify(["/home/me/a.pdf"]))),
    });
    await page.setViewportSize({ width: 900, height: 800 });
    const recent = await page.locator(".card.recent").boundingBox();
    const more = await page.locator(".tools-card").boundingBox();
    assert.ok(more.y >= recent.y + recent.height, "stacked");
    await page.setViewportSize({ width: 1200, height: 800 });
    const recent2 = await page.locator(".card.recent").boundingBox();
    const more2 = await page.locator(".tools-card").boundingBox();
    assert.equal(Math.round(recent2.y), Math.round(more2.y));
    assert.ok(Math.abs(recent2.width - more2.width) < 1, "two equal columns");

    await openPdf(page);
    assert.notEqual((await styles(page, [[".tool__label", "display"]]))[0], "none");
    await page.setViewportSize({ width: 900, height: 800 });
    assert.equal((await styles(page, [[".tool__label", "display"]]))[0], "none");
    const toolbar = await page.locator(".toolbar").boundingBox();
    assert.equal(Math.round(toolbar.height), 50, "the tool bar does not wrap");
    await page.setViewportSize({ width: 520, height: 800 });
    const [overflowX, scrollbar] = await styles(page, [
      [".toolbar", "overflow-x"],
      [".toolbar", "scrollbar-width"],
    ]);
    assert.equal(overflowX, "auto");
    assert.equal(scrollbar, "none");
    assert.equal(Math.round((await page.locator(".toolbar").boundingBox()).height), 50);
    await page.close();
  });
});
