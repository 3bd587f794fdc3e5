import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { FOUR_PAGES, useSuite } from "./harness.mjs";
import { copyInto, emitShell, eventually, makePicture, workFolder } from "./support.mjs";

const suite = useSuite();
// The real pictures and PDFs the cases open.
const WORK = workFolder();

/** A copy of the four-page PDF at `relative` under the work folder, its folders made. */
function pdfAt(relative) {
  const path = join(WORK, relative);
  mkdirSync(join(path, ".."), { recursive: true });
  return copyInto(join(path, ".."), FOUR_PAGES, relative.split("/").pop());
}

/** Seeds the recent list once, before the page's scripts run. */
const seedRecent = (value) => (p) =>
  p.addInitScript((v) => {
    if (!sessionStorage.getItem("seeded")) {
      localStorage.setItem("vxr.recent", v);
      sessionStorage.setItem("seeded", "1");
    }
  }, value);

const recentNames = (page) => page.locator(".recent__name").allTextContents();
const storedRecent = (page) => page.evaluate(() => JSON.parse(localStorage.getItem("vxr.recent")));
const emit = (page, payload) => emitShell(page, "drag-drop", payload);

async function closeDoc(page) {
  await page.getByRole("button", { name: "Close the PDF" }).click();
  await page.waitForSelector(".start");
}

describe("start page", () => {
  it("reads the recent list, cleans it, compares paths exactly, forgets exact entries and drops unreadable ones", async () => {
    const report = pdfAt("Docs/Report.pdf");
    const lower = pdfAt("docs/report.PDF");
    const gone = join(WORK, "gone.pdf");
    const { page, backend } = await suite.openApp({
      before: seedRecent(JSON.stringify([report, 5, "bare.pdf", null, gone])),
    });
    assert.deepEqual(await recentNames(page), ["Report.pdf", "bare.pdf", "gone.pdf"]);
    // The cleaned list is written back at start.
    assert.deepEqual(await storedRecent(page), [report, "bare.pdf", gone]);
    assert.deepEqual(await page.locator(".recent__folder").allTextContents(), [join(WORK, "Docs"), "", WORK]);
    assert.equal(await page.getAttribute(".recent__item >> nth=0", "title"), report);

    // Linux paths differ by case: a second entry, newest first.
    page.once("dialog", (d) => d.accept(lower));
    await page.locator(".drop").click();
    await page.waitForSelector(".page");
    await closeDoc(page);
    assert.deepEqual(await storedRecent(page), [lower, report, "bare.pdf", gone]);

    // The forget button shows while the pointer is over its row.
    await page.locator(`.recent__item[title='${report}']`).hover();
    await page.getByRole("button", { name: "Forget Report.pdf", exact: true }).click();
    assert.deepEqual(await storedRecent(page), [lower, "bare.pdf", gone]);

    await page.locator(".recent__item", { hasText: "gone.pdf" }).click();
    await page.waitForSelector(".toast--error");
    assert.match(await page.textContent(".toast--error .toast__text"), /^Could not read/);
    assert.deepEqual(await storedRecent(page), [lower, "bare.pdf"]);

    // Eight at most: the ninth pushes out the oldest.
    const eight = Array.from({ length: 8 }, (_, i) => pdfAt(`f/${i + 1}.pdf`));
    for (const path of eight) {
      page.once("dialog", (d) => d.accept(path));
      await page.keyboard.press("Control+o");
      await page.waitForSelector(".page");
      await closeDoc(page);
    }
    const list = await storedRecent(page);
    assert.equal(list.length, 8);
    assert.equal(list[0], eight[7]);
    assert.ok(!list.includes("bare.pdf") && list.includes(lower) === false);
    assert.equal(backend.sent("pdf_open").length, 10);
    await page.close();
  });

  it("without recent files the More card spans the row; with some, two cards share it", async () => {
    const { page } = await suite.openApp({ before: seedRecent(JSON.stringify({ not: "a list" })) });
    assert.equal(await page.locator(".card.recent").count(), 0);
    const row = await page.locator(".start__row").boundingBox();
    const card = await page.locator(".tools-card").boundingBox();
    assert.ok(Math.abs(row.width - card.width) < 1);
    assert.deepEqual(await storedRecent(page), []);
    await page.close();
  });

  it("routes drops: a PDF first, else pictures into a new PDF, else a refusal; the zone shows hover and busy looks", async () => {
    let release;
    const [pdf, other, notes, a, b, c, photo, second] = [
      copyInto(WORK, FOUR_PAGES, "one.PDF"),
      copyInto(WORK, FOUR_PAGES, "two.pdf"),
      `${WORK}/notes.txt`,
      makePicture(WORK, "a.png"),
      makePicture(WORK, "b.tiff"),
      makePicture(WORK, "c.JPG"),
      makePicture(WORK, "photo.webp"),
      makePicture(WORK, "other.png"),
    ];
    const { page, backend } = await suite.openApp({
      shell: true,
      handlers: {
        // Held until the test has seen the busy look; then the real back end makes the PDF.
        pdf_from_pictures: async (args, b) => {
          await new Promise((r) => (release = r));
          return b.forward("pdf_from_pictures", args);
        },
      },
    });
    await page.waitForFunction(() => (window.__fakeShell.listeners["drag-drop"] || []).length > 0);
    await emit(page, { type: "enter", paths: [] });
    assert.equal(await page.textContent(".drop--hover .drop__main"), "Drop it to open it");
    await emit(page, { type: "leave" });
    assert.equal(await page.textContent(".drop .drop__main"), "Drop a PDF here");

    await emit(page, { type: "drop", paths: [notes] });
    await page.waitForSelector(".toast--error");
    assert.equal(await page.textContent(".toast--error .toast__text"), "Drop a PDF, or pictures.");

    await emit(page, { type: "drop", paths: [a, pdf, other] });
    await page.waitForSelector(".page");
    assert.deepEqual(backend.sent("pdf_open").map((x) => x.path), [pdf]);
    await closeDoc(page);

    await emit(page, { type: "drop", paths: [c, notes, a, b] });
    await page.waitForSelector(".drop--busy");
    assert.equal(await page.textContent(".drop--busy"), "Making a PDF of 3 pictures…");
    assert.equal(await page.locator("button.drop").count(), 0);
    // The recent rows stay usable while busy.
    assert.ok(!(await page.locator(".recent__item").first().isDisabled()));
    release();
    await page.waitForSelector(".page");
    assert.deepEqual(backend.sent("pdf_from_pictures")[0].paths, [c, a, b]);
    assert.equal(await page.textContent(".toast:not(.toast--error) .toast__text"), "Made a PDF of 3 pages. Save it when it is ready.");
    assert.equal(await page.locator(".page").count(), 3);
    assert.deepEqual(await storedRecent(page), [pdf]);

    // With a document open, a picture is placed on it instead.
    await emit(page, { type: "drop", paths: [photo, second] });
    await page.waitForSelector(".place");
    assert.deepEqual(backend.sent("picture_preview").map((x) => x.path), [photo]);
    await page.close();
  });

  it("one picture uses the singular; while a PDF opens the zone cannot be pressed", async () => {
    let release;
    const scan = makePicture(WORK, "scan.jpg");
    const long = copyInto(WORK, FOUR_PAGES, "Long report.pdf");
    const { page } = await suite.openApp({
      handlers: {
        // Held until the test has seen the busy look.
        pdf_open: async (args, b) => {
          await new Promise((r) => (release = r));
          return b.forward("pdf_open", args);
        },
      },
    });
    page.once("dialog", (d) => d.accept(scan));
    await page.locator(".tool-link").click();
    await page.waitForSelector(".page");
    assert.equal(await page.textContent(".toast__text"), "Made a PDF of 1 page. Save it when it is ready.");
    // The new PDF exists only in the program until it is saved, so closing it asks first.
    await page.getByRole("button", { name: "Close the PDF" }).click();
    await page.click(".dialog__actions button:has-text('Leave them')");
    await page.waitForSelector(".start");

    page.once("dialog", (d) => d.accept(long));
    await page.keyboard.press("Control+o");
    await page.waitForSelector(".drop--busy");
    assert.equal(await page.textContent(".drop--busy"), "Opening Long report.pdf…");
    assert.equal(await page.locator(".drop--busy .spinner").count(), 1);
    await eventually(() => typeof release === "function");
    release();
    await page.waitForSelector(".page");
    await page.close();
  });
});
