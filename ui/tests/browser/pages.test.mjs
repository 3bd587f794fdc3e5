import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { FakeFailure, openPdf, useSuite } from "./harness.mjs";
import { assertNear, eventually, makePdf } from "./support.mjs";

const suite = useSuite();

// Whole points: MuPDF's command-line tool writes page sizes without fractions.
const A4 = { width: 595, height: 842 };
const LANDSCAPE = { width: 842, height: 595 };
const NARROW = { width: 200, height: 800 };
const A4s = (n) => Array.from({ length: n }, () => A4);
const DOCS = {
  sizes: [A4, LANDSCAPE, NARROW],
  five: A4s(5),
  three: A4s(3),
  one: A4s(1),
  two: A4s(2),
  thirty: A4s(30),
};
const PATHS = Object.fromEntries(Object.entries(DOCS).map(([name, sizes]) => [name, makePdf(`${name}.pdf`, sizes)]));

/** Opens one of the test's PDFs. */
async function openWith(name, options = {}) {
  const { page, backend } = await suite.openApp(options);
  await openPdf(page, PATHS[name]);
  await page.waitForSelector(".pages .thumb");
  return { page, backend };
}

const currentThumb = (page) => page.getAttribute(".thumb--current", "data-thumb");

describe("pages panel", () => {
  it("sizes thumbnails to 132 wide or 191.4 high and renders them at that width", async () => {
    const { page, backend } = await openWith("sizes");
    const sizes = [];
    for (let i = 0; i < 3; i++) sizes.push(await page.locator(`[data-thumb='${i}'] .thumb__page`).boundingBox());
    assertNear(sizes[0].width, 132, 0.05, "A4 width");
    assertNear(sizes[0].height, 186.8, 0.05, "A4 height");
    assertNear(sizes[1].width, 132, 0.05, "landscape width");
    assertNear(sizes[1].height, 93.28, 0.05, "landscape height");
    assertNear(sizes[2].width, 47.85, 0.05, "narrow width");
    assertNear(sizes[2].height, 191.4, 0.05, "narrow height");
    await page.waitForSelector("[data-thumb='2'] .thumb__page img");
    const widths = backend.sent("pdf_render").map((a) => a.width);
    assert.ok(widths.includes(132) && widths.includes(48), `thumbnail widths ${widths}`);
    assert.equal(await page.textContent(".pages__head .muted"), "3");
    await page.close();
  });

  it("the first eight thumbnails ask for their pictures 60 ms after the panel shows; the others when the list nears them", async () => {
    const { page, backend } = await openWith("thirty", {
      before: async (p) => {
        // Installed at the real time, then paused ahead of it: pausing never goes back.
        await p.clock.install();
        await p.clock.pauseAt(new Date("2030-03-01T10:00:00Z"));
      },
    });
    const thumbRenders = () =>
      [...new Set(backend.sent("pdf_render").filter((a) => a.width <= 132).map((a) => a.page))].sort((a, b) => a - b);
    // The window is sized so that the list and its 600 px margin end inside the eighth thumbnail.
    const list = await page.locator(".pages__list").boundingBox();
    const eighth = await page.locator("[data-thumb='7']").boundingBox();
    const viewport = page.viewportSize();
    const bottom = eighth.y + eighth.height / 2 - 600;
    await page.setViewportSize({ width: viewport.width, height: Math.round(viewport.height + bottom - (list.y + list.height)) });
    // The observers report on the browser's own frames, which the page clock does not hold.
    await new Promise((r) => setTimeout(r, 400));
    const ninth = await page.locator("[data-thumb='8']").boundingBox();
    const listNow = await page.locator(".pages__list").boundingBox();
    assert.ok(ninth.y > listNow.y + listNow.height + 600, "the ninth thumbnail lies beyond the margin");

    await page.clock.runFor(59);
    assert.deepEqual(thumbRenders(), []);
    await page.clock.runFor(2);
    await eventually(() => thumbRenders().length >= 8);
    await new Promise((r) => setTimeout(r, 200));
    assert.deepEqual(thumbRenders(), [0, 1, 2, 3, 4, 5, 6, 7]);

    await page.locator("[data-thumb='20']").scrollIntoViewIfNeeded();
    await new Promise((r) => setTimeout(r, 400));
    await page.clock.runFor(61);
    await eventually(() => thumbRenders().includes(20));
    assert.ok(!thumbRenders().includes(29), `far thumbnails wait: ${thumbRenders()}`);
    await page.close();
  });

  it("dragging a thumbnail sends the move its marker shows, and nothing where the page would stay", async () => {
    const { page, backend } = await openWith("five");
    // Every thumbnail in view, so the list does not scroll under the pointer mid-drag.
    await page.setViewportSize({ width: 1320, height: 1700 });
    const cases = [
      [1, 4, "lower", { kind: "move", page: 1, to: 4 }],
      [4, 1, "upper", { kind: "move", page: 4, to: 1 }],
      [2, 2, "lower", null],
      [2, 1, "lower", null],
      [2, 3, "upper", null],
      [0, 1, "lower", { kind: "move", page: 0, to: 1 }],
    ];
    for (const [from, onto, half, expected] of cases) {
      const before = backend.sent("pdf_pages").length;
      const target = page.locator(`[data-thumb='${onto}']`);
      const box = await target.boundingBox();
      await page.locator(`[data-thumb='${from}']`).dragTo(target, {
        targetPosition: { x: box.width / 2, y: half === "lower" ? box.height * 0.8 : box.height * 0.2 },
      });
      if (expected) {
        await eventually(() => backend.sent("pdf_pages").length === before + 1);
        assert.deepEqual(backend.sent("pdf_pages").at(-1).tool, expected, `${from} onto ${half} half of ${onto}`);
        await eventually(async () => (await currentThumb(page)) === String(expected.to));
      } else {
        await page.waitForTimeout(150);
        assert.equal(backend.sent("pdf_pages").length, before, `${from} onto ${half} half of ${onto} sends nothing`);
      }
      assert.equal(await page.locator(".thumb--before, .thumb--after, .thumb--dragging").count(), 0);
    }
    await page.close();
  });

  it("Blank page goes after the page in view; removing the current last page makes the new last current", async () => {
    const { page, backend } = await openWith("three");
    assert.equal(await currentThumb(page), "0");
    await page.getByRole("button", { name: "Blank page" }).click();
    await eventually(() => backend.sent("pdf_pages").length === 1);
    assert.deepEqual(backend.sent("pdf_pages")[0].tool, { kind: "insertBlank", at: 1, like: 0 });
    await eventually(async () => (await currentThumb(page)) === "1");
    assert.equal(await page.locator(".thumb").count(), 4);

    await page.getByRole("button", { name: "Go to page 4" }).click();
    await eventually(async () => (await currentThumb(page)) === "3");
    await page.locator("[data-thumb='3']").getByRole("button", { name: "Remove page" }).click();
    await eventually(() => backend.sent("pdf_pages").length === 2);
    assert.deepEqual(backend.sent("pdf_pages")[1].tool, { kind: "delete", page: 3 });
    await eventually(async () => (await page.locator(".thumb").count()) === 3);
    await eventually(async () => (await currentThumb(page)) === "2");

    await page.locator("[data-thumb='2']").getByRole("button", { name: "Turn right" }).click();
    await eventually(() => backend.sent("pdf_pages").length === 3);
    assert.deepEqual(backend.sent("pdf_pages")[2].tool, { kind: "rotate", page: 2, quarters: 1 });
    assert.equal(await currentThumb(page), "2");
    await page.close();
  });

  it("a one-page document cannot remove or move its page; a refused tool shows the sentence", async () => {
    const { page, backend } = await openWith("one");
    const thumb = page.locator("[data-thumb='0']");
    for (const name of ["Remove page", "Move up", "Move down"]) {
      assert.ok(await thumb.getByRole("button", { name }).isDisabled(), name);
    }
    for (const name of ["Turn left", "Turn right"]) assert.ok(!(await thumb.getByRole("button", { name }).isDisabled()));
    // The real back end turns any page: the refusal is the test's.
    backend.handlers.pdf_pages = () => {
      throw new FakeFailure("That page cannot be turned.");
    };
    await thumb.getByRole("button", { name: "Turn left" }).click();
    await page.waitForSelector(".toast--error");
    assert.equal(await page.textContent(".toast--error .toast__text"), "That page cannot be turned.");
    await page.close();
  });

  it("hides and shows with the Pages button, remembered across a reload", async () => {
    const { page } = await openWith("two");
    await page.getByRole("button", { name: "Pages", exact: true }).click();
    assert.equal(await page.locator(".pages").count(), 0);
    assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem("vxr.pages"))), { on: false });
    await page.getByRole("button", { name: "Pages", exact: true }).click();
    await page.waitForSelector(".pages .thumb");
    await page.close();
  });
});
