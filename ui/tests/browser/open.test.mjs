import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { FOUR_PAGES, openPdf, useSuite } from "./harness.mjs";
import { eventually } from "./support.mjs";

const suite = useSuite();

// The page views' renders; the pages panel's thumbnails render at 132 pixels or less.
const pageRenders = (backend) => backend.sent("pdf_render").filter((a) => a.width > 132);
const rendered = (backend) => pageRenders(backend).map((a) => a.page);

describe("opening a PDF", () => {
  it("shows the name, the meta line and the first two pages at once; later pages only near the view", async () => {
    const { page, backend } = await suite.openApp();
    await openPdf(page, FOUR_PAGES);
    assert.equal(await page.textContent(".docname__name"), "pdflatex-4-pages.pdf");
    assert.equal(await page.textContent(".docname__meta"), "4 pages");
    assert.equal(await page.title(), "pdflatex-4-pages.pdf — Folvane");
    await page.waitForSelector(".page[data-page='1'] .page__img");
    await page.waitForSelector(".page[data-page='0'] .page__img");
    assert.equal(await page.locator(".page").count(), 4);
    assert.deepEqual([...new Set(rendered(backend))].sort(), [0, 1]);
    assert.equal(await page.locator(".page[data-page='3'] .page__wait").count(), 1);

    await page.locator(".page[data-page='3']").scrollIntoViewIfNeeded();
    await page.waitForSelector(".page[data-page='3'] .page__img");
    assert.ok(rendered(backend).includes(2) && rendered(backend).includes(3));
    // The page whose top has passed 40 % of the view is the current one.
    await eventually(async () => (await page.getAttribute(".doc-scroll", "data-current-page")) === "3");
    // Scrolled far from the first page, it drops its picture.
    await page.waitForSelector(".page[data-page='0'] .page__wait");
    await page.context().close();
  });

  it("renders a page again when its version changes, at the screen's pixel ratio", async () => {
    const { page, backend } = await suite.openApp();
    await openPdf(page);
    await page.waitForSelector(".page[data-page='0'] .page__img");
    const before = pageRenders(backend).filter((a) => a.page === 0).length;
    const width = await page.locator(".page[data-page='0']").evaluate((el) => el.getBoundingClientRect().width);
    assert.equal(pageRenders(backend)[0].width, Math.round(width));
    // A white-out drag on page 1 raises its version.
    await page.keyboard.press("w");
    const box = await page.locator(".page[data-page='0']").boundingBox();
    await page.mouse.move(box.x + 100, box.y + 100);
    await page.mouse.down();
    await page.mouse.move(box.x + 200, box.y + 160, { steps: 4 });
    await page.mouse.up();
    await page.waitForFunction(
      (n) => document.querySelectorAll(".page[data-page='0'] .page__img").length === 1 && n >= 0,
      before,
    );
    await eventually(() => pageRenders(backend).filter((a) => a.page === 0).length > before);
    await eventually(async () => (await page.textContent(".docname__meta")).includes("1 change"));
    await page.context().close();
  });

  it("refuses a path that is not a PDF and keeps the start page", async () => {
    const { page } = await suite.openApp();
    page.once("dialog", (d) => d.accept("/tmp/notes.txt"));
    await page.keyboard.press("Control+o");
    await page.waitForSelector(".toast--error");
    assert.equal(await page.textContent(".toast--error .toast__text"), "That is not a PDF.");
    assert.equal(await page.locator(".start").count(), 1);
    await page.context().close();
  });
});

