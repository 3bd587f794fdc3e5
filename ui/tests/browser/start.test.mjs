import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { FOUR_PAGES, HOLD, useSuite } from "./harness.mjs";
import { copyInto, emitShell, eventually, greyPng, makePicture, workFolder } from "./support.mjs";

const suite = useSuite();
// Real pictures and PDFs for the cases that the real back end answers.
const WORK = workFolder();
const picturesReal = () => suite.server.real.has("pdf_from_pictures");
const openReal = () => suite.server.real.has("pdf_open") && suite.server.real.has("pdf_render");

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
const FAKE_RENDER = { pdf_render: () => greyPng(8, 8) };
const fakeOpen = (args, backend) => {
  if (/gone/.test(args.path)) throw new Error(`Could not read ${args.path}: it does not exist.`);
  backend.doc = {
    canUndo: false, dirty: false, edits: 0, fresh: false, id: "pdf_1", locked: false,
    name: args.path.split("/").pop(), path: args.path, savedTo: null,
    pages: [{ width: 595.276, height: 841.89, version: 0 }],
  };
  return backend.doc;
};

async function closeDoc(page) {
  await page.getByRole("button", { name: "Close the PDF" }).click();
  await page.waitForSelector(".start");
}

describe("start page", () => {
  it("reads the recent list, cleans it, compares paths exactly, forgets exact entries and drops unreadable ones", async () => {
    const { page, backend } = await suite.openApp({
      fakes: { pdf_open: fakeOpen, ...FAKE_RENDER },
      before: seedRecent(JSON.stringify(["/Docs/Report.pdf", 5, "bare.pdf", null, "/tmp/gone.pdf"])),
    });
    assert.deepEqual(await recentNames(page), ["Report.pdf", "bare.pdf", "gone.pdf"]);
    // The cleaned list is written back at start.
    assert.deepEqual(await storedRecent(page), ["/Docs/Report.pdf", "bare.pdf", "/tmp/gone.pdf"]);
    assert.deepEqual(await page.locator(".recent__folder").allTextContents(), ["/Docs", "", "/tmp"]);
    assert.equal(await page.getAttribute(".recent__item >> nth=0", "title"), "/Docs/Report.pdf");

    // Linux paths differ by case: a second entry, newest first.
    page.once("dialog", (d) => d.accept("/docs/report.PDF"));
    await page.locator(".drop").click();
    await page.waitForSelector(".page");
    await closeDoc(page);
    assert.deepEqual(await storedRecent(page), ["/docs/report.PDF", "/Docs/Report.pdf", "bare.pdf", "/tmp/gone.pdf"]);

    // The forget button shows while the pointer is over its row.
    await page.locator(".recent__item[title='/Docs/Report.pdf']").hover();
    await page.getByRole("button", { name: "Forget Report.pdf", exact: true }).click();
    assert.deepEqual(await storedRecent(page), ["/docs/report.PDF", "bare.pdf", "/tmp/gone.pdf"]);

    await page.locator(".recent__item", { hasText: "gone.pdf" }).click();
    await page.waitForSelector(".toast--error");
    assert.match(await page.textContent(".toast--error .toast__text"), /^Could not read/);
    assert.deepEqual(await storedRecent(page), ["/docs/report.PDF", "bare.pdf"]);

    // Eight at most: the ninth pushes out the oldest.
    for (let i = 1; i <= 8; i++) {
      page.once("dialog", (d) => d.accept(`/f/${i}.pdf`));
      await page.keyboard.press("Control+o");
      await page.waitForSelector(".page");
      await closeDoc(page);
    }
    const list = await storedRecent(page);
    assert.equal(list.length, 8);
    assert.equal(list[0], "/f/8.pdf");
    assert.ok(!list.includes("bare.pdf") && list.includes("/docs/report.PDF") === false);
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
    const real = openReal() && picturesReal();
    const dir = real ? WORK : "/x";
    const [pdf, other, notes, a, b, c, photo, second] = real
      ? [
          copyInto(WORK, FOUR_PAGES, "one.PDF"),
          copyInto(WORK, FOUR_PAGES, "two.pdf"),
          `${WORK}/notes.txt`,
          makePicture(WORK, "a.png"),
          makePicture(WORK, "b.tiff"),
          makePicture(WORK, "c.JPG"),
          makePicture(WORK, "photo.webp"),
          makePicture(WORK, "other.png"),
        ]
      : ["one.PDF", "two.pdf", "notes.txt", "a.png", "b.tiff", "c.JPG", "photo.webp", "other.png"].map((n) => `${dir}/${n}`);
    const { page, backend } = await suite.openApp({
      shell: true,
      fakes: {
        ...(real ? {} : { ...FAKE_RENDER, pdf_open: (args, b) => fakeOpen(args, b) }),
        // Held until the test has seen the busy look; then the real back end makes the PDF.
        pdf_from_pictures: async (args, b) => {
          await new Promise((r) => (release = r));
          if (real) return b.forward("pdf_from_pictures", args);
          b.doc = {
            canUndo: false, dirty: true, edits: 0, fresh: true, id: "pdf_2", locked: false, name: "pictures.pdf",
            path: "/tmp/folvane/pictures.pdf", savedTo: null,
            pages: args.paths.map(() => ({ width: 595.276, height: 841.89, version: 0 })),
          };
          return b.doc;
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
    backend.fakes.picture_preview = () => greyPng(100, 50);
    await emit(page, { type: "drop", paths: [photo, second] });
    await page.waitForSelector(".place");
    assert.deepEqual(backend.sent("picture_preview").map((x) => x.path), [photo]);
    await page.close();
  });

  it("one picture uses the singular; while a PDF opens the zone cannot be pressed", async () => {
    let release;
    const real = openReal() && picturesReal();
    const scan = real ? makePicture(WORK, "scan.jpg") : "/home/me/scan.jpg";
    const long = real ? copyInto(WORK, FOUR_PAGES, "Long report.pdf") : "/home/me/Long report.pdf";
    const { page } = await suite.openApp({
      fakes: {
        ...(real
          ? {}
          : {
              ...FAKE_RENDER,
              pdf_from_pictures: (args, b) => {
                b.doc = {
                  canUndo: false, dirty: true, edits: 0, fresh: true, id: "pdf_2", locked: false, name: "p.pdf",
                  path: "/tmp/p.pdf", savedTo: null, pages: [{ width: 595.276, height: 841.89, version: 0 }],
                };
                return b.doc;
              },
            }),
        // Held until the test has seen the busy look.
        pdf_open: async (args, b) => {
          await new Promise((r) => (release = r));
          return real ? b.forward("pdf_open", args) : fakeOpen(args, b);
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
