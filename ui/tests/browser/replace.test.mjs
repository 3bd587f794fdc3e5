// Replacing a line of a real PDF through the interface, on the real back end: a click with the
// Edit text tool, typing, Enter, the page drawn again, Ctrl+Z, typing again and Ctrl+S, judged by
// the page's pictures in the browser and by pdftotext and qpdf on the saved file. A line edited
// again, after a cover or an undo, has its cases in replace_again.test.mjs.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { basename, join } from "node:path";
import { CORPUS, FOUR_PAGES, openPdf, useSuite } from "./harness.mjs";
import { copyInto, eventually, keepPicture, pageGeometry, qpdfAccepts, workFolder } from "./support.mjs";
import * as replacing from "./replace_support.mjs";

const suite = useSuite();
/** The memo LibreOffice writes in convert mode (pdf-library/model/producers/memo.fodt). */
function libreOfficeMemo() {
  const path = join(replacing.PRODUCER_PDFS, "libreoffice/memo.pdf");
  assert.ok(existsSync(path), `${path} is made by the build's producer_pdfs target`);
  return path;
}
// Saving writes beside the document, so every case works on a copy in a folder of its own.
const work = workFolder();

/** A short memo laid out by Pango and written by cairo, as `pango-view` makes it. */
function pangoMemo() {
  const source = join(work, "memo.txt");
  writeFileSync(source, "Quarterly report for the harbour office\nTotals were checked by the clerk on Monday\n");
  const path = join(work, "pango-memo.pdf");
  execFileSync("pango-view", ["-q", "--font=DejaVu Serif 14", "--width=400", "--margin=36", `--output=${path}`, source]);
  return path;
}

/**
 * A scan with Tesseract's invisible text over it, as its PDF output makes one: the corpus's
 * LibreOffice page drawn by Poppler at 200 dpi in grey and read by the tesseract command.
 */
function tesseractScan() {
  const source = join(CORPUS, "002-trivial-libre-office-writer/002-trivial-libre-office-writer.pdf");
  const stem = join(work, "scan");
  execFileSync("pdftoppm", ["-q", "-r", "200", "-f", "1", "-l", "1", "-gray", "-singlefile", "-png", source, stem]);
  execFileSync("tesseract", [`${stem}.png`, stem, "pdf"], { stdio: "ignore", env: { ...process.env, OMP_THREAD_LIMIT: "1" } });
  return `${stem}.pdf`;
}

const CASES = [
  {
    what: "a pdfLaTeX page of the corpus (a Type 1 subset)",
    source: () => FOUR_PAGES,
    line: 0,
    first: "Hello, here is some text with a new meaning.",
    second: "Hello, here is a text typed after the undo.",
  },
  {
    what: "a memo by cairo and Pango (TrueType subsets; letters and digits the subset lacks), its (edited) name taken",
    source: pangoMemo,
    line: 1,
    first: "Totals were checked by the new clerk on Friday",
    second: "Zoë fixed 2024 totals: QUAY & JETTY",
    taken: true,
  },
  {
    what: "a LibreOffice memo (a justified line with ligatures)",
    source: libreOfficeMemo,
    line: 1,
    first: "The office floor is quiet. Fine waffles fill five rooms; the",
    second: "Offices fly flags: fifty-five of them fill the field; the",
  },
];

describe("replacing text on the real back end", () => {
  for (const c of CASES) {
    it(`${c.what}: Enter sets the line, Ctrl+Z restores the page, Ctrl+S writes the (edited) file`, async () => {
      const source = c.source();
      const folder = join(work, String(CASES.indexOf(c)));
      mkdirSync(folder);
      const copy = copyInto(folder, source);
      const { size, lines } = replacing.firstPageLines(copy);
      const line = lines[c.line];
      const old = line.text;
      assert.equal(replacing.occurrences(replacing.pageText(copy), old), 1, `the old line "${old}" occurs once`);
      // A file already there keeps its name and bytes: the save takes the next free name.
      const taken = copy.replace(/\.pdf$/, " (edited).pdf");
      if (c.taken) writeFileSync(taken, "kept");
      const edited = c.taken ? copy.replace(/\.pdf$/, " (edited 2).pdf") : taken;

      const { page, backend } = await suite.openApp();
      await openPdf(page, copy);
      assert.equal(await page.textContent(".tool--on"), "Edit text");
      const shown = await eventually(() => keepPicture(page, "original"));
      assert.ok(shown.width > 300, `a picture of the page, ${shown.width} px wide`);
      const thumb = await eventually(() => replacing.thumbPrint(page));

      // Click, type, Enter: the page is drawn again with the new line, and nothing else changes;
      // the pages panel's picture follows.
      const block = await replacing.clickLine(page, size, line);
      assert.equal(block.page, 0);
      assert.equal(await page.inputValue(".edit__field"), block.lines.map((l) => l.text).join("\n"));
      assert.equal(block.lines.length, 1, "the click picks the one line");
      assert.equal(block.lines[0].text.replace(/\s+/g, " "), old);
      const band = replacing.lineBand(block, size);
      await replacing.typeAndEnter(page, c.first);
      await page.waitForSelector(".edit__field", { state: "detached" });
      assert.equal(await page.locator(".toast--error").count(), 0);
      assert.deepEqual(backend.sent("pdf_replace").at(-1), { id: backend.doc.id, block, texts: [c.first], align: block.align });
      await replacing.metaSays(page, " · 1 change · not saved");
      await replacing.pictureChangedInBand(page, "original", band);
      await keepPicture(page, "first");
      await eventually(async () => ![null, thumb].includes(await replacing.thumbPrint(page)));

      // The line reads back as the new text.
      await replacing.boxLine(page, size, line);
      assert.equal(await page.inputValue(".edit__field"), c.first);
      await page.keyboard.press("Escape");
      await page.waitForSelector(".edit__field", { state: "detached" });

      // Ctrl+Z gives the original page back, to the pixel, its thumbnail and its text with it.
      await page.keyboard.press("Control+z");
      await eventually(() => backend.sent("pdf_undo").length === 1);
      await replacing.pictureIsBack(page, "original");
      await eventually(async () => (await replacing.thumbPrint(page)) === thumb);
      await replacing.clickLine(page, size, line);
      assert.equal((await page.inputValue(".edit__field")).replace(/\s+/g, " "), old);

      // Typed again: a picture of its own, not the first text's brought back.
      await replacing.typeAndEnter(page, c.second);
      await page.waitForSelector(".edit__field", { state: "detached" });
      await replacing.pictureChangedInBand(page, "first", band);
      await replacing.pictureChangedInBand(page, "original", band);

      // Ctrl+S writes the "(edited)" file beside the document: the second text only.
      await page.keyboard.press("Control+s");
      await page.waitForSelector(`.toast:has-text('Saved as ${basename(edited)}.')`);
      assert.equal(backend.doc.savedTo, edited);
      await replacing.metaSays(page, " · 1 change · saved");
      const text = replacing.pageText(edited);
      assert.ok(text.includes(c.second), `pdftotext reads "${c.second}" in:\n${text}`);
      assert.ok(!text.includes(c.first), "the undone text is not in the file");
      assert.equal(replacing.occurrences(text, old), 0, "the old line is gone");
      assert.ok(qpdfAccepts(edited), "qpdf accepts the saved file");
      assert.equal(replacing.occurrences(replacing.pageText(copy), old), 1, "the opened file is left as it was");
      if (c.taken) assert.equal(readFileSync(taken, "utf8"), "kept");

      // Undone after saving and saved again: the same file, with the old line back.
      await page.keyboard.press("Control+z");
      await replacing.pictureIsBack(page, "original");
      await page.keyboard.press("Control+s");
      await eventually(() => backend.sent("pdf_save").length === 2);
      await replacing.metaSays(page, " · saved");
      const again = replacing.pageText(edited);
      assert.equal(replacing.occurrences(again, old), 1, `the old line is back in:\n${again}`);
      assert.ok(!again.includes(c.second), "the text undone after saving is not in the file");
      assert.ok(qpdfAccepts(edited), "qpdf accepts the file saved again");
      await page.context().close();
    });
  }

  it("a number in a right-aligned column keeps the column's right edge (LibreOffice)", async () => {
    const copy = copyInto(work, libreOfficeMemo(), "column.pdf");
    const { size, lines } = replacing.firstPageLines(copy);
    const line = lines.find((l) => l.text === "12.50");
    assert.ok(line, "the memo's number column");
    const { page, backend } = await suite.openApp();
    await openPdf(page, copy);
    await eventually(() => keepPicture(page, "original"));
    const block = await replacing.clickLine(page, size, line);
    await page.click("button[title='Keep the right edge']");
    await replacing.typeAndEnter(page, "7.25");
    await page.waitForSelector(".edit__field", { state: "detached" });
    assert.equal(backend.sent("pdf_replace").at(-1).align, "RIGHT");
    await replacing.pictureChangedInBand(page, "original", replacing.lineBand(block, size));
    // Read back: the new number's box ends where the old one's did, on the same baseline. The
    // memo's subset has no 7, so the number is set in the installed DejaVu Sans.
    const { box, scale } = await pageGeometry(page, 0, size);
    const reply = page.waitForResponse((r) => r.url().endsWith("/api/pdf_pick"));
    await page.mouse.click(box.x + (line.xMax - 4) * scale, box.y + ((line.yMin + line.yMax) / 2) * scale);
    const [now] = (await (await reply).json()).block.lines;
    assert.equal(now.text, "7.25");
    assert.ok(Math.abs(now.rect.right - block.rect.right) <= 0.01, `right edge ${now.rect.right} against ${block.rect.right}`);
    assert.equal(now.baseline, block.lines[0].baseline);
    await page.keyboard.press("Escape");

    await page.keyboard.press("Control+s");
    const edited = copy.replace(/\.pdf$/, " (edited).pdf");
    await page.waitForSelector(`.toast:has-text('Saved as ${basename(edited)}.')`);
    const after = replacing.firstPageLines(edited).lines.find((l) => l.text === "7.25");
    assert.ok(after, "pdftotext finds the new number");
    // pdftotext's box ends at the last glyph's advance, the picked box at its ink: they part by
    // the difference of the digits' right side bearings, a fraction of a point at 10 pt.
    assert.ok(Math.abs(after.xMax - line.xMax) < 0.3, `right edge ${after.xMax} against ${line.xMax}`);
    assert.ok(after.yMin < line.yMax && after.yMax > line.yMin, "on the same line");
    assert.ok(!replacing.firstPageLines(edited).lines.some((l) => l.text === "12.50"), "the old number is gone");
    assert.ok(qpdfAccepts(edited), "qpdf accepts the saved file");
    await page.context().close();
  });

  it("a word of a groff two-column page (through ps2pdf): the other column stays, the line reads the new words", async () => {
    const source = join(replacing.PRODUCER_PDFS, "groff/columns-ps2pdf.pdf");
    assert.ok(existsSync(source), `${source} is made by the build's producer_pdfs target`);
    const copy = copyInto(work, source, "columns.pdf");
    const { size, lines } = replacing.firstPageLines(copy);
    const middle = size.width / 2;
    const line = lines.find((l) => l.xMax < middle && l.text.includes("white letters"));
    assert.ok(line, "a line of the left column");
    const otherColumn = (all) => all.filter((l) => l.xMin > middle).map((l) => l.words);
    const wanted = line.text.replace("white", "red");
    const { page } = await suite.openApp();
    await openPdf(page, copy);
    await eventually(() => keepPicture(page, "original"));
    const block = await replacing.clickLine(page, size, line);
    assert.ok(block.rect.right < middle, "the pick keeps to its column");
    await replacing.typeAndEnter(page, wanted);
    await page.waitForSelector(".edit__field", { state: "detached" });
    assert.equal(await page.locator(".toast--error").count(), 0);
    await replacing.pictureChangedInBand(page, "original", replacing.lineBand(block, size));

    await page.keyboard.press("Control+s");
    const edited = copy.replace(/\.pdf$/, " (edited).pdf");
    await page.waitForSelector(`.toast:has-text('Saved as ${basename(edited)}.')`);
    const after = replacing.firstPageLines(edited);
    // The other column's words, their text and their places, are as they were.
    assert.deepEqual(otherColumn(after.lines), otherColumn(lines));
    // The edited line reads the new words in order, none on top of the next.
    const now = after.lines.find((l) => l.xMax < middle && Math.abs(l.yMin - line.yMin) < 1);
    assert.ok(now, "the edited line is where it was");
    assert.equal(now.text, wanted);
    for (let i = 1; i < now.words.length; i++) {
      assert.ok(now.words[i].xMin >= now.words[i - 1].xMax - 0.1, `"${now.words[i - 1].text}" and "${now.words[i].text}" do not overlap`);
    }
    assert.ok(qpdfAccepts(edited), "qpdf accepts the saved file");
    await page.context().close();
  });

  // Columns about one em apart, closer than a click reaches along a line: the pick and the new
  // text keep to the right column, and the left column keeps every pixel and every word.
  const NARROW_COLUMNS = [
    { what: "groff ms through ps2pdf", file: "groff/narrow-gutter-ps2pdf.pdf", line: "payment of the yearly fee", from: "yearly", to: "winter" },
    { what: "a LibreOffice section", file: "libreoffice/columns.pdf", line: "open to anyone who wants", from: "learn", to: "sail" },
  ];
  for (const c of NARROW_COLUMNS) {
    it(`a line of the right column of two close columns (${c.what}): the left column stays as it was`, async () => {
      const source = join(replacing.PRODUCER_PDFS, c.file);
      assert.ok(existsSync(source), `${source} is made by the build's producer_pdfs target`);
      const copy = copyInto(work, source, `narrow-${NARROW_COLUMNS.indexOf(c)}.pdf`);
      const { size, lines } = replacing.firstPageLines(copy);
      const line = lines.find((l) => l.text.startsWith(c.line));
      assert.ok(line, `"${c.line}" on the page`);
      const leftColumn = (all) => all.filter((l) => l.xMax < line.xMin).map((l) => l.words);
      assert.ok(
        leftColumn(lines).some((l) => l[0].yMin < line.yMax && l[0].yMax > line.yMin),
        "the left column has a line beside the clicked one",
      );
      const { page } = await suite.openApp();
      await openPdf(page, copy);
      await eventually(() => keepPicture(page, "original"));
      const block = await replacing.clickLine(page, size, line);
      assert.equal(block.lines.length, 1);
      assert.equal(block.lines[0].text.replace(/\s+/g, " ").trim(), line.text, "the click picks the right column's line only");
      assert.ok(block.rect.left > line.xMin - 1, `the pick starts at ${block.rect.left}, in its column at ${line.xMin}`);
      const wanted = line.text.replace(c.from, c.to);
      await replacing.typeAndEnter(page, wanted);
      await page.waitForSelector(".edit__field", { state: "detached" });
      assert.equal(await page.locator(".toast--error").count(), 0);
      // Pixels change on the line's band right of the gutter and nowhere else.
      const gutter = (leftColumn(lines).flat().reduce((x, w) => Math.max(x, w.xMax), 0) + line.xMin) / 2;
      await replacing.pictureChangedInBand(page, "original", { ...replacing.lineBand(block, size), left: gutter / size.width, right: 1 });

      await page.keyboard.press("Control+s");
      const edited = copy.replace(/\.pdf$/, " (edited).pdf");
      await page.waitForSelector(`.toast:has-text('Saved as ${basename(edited)}.')`);
      const after = replacing.firstPageLines(edited);
      // Saving may write a number shorter: a place counts as kept within a hundredth of a point.
      const placed = (words) => words.flat().map((w) => [w.text, ...[w.xMin, w.yMin, w.xMax, w.yMax].map((v) => Math.round(v * 100))]);
      const [kept, was] = [placed(leftColumn(after.lines)), placed(leftColumn(lines))];
      assert.equal(kept.length, was.length, "the left column's words");
      kept.forEach((w, i) => {
        assert.equal(w[0], was[i][0]);
        assert.ok(w.slice(1).every((v, k) => Math.abs(v - was[i][k + 1]) <= 1), `"${w[0]}" stays where it was`);
      });
      const now = after.lines.find((l) => l.xMin >= gutter && Math.abs(l.yMin - line.yMin) < 1);
      assert.ok(now, "the edited line is where it was");
      assert.equal(now.text, wanted);
      assert.ok(qpdfAccepts(edited), "qpdf accepts the saved file");
      await page.context().close();
    });
  }

  it("a table row (groff's tbl through ps2pdf) with a character its font lacks keeps its columns", async () => {
    const source = join(replacing.PRODUCER_PDFS, "groff/report-ps2pdf.pdf");
    assert.ok(existsSync(source), `${source} is made by the build's producer_pdfs target`);
    const copy = copyInto(work, source, "table.pdf");
    const { size, lines } = replacing.firstPageLines(copy);
    // tbl sets each cell apart: the label's line and the amount's, on one baseline.
    const label = lines.find((l) => l.text === "Waffles");
    const amount = lines.find((l) => l.text === "12.50" && Math.abs(l.yMin - label.yMin) < 1);
    assert.ok(label && amount, "the table's first row");
    const { page } = await suite.openApp();
    await openPdf(page, copy);
    await eventually(() => keepPicture(page, "original"));
    const block = await replacing.clickLine(page, size, label);
    // Times has no snowman: the new label needs a font of this computer.
    const wanted = block.lines[0].text.replace(/^(\S+)/, "$1 \u2603");
    await replacing.typeAndEnter(page, wanted);
    await page.waitForSelector(".edit__field", { state: "detached" });
    assert.equal(await page.locator(".toast--error").count(), 0);
    await replacing.pictureChangedInBand(page, "original", replacing.lineBand(block, size));

    await page.keyboard.press("Control+s");
    const edited = copy.replace(/\.pdf$/, " (edited).pdf");
    await page.waitForSelector(`.toast:has-text('Saved as ${basename(edited)}.')`);
    const onRow = (l) => (l.yMin + l.yMax) / 2 > label.yMin && (l.yMin + l.yMax) / 2 < label.yMax;
    const row = replacing.firstPageLines(edited).lines.filter(onRow).sort((a, b) => a.xMin - b.xMin);
    assert.equal(row.map((l) => l.text).join(" ").normalize("NFKC"), "Waffles \u2603 12.50");
    // The label starts and the amount ends where they did: the row keeps its two columns.
    assert.ok(Math.abs(row[0].xMin - label.xMin) < 0.5, `the label starts at ${row[0].xMin}, not ${label.xMin}`);
    assert.ok(Math.abs(row.at(-1).xMax - amount.xMax) < 0.5, `the amount ends at ${row.at(-1).xMax}, not ${amount.xMax}`);
    assert.ok(qpdfAccepts(edited), "qpdf accepts the saved file");
    await page.context().close();
  });

  it("a line of a scan: Page letters draws it in the scan's own letters and its hidden words go with it", async () => {
    const copy = tesseractScan();
    const { size, lines } = replacing.firstPageLines(copy);
    const line = lines[1];
    const old = line.text;
    assert.equal(replacing.occurrences(replacing.pageText(copy), old), 1, `the hidden line "${old}" occurs once`);
    const { page, backend } = await suite.openApp();
    await openPdf(page, copy);
    await eventually(() => keepPicture(page, "original"));

    // The click reads the line from the picture: the box offers the scan's own letters.
    const block = await replacing.clickLine(page, size, line);
    assert.ok(block.drawn, "a block read from the picture");
    const band = replacing.lineBand(block, size);
    await page.click("text=Page letters");
    const wanted = "dolor sit amet magna diam";
    await replacing.typeAndEnter(page, wanted);
    await page.waitForSelector(".edit__field", { state: "detached" });
    assert.equal(backend.sent("pdf_replace").at(-1).block.drawn.fromPage, true);
    await page.waitForSelector(".toast:has-text('Set in letters cut from this page.')");
    assert.equal(await page.locator(".toast--error").count(), 0);
    await replacing.pictureChangedInBand(page, "original", band);

    await page.keyboard.press("Control+s");
    const edited = copy.replace(/\.pdf$/, " (edited).pdf");
    await page.waitForSelector(`.toast:has-text('Saved as ${basename(edited)}.')`);
    const text = replacing.pageText(edited);
    assert.ok(text.includes(wanted), `pdftotext reads "${wanted}" in:\n${text}`);
    assert.equal(replacing.occurrences(text, old), 0, "the line's hidden words are gone");
    assert.equal(replacing.occurrences(text, lines[2].text), 1, "the next line keeps its hidden words");
    assert.ok(qpdfAccepts(edited), "qpdf accepts the saved file");
    await page.context().close();
  });

  it("a line whose new text has characters its font lacks is set all the same and saved", async () => {
    const copy = copyInto(work, FOUR_PAGES, "lacking.pdf");
    const { size, lines } = replacing.firstPageLines(copy);
    const line = lines[0];
    const { page, backend } = await suite.openApp();
    await openPdf(page, copy);
    await eventually(() => keepPicture(page, "original"));
    const block = await replacing.clickLine(page, size, line);
    // Computer Modern has no Cyrillic and no snowman: the line is set in a font of this computer.
    const wanted = "Hello, here is some text: Ωж☃ and more";
    await replacing.typeAndEnter(page, wanted);
    await page.waitForSelector(".edit__field", { state: "detached" });
    assert.equal(await page.locator(".toast--error").count(), 0);
    await page.waitForSelector(".toast:has-text('This computer does not have Computer Modern, so the new text is set in')");
    assert.equal(backend.sent("pdf_replace").length, 1);
    await replacing.metaSays(page, " · 1 change · not saved");
    await replacing.pictureChangedInBand(page, "original", replacing.lineBand(block, size));
    await replacing.boxLine(page, size, line);
    assert.equal(await page.inputValue(".edit__field"), wanted);
    await page.keyboard.press("Escape");

    await page.keyboard.press("Control+s");
    const edited = copy.replace(/\.pdf$/, " (edited).pdf");
    await page.waitForSelector(`.toast:has-text('Saved as ${basename(edited)}.')`);
    const text = replacing.pageText(edited);
    assert.ok(text.includes(wanted), `pdftotext reads "${wanted}" in:\n${text}`);
    assert.equal(replacing.occurrences(text, line.text), 0, "the old line is gone");
    assert.ok(qpdfAccepts(edited), "qpdf accepts the saved file");
    await page.context().close();
  });
});
