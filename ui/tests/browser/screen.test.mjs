import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { FOUR_PAGES, openPdf, useSuite } from "./harness.mjs";
import { copyInto, eventually, qpdfAccepts, whiteOut, workFolder } from "./support.mjs";

const suite = useSuite();
// Saving writes beside the document, so the cases that save work on a copy of the corpus file.
const WORK = workFolder();

const zoomText = (page) => page.textContent(".zoom__value");

describe("keyboard and zoom", () => {
  it("without a document only Ctrl+O acts", async () => {
    const { page, backend } = await suite.openApp();
    for (const key of ["Control+s", "Control+z", "e", "i", "Control+Shift+S"]) await page.keyboard.press(key);
    await page.waitForTimeout(50);
    assert.deepEqual(
      backend.calls.map((c) => c.cmd).filter((c) => !["app_info", "fonts", "open_requests", "update_check"].includes(c)),
      [],
    );
    let prompted = null;
    page.once("dialog", (d) => {
      prompted = d.message();
      return d.dismiss();
    });
    await page.keyboard.press("Control+o");
    await eventually(() => prompted === "Open a PDF");
    await page.context().close();
  });

  it("tool keys, zoom keys and steps, undo and save keys", async () => {
    const { page, backend } = await suite.openApp();
    const copy = copyInto(WORK, FOUR_PAGES);
    await openPdf(page, copy);
    for (const [key, label] of [["t", "Add text"], ["H", "Highlight"], ["w", "White-out"], ["b", "Box"], ["e", "Edit text"]]) {
      await page.keyboard.press(key);
      assert.equal(await page.textContent(".tool--on"), label);
    }
    assert.equal(await zoomText(page), "100%");
    await page.keyboard.press("Control+=");
    assert.equal(await zoomText(page), "125%");
    await page.keyboard.press("Control+0");
    await page.keyboard.press("Control+-");
    assert.equal(await zoomText(page), "80%");
    for (let i = 0; i < 9; i++) await page.click("button[aria-label='Larger']");
    assert.equal(await zoomText(page), "300%");
    for (let i = 0; i < 9; i++) await page.click("button[aria-label='Smaller']");
    assert.equal(await zoomText(page), "50%");
    await page.click(".zoom__value");
    assert.equal(await zoomText(page), "100%");

    // Keys typed in the new-text box stay there.
    await page.keyboard.press("t");
    const box = await page.locator(".page[data-page='0']").boundingBox();
    await page.mouse.click(box.x + 80, box.y + 80);
    await page.waitForSelector(".add__field");
    await page.keyboard.type("TEH");
    assert.equal(await page.inputValue(".add__field"), "TEH");
    assert.equal(await page.textContent(".tool--on"), "Add text");
    await page.keyboard.press("Escape");
    await page.waitForSelector(".add__field", { state: "detached" });

    await whiteOut(page, backend);
    await page.keyboard.press("Control+z");
    await eventually(() => backend.sent("pdf_undo").length === 1);
    await eventually(async () => (await page.textContent(".docname__meta")).startsWith("4 pages · not saved"));
    await whiteOut(page, backend);
    await page.keyboard.press("Control+s");
    await eventually(() => backend.sent("pdf_save").length === 1);
    assert.deepEqual(backend.sent("pdf_save")[0], { id: backend.doc.id, path: null });
    await page.waitForSelector(".toast:has-text('Saved as pdflatex-4-pages (edited).pdf.')");
    assert.equal(await page.textContent(".docname__meta"), "4 pages · 1 change · saved");
    const edited = copy.replace(/\.pdf$/, " (edited).pdf");
    assert.ok(qpdfAccepts(edited), "qpdf accepts the saved file");

    let suggested = null;
    const other = `${WORK}/other.pdf`;
    page.once("dialog", (d) => {
      suggested = d.defaultValue();
      return d.accept(other);
    });
    await page.keyboard.press("Control+Shift+S");
    await eventually(() => backend.sent("pdf_save").length === 2);
    assert.equal(suggested, edited);
    assert.deepEqual(backend.sent("pdf_save")[1], { id: backend.doc.id, path: other });
    await page.waitForSelector(".toast:has-text('Saved as other.pdf.')");
    assert.ok(qpdfAccepts(other), "qpdf accepts the copy");
    await page.context().close();
  });

  it("the fit width follows the document view: 320 at the least, 980 at the most", async () => {
    const { page } = await suite.openApp();
    await openPdf(page);
    const width = () => page.locator(".page[data-page='0']").evaluate((el) => el.getBoundingClientRect().width);
    assert.ok(Math.abs((await width()) - 980) < 0.5);
    await page.setViewportSize({ width: 380, height: 700 });
    await eventually(async () => Math.abs((await width()) - 320) < 0.5);
    await page.setViewportSize({ width: 800, height: 700 });
    const clientWidth = await page.locator(".doc-scroll").evaluate((el) => el.clientWidth);
    await eventually(async () => Math.abs((await width()) - (clientWidth - 72)) < 0.5);
    await page.context().close();
  });

  it("the font-size field keeps what is typed until blur or Enter, then holds it in range", async () => {
    const { page } = await suite.openApp();
    await openPdf(page);
    await page.keyboard.press("t");
    const field = page.locator("input[aria-label='Size in points']");
    await field.fill("2");
    assert.equal(await field.inputValue(), "2");
    await field.fill("200");
    assert.equal(await field.inputValue(), "200");
    await field.press("Enter");
    assert.equal(await field.inputValue(), "144");
    await field.fill("0");
    await page.click(".options__hint");
    assert.equal(await field.inputValue(), "12");
    await field.fill("18");
    await page.click(".options__hint");
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("vxr.options")).text.size);
    assert.equal(stored, 18);
    await page.context().close();
  });
});

describe("toasts and the update check", () => {
  it("at most three toasts, each for its lifetime, held while the pointer is over it", async () => {
    const { page } = await suite.openApp({
      before: async (p) => {
        // Installed at the real time, then paused ahead of it: pausing never goes back.
        await p.clock.install();
        await p.clock.pauseAt(new Date("2030-03-01T10:00:00Z"));
      },
      // A fake answer: the real back end asks the program's site, which a test cannot reach.
      handlers: { update_check: () => ({ available: false, version: "1.0.0", url: "" }) },
    });
    await page.evaluate(() => localStorage.setItem("vxr.updateChecked", JSON.stringify({ at: Date.now() })));
    for (let i = 0; i < 4; i++) {
      page.once("dialog", (d) => d.accept(`/tmp/not-${i}.txt`));
      await page.keyboard.press("Control+o");
      await eventually(async () => (await page.locator(".toast--error").count()) === Math.min(3, i + 1));
    }
    await page.clock.runFor(6990);
    assert.equal(await page.locator(".toast").count(), 3);
    await page.clock.runFor(20);
    await eventually(async () => (await page.locator(".toast").count()) === 0);

    await page.click("button[aria-label='Menu']");
    await page.click("text=Check for updates");
    await page.waitForSelector(".toast:has-text('You have the newest version.')");
    await page.hover(".toast");
    await page.clock.runFor(20000);
    assert.equal(await page.locator(".toast").count(), 1);
    await page.mouse.move(5, 5);
    await page.clock.runFor(4490);
    assert.equal(await page.locator(".toast").count(), 1);
    await page.clock.runFor(20);
    await eventually(async () => (await page.locator(".toast").count()) === 0);
    await page.context().close();
  });

  it("a toast with an action lasts 9 seconds and runs its action", async () => {
    const { page, backend } = await suite.openApp({
      before: async (p) => {
        // Installed at the real time, then paused ahead of it: pausing never goes back.
        await p.clock.install();
        await p.clock.pauseAt(new Date("2030-03-01T10:00:00Z"));
      },
    });
    await openPdf(page, copyInto(WORK, FOUR_PAGES, "toast.pdf"));
    await whiteOut(page, backend);
    await page.click(".btn--primary:has-text('Save')");
    await page.waitForSelector(".toast__action:has-text('Show in folder')");
    await page.clock.runFor(8990);
    assert.equal(await page.locator(".toast").count(), 1);
    await page.clock.runFor(20);
    await eventually(async () => (await page.locator(".toast").count()) === 0);
    await page.context().close();
  });

  it("checks for updates 4 seconds after start, at most once a day, across reloads", async () => {
    const start = new Date("2030-03-01T10:00:00Z").getTime();
    const { page, backend } = await suite.openApp({
      before: async (p) => {
        await p.clock.install();
        await p.clock.pauseAt(start);
      },
      // A fake answer: the real back end asks the program's site, which a test cannot make offer an update.
      handlers: { update_check: () => ({ available: true, version: "1.2.0", url: "https://folvane.example/get" }) },
    });
    await page.clock.runFor(3990);
    assert.equal(backend.sent("update_check").length, 0);
    await page.clock.runFor(20);
    await page.waitForSelector(".update:has-text('Version 1.2.0 is out.')");
    assert.equal(backend.sent("update_check").length, 1);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("vxr.updateChecked")).at);
    assert.ok(stored >= start + 4000 && stored < start + 5000);
    await page.click("button[aria-label='Later']");
    assert.equal(await page.locator(".update").count(), 0);

    await page.reload();
    await page.waitForSelector(".topbar");
    await page.clock.runFor(10000);
    assert.equal(backend.sent("update_check").length, 1);

    await page.clock.setSystemTime(start + 86_400_000 + 6000);
    await page.reload();
    await page.waitForSelector(".topbar");
    await page.clock.runFor(4010);
    await eventually(() => backend.sent("update_check").length === 2);
    await page.context().close();
  });
});

describe("leaving unsaved work", () => {
  it("asks before opening another PDF over unsaved changes", async () => {
    const { page, backend } = await suite.openApp();
    await openPdf(page);
    await whiteOut(page, backend);
    page.once("dialog", (d) => d.accept(FOUR_PAGES));
    await page.keyboard.press("Control+o");
    await page.waitForSelector(".dialog:has-text('Leave the changes unsaved?')");
    assert.equal(await page.textContent(".dialog__body"), "The changes to this PDF are not saved yet. Save first, or leave them out.");
    await page.click("text=Keep editing");
    await page.waitForSelector(".dialog", { state: "detached" });
    assert.equal(backend.sent("pdf_open").length, 1);

    page.once("dialog", (d) => d.accept(FOUR_PAGES));
    await page.keyboard.press("Control+o");
    await page.click(".dialog__actions button:has-text('Leave them')");
    await eventually(() => backend.sent("pdf_open").length === 2);
    await eventually(async () => (await page.textContent(".docname__meta")) === "4 pages");
    await page.context().close();
  });

  it("Escape closes the dialog and reaches no other handler", async () => {
    const { page } = await suite.openApp();
    await openPdf(page);
    await page.keyboard.press("t");
    const box = await page.locator(".page[data-page='0']").boundingBox();
    await page.mouse.click(box.x + 80, box.y + 80);
    await page.keyboard.type("unfinished");
    await page.click("button[aria-label='Close the PDF']");
    await page.waitForSelector(".dialog");
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), "Leave them");
    await page.keyboard.press("Escape");
    await page.waitForSelector(".dialog", { state: "detached" });
    assert.equal(await page.inputValue(".add__field"), "unfinished");
    // A press on the veil closes it too.
    await page.click("button[aria-label='Close the PDF']");
    await page.mouse.click(5, 400);
    await page.waitForSelector(".dialog", { state: "detached" });
    await page.click("button[aria-label='Close the PDF']");
    await page.click(".dialog__actions button:has-text('Leave them')");
    await page.waitForSelector(".start");
    await page.context().close();
  });
});

describe("changes and documents", () => {
  it("a change's reply is dropped when another document was opened meanwhile", async () => {
    let release;
    let answered = false;
    const { page, backend } = await suite.openApp({
      handlers: {
        // The real mark, held until the test lets its reply go.
        pdf_add_mark: async (a, b) => {
          await new Promise((r) => (release = r));
          try {
            return await b.forward("pdf_add_mark", a);
          } finally {
            answered = true;
          }
        },
      },
    });
    await openPdf(page);
    const first = backend.doc.id;
    await page.keyboard.press("h");
    const box = await page.locator(".page[data-page='0']").boundingBox();
    await page.mouse.move(box.x + 100, box.y + 100);
    await page.mouse.down();
    await page.mouse.move(box.x + 180, box.y + 150, { steps: 3 });
    await page.mouse.up();
    await eventually(() => release);
    page.once("dialog", (d) => d.accept(FOUR_PAGES.replace("pdflatex-4-pages.pdf", "pdflatex-4-pages.pdf")));
    await page.keyboard.press("Control+o");
    await eventually(() => backend.sent("pdf_open").length === 2);
    await eventually(async () => (await page.locator(".tool--on").textContent()) === "Edit text");
    const second = await page.evaluate(() => document.title);
    release();
    await eventually(() => answered);
    await page.waitForTimeout(300);
    assert.equal(await page.textContent(".docname__meta"), "4 pages");
    // Neither its reply nor its failure (the real back end has closed that document) reaches the screen.
    assert.equal(await page.locator(".toast").count(), 0);
    assert.equal(await page.evaluate(() => document.title), second);
    assert.ok(backend.sent("pdf_close").some((a) => a.id === first));
    await page.context().close();
  });

  it("saves the text beside the document under its name, as the back end reads it", async () => {
    const { page, backend } = await suite.openApp();
    const copy = copyInto(WORK, FOUR_PAGES, "text source.pdf");
    await openPdf(page, copy);
    let asked = null;
    const target = `${WORK}/words.txt`;
    page.once("dialog", (d) => {
      asked = [d.message(), d.defaultValue()];
      return d.accept(target);
    });
    await page.getByRole("button", { name: "Menu" }).click();
    await page.getByRole("menuitem", { name: "Save the text (.txt)…" }).click();
    await page.waitForSelector(".toast:has-text('Saved the text as words.txt.')");
    assert.deepEqual(asked, ["Save the text", `${WORK}/text source.txt`]);
    assert.deepEqual(backend.sent("pdf_export_text"), [{ id: backend.doc.id, path: target }]);
    assert.equal(await page.textContent(".toast__action"), "Show in folder");
    // Poppler reads the same words from the PDF.
    const words = (text) => text.replace(/^\uFEFF/, "").split(/\s+/).filter(Boolean);
    const ours = words(readFileSync(target, "utf8"));
    const poppler = words(execFileSync("pdftotext", ["-f", "1", "-l", "1", copy, "-"], { encoding: "utf8" }));
    assert.deepEqual(ours.slice(0, 40), poppler.slice(0, 40));
    await page.context().close();
  });

  it("the menu opens, closes on its button and on a press outside, and runs its entries", async () => {
    const { page } = await suite.openApp();
    await page.click("button[aria-label='Menu']");
    await page.waitForSelector(".menu");
    assert.deepEqual(
      await page.locator(".menu__label").allTextContents(),
      [
        "Open a PDF…",
        "Make a PDF from pictures…",
        "Save as…",
        "Save the text (.txt)…",
        "Save pages as pictures…",
        "Close the PDF",
        "Check for updates",
        "Contact support",
        "Open the log folder",
        "About",
      ],
    );
    assert.equal(await page.locator(".menu__item:disabled").count(), 4);
    await page.click("button[aria-label='Menu']");
    await page.waitForSelector(".menu", { state: "detached" });
    await page.click("button[aria-label='Menu']");
    await page.mouse.click(600, 600);
    await page.waitForSelector(".menu", { state: "detached" });
    await page.context().close();
  });
});
