// A line edited again through the interface, on the real back end: a line set over a cover is
// picked as it shows and changed once more, and an edit undone and made again gives the same page.
// Judged by the page's pictures in the browser and by pdftotext and qpdf on the saved file.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { basename, join } from "node:path";
import { openPdf, useSuite } from "./harness.mjs";
import { copyInto, eventually, keepPicture, qpdfAccepts, workFolder } from "./support.mjs";
import * as replacing from "./replace_support.mjs";

const suite = useSuite();
// Saving writes beside the document, so every case works on a copy in a folder of its own.
const work = workFolder();

describe("editing a line again on the real back end", () => {
  // groff's man page through Ghostscript: a character none of the page's fonts has comes from a font
  // of this computer. Undone and typed again, it gives the same page, and a later edit that needs
  // another new character still goes through.
  it("an edit undone and made again gives the same page, and later new characters still work (groff man page)", async () => {
    const copy = copyInto(work, join(replacing.PRODUCER_PDFS, "groff/man-ps2pdf.pdf"), "man-again.pdf");
    const { size, lines } = replacing.firstPageLines(copy);
    const line = lines.find((l) => l.text.endsWith("time zone."));
    assert.ok(line, "the man page has its line ending in the time zone");
    const { page, backend } = await suite.openApp();
    await openPdf(page, copy);
    await eventually(() => keepPicture(page, "original"));
    const block = await replacing.clickLine(page, size, line);
    const wanted = block.lines[0].text.replace(/time zone\.$/, "time zone \u00a9");
    await replacing.typeAndEnter(page, wanted);
    await page.waitForSelector(".edit__field", { state: "detached" });
    assert.equal(await page.locator(".toast--error").count(), 0);
    await replacing.pictureChangedInBand(page, "original", replacing.lineBand(block, size));
    await keepPicture(page, "first");

    await page.keyboard.press("Control+z");
    await eventually(() => backend.sent("pdf_undo").length === 1);
    await replacing.pictureIsBack(page, "original");
    await replacing.clickLine(page, size, line);
    await replacing.typeAndEnter(page, wanted);
    await page.waitForSelector(".edit__field", { state: "detached" });
    assert.equal(await page.locator(".toast--error").count(), 0, "the same edit is not refused the second time");
    await replacing.pictureIsBack(page, "first");

    const other = lines.find((l) => l.text.startsWith("DESCRIPTION"));
    assert.ok(other, "the man page has its DESCRIPTION heading");
    await replacing.clickLine(page, size, other);
    await replacing.typeAndEnter(page, "DESCRIPTION \u2248");
    await page.waitForSelector(".edit__field", { state: "detached" });
    assert.equal(await page.locator(".toast--error").count(), 0, "a later edit with a new character is not refused");
    await replacing.metaSays(page, " · 2 changes · not saved");

    await page.keyboard.press("Control+s");
    const edited = copy.replace(/\.pdf$/, " (edited).pdf");
    await page.waitForSelector(`.toast:has-text('Saved as ${basename(edited)}.')`);
    const text = replacing.pageText(edited);
    assert.ok(text.includes("time zone \u00a9"), `pdftotext reads the first edit in:\n${text}`);
    assert.ok(text.includes("DESCRIPTION \u2248"), `pdftotext reads the later edit in:\n${text}`);
    assert.ok(qpdfAccepts(edited), "qpdf accepts the saved file");
    await page.context().close();
  });

  // Chromium clips a printed page to its printable area. A longer word moves the line's comma past
  // that clip when the line is rewritten in place, so the line is covered and set anew: a click on
  // it then picks the new words (not the old ones beneath, nor both), which can be changed again.
  it("a line set over a cover is picked as it shows, edited again and saved", async () => {
    const folder = join(work, "covered");
    mkdirSync(folder);
    const source = join(folder, "clipped.txt");
    writeFileSync(
      source,
      "%%MediaBox 0 0 612 792\n%%Font F1 Helvetica\nq 0 0 544.2 792 re W n BT /F1 10 Tf 488.76 700 Td (Book early,) Tj ET Q\n",
    );
    const copy = join(folder, "clipped.pdf");
    execFileSync("mutool", ["create", "-o", copy, source]);
    const { size, lines } = replacing.firstPageLines(copy);
    const [line] = lines;
    assert.equal(line.text, "Book early,");
    const { page, backend } = await suite.openApp();
    await openPdf(page, copy);
    await eventually(() => keepPicture(page, "original"));

    await replacing.clickLine(page, size, line);
    await replacing.typeAndEnter(page, "Book at \u00d6BB,");
    await page.waitForSelector(".toast:has-text('the old words are covered')");
    await replacing.metaSays(page, " · 1 change · not saved");

    // A click and a box on the line both pick what it shows now.
    await replacing.clickLine(page, size, line);
    assert.equal(await page.inputValue(".edit__field"), "Book at \u00d6BB,");
    await page.keyboard.press("Escape");
    await page.waitForSelector(".edit__field", { state: "detached" });
    await replacing.boxLine(page, size, line);
    assert.equal(await page.inputValue(".edit__field"), "Book at \u00d6BB,");
    await page.keyboard.press("Escape");
    await page.waitForSelector(".edit__field", { state: "detached" });

    // Changed again: accepted, and it reads back as typed.
    await replacing.clickLine(page, size, line);
    await replacing.typeAndEnter(page, "Book late at \u00d6BB,");
    await page.waitForSelector(".edit__field", { state: "detached" });
    assert.equal(await page.locator(".toast--error").count(), 0);
    assert.equal(backend.sent("pdf_replace").length, 2);
    await replacing.metaSays(page, " · 2 changes · not saved");
    await replacing.clickLine(page, size, line);
    assert.equal(await page.inputValue(".edit__field"), "Book late at \u00d6BB,");
    await page.keyboard.press("Escape");

    await page.keyboard.press("Control+s");
    const edited = copy.replace(/\.pdf$/, " (edited).pdf");
    await page.waitForSelector(`.toast:has-text('Saved as ${basename(edited)}.')`);
    // The old words stay in the file beneath the cover, so pdftotext reads them too: every word of
    // the last text is among what it reads.
    const read = replacing.pageText(edited);
    for (const word of ["late", "\u00d6BB,"]) assert.ok(read.includes(word), `pdftotext reads "${word}" in:\n${read}`);
    assert.ok(qpdfAccepts(edited), "qpdf accepts the saved file");
    await page.context().close();
  });
});
