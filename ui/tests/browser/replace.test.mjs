// Replacing a line of a real PDF through the interface, on the real back end: a click with the
// Edit text tool, typing, Enter, the page drawn again, Ctrl+Z, typing again and Ctrl+S, judged by
// the page's pictures in the browser and by pdftotext and qpdf on the saved file.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { basename, join } from "node:path";
import { FOUR_PAGES, openPdf, useSuite } from "./harness.mjs";
import { copyInto, eventually, pageGeometry, qpdfAccepts, workFolder } from "./support.mjs";

const suite = useSuite();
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

/** The first page's size and its text lines as pdftotext places them (points from the top left). */
function firstPageLines(path) {
  const xml = execFileSync("pdftotext", ["-f", "1", "-l", "1", "-bbox-layout", path, "-"], { encoding: "utf8" });
  const [, width, height] = xml.match(/<page width="([\d.]+)" height="([\d.]+)"/);
  const lines = [];
  for (const [, attributes, body] of xml.matchAll(/<line ([^>]*)>([\s\S]*?)<\/line>/g)) {
    const box = Object.fromEntries([...attributes.matchAll(/(\w+)="([\d.]+)"/g)].map(([, k, v]) => [k, Number(v)]));
    const words = [...body.matchAll(/<word [^>]*>([^<]*)<\/word>/g)].map(([, w]) => w);
    lines.push({ ...box, text: words.join(" ") });
  }
  return { size: { width: Number(width), height: Number(height) }, lines };
}

/** A page's text as pdftotext reads it. */
const pageText = (path) => execFileSync("pdftotext", ["-f", "1", "-l", "1", path, "-"], { encoding: "utf8" });
const occurrences = (text, part) => text.split(part).length - 1;

/**
 * Keeps the first page's current picture in the page under `name`: its size, or null while no
 * picture has loaded.
 */
const keepPicture = (page, name) =>
  page.evaluate((name) => {
    const img = document.querySelector(".page[data-page='0'] .page__img");
    if (!img?.complete || !img.naturalWidth) return null;
    const canvas = document.createElement("canvas");
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    const context = canvas.getContext("2d");
    context.drawImage(img, 0, 0);
    (window.__pictures ??= {})[name] = context.getImageData(0, 0, canvas.width, canvas.height);
    return { width: canvas.width, height: canvas.height };
  }, name);

/**
 * Pixels of the first page's current picture whose red, green or blue moved by more than 40 from
 * the kept picture `name`, counted inside the band (fractions of the height from the top) and
 * outside it; null while the picture showing is of another size or not loaded.
 */
async function pictureChanges(page, name, band) {
  if (!(await keepPicture(page, "now"))) return null;
  return page.evaluate(
    ({ name, band }) => {
      const a = window.__pictures[name];
      const b = window.__pictures.now;
      if (a.width !== b.width || a.height !== b.height) return null;
      const low = band.top * a.height;
      const high = band.bottom * a.height;
      let inside = 0;
      let outside = 0;
      for (let y = 0; y < a.height; y++) {
        const inBand = y + 0.5 >= low && y + 0.5 <= high;
        for (let x = 0, i = y * a.width * 4; x < a.width; x++, i += 4) {
          const moved =
            Math.abs(a.data[i] - b.data[i]) > 40 ||
            Math.abs(a.data[i + 1] - b.data[i + 1]) > 40 ||
            Math.abs(a.data[i + 2] - b.data[i + 2]) > 40;
          if (!moved) continue;
          if (inBand) inside++;
          else outside++;
        }
      }
      return { inside, outside };
    },
    { name, band },
  );
}

/** Clicks a pdftotext line near its left end with the Edit text tool; the picked block, the box open. */
async function clickLine(page, size, line) {
  const { box, scale } = await pageGeometry(page, 0, size);
  const reply = page.waitForResponse((r) => r.url().endsWith("/api/pdf_pick"));
  await page.mouse.click(box.x + (line.xMin + 8) * scale, box.y + ((line.yMin + line.yMax) / 2) * scale);
  const picked = await (await reply).json();
  assert.ok(picked.block, `a block at "${line.text}", not: ${picked.why}`);
  await page.waitForSelector(".edit__field");
  return picked.block;
}

/** Types a text over the open box's whole text, as a user does, and presses Enter. */
async function typeAndEnter(page, text) {
  await page.focus(".edit__field");
  await page.keyboard.press("Control+a");
  await page.keyboard.type(text);
  assert.equal(await page.inputValue(".edit__field"), text);
  await page.keyboard.press("Enter");
}

/** The band the line may change in, as fractions of the page's height from the top. */
function lineBand(block, size) {
  const line = block.lines[0];
  return {
    top: (size.height - (line.rect.top + 0.6 * line.size)) / size.height,
    bottom: (size.height - (line.rect.bottom - 0.6 * line.size)) / size.height,
  };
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
    what: "a memo by cairo and Pango (TrueType subsets; letters and digits the subset lacks)",
    source: pangoMemo,
    line: 1,
    first: "Totals were checked by the new clerk on Friday",
    second: "Zoë fixed 2024 totals: QUAY & JETTY",
  },
];

describe("replacing text on the real back end", () => {
  for (const c of CASES) {
    it(`${c.what}: Enter sets the line, Ctrl+Z restores the page, Ctrl+S writes the (edited) file`, async (t) => {
      const needed = ["pdf_pick", "pdf_replace", "pdf_undo", "pdf_save", "pdf_render"];
      if (!needed.every((cmd) => suite.server.real.has(cmd))) return t.skip("the real back end does not replace text yet");
      const source = c.source();
      const copy = copyInto(work, source, `${c.line}-${basename(source)}`);
      const { size, lines } = firstPageLines(copy);
      const line = lines[c.line];
      const old = line.text;
      assert.equal(occurrences(pageText(copy), old), 1, `the old line "${old}" occurs once`);

      const { page, backend } = await suite.openApp();
      await openPdf(page, copy);
      assert.equal(await page.textContent(".tool--on"), "Edit text");
      const shown = await eventually(() => keepPicture(page, "original"));
      assert.ok(shown.width > 300, `a picture of the page, ${shown.width} px wide`);

      // Click, type, Enter: the page is drawn again with the new line, and nothing else changes.
      const block = await clickLine(page, size, line);
      assert.equal(block.page, 0);
      assert.equal(await page.inputValue(".edit__field"), block.lines.map((l) => l.text).join("\n"));
      assert.equal(block.lines.length, 1, "the click picks the one line");
      assert.equal(block.lines[0].text.replace(/\s+/g, " "), old);
      const band = lineBand(block, size);
      await typeAndEnter(page, c.first);
      await page.waitForSelector(".edit__field", { state: "detached" });
      assert.equal(await page.locator(".toast--error").count(), 0);
      assert.deepEqual(backend.sent("pdf_replace").at(-1), { id: backend.doc.id, block, texts: [c.first], align: block.align });
      await eventually(async () => (await page.textContent(".docname__meta")).includes("1 change"));
      const changed = await eventually(async () => {
        const d = await pictureChanges(page, "original", band);
        return d && d.inside > 0 ? d : null;
      });
      assert.equal(changed.outside, 0, `pixels changed outside the line's band: ${changed.outside}`);

      // The line reads back as the new text.
      await clickLine(page, size, line);
      assert.equal(await page.inputValue(".edit__field"), c.first);
      await page.keyboard.press("Escape");
      await page.waitForSelector(".edit__field", { state: "detached" });

      // Ctrl+Z gives the original page back, to the pixel, and its text with it.
      await page.keyboard.press("Control+z");
      await eventually(() => backend.sent("pdf_undo").length === 1);
      await eventually(async () => {
        const d = await pictureChanges(page, "original", band);
        return d && d.inside === 0 && d.outside === 0;
      });
      await clickLine(page, size, line);
      assert.equal((await page.inputValue(".edit__field")).replace(/\s+/g, " "), old);

      // Typed again and saved: the "(edited)" file beside the document holds the second text only.
      await typeAndEnter(page, c.second);
      await page.waitForSelector(".edit__field", { state: "detached" });
      await eventually(async () => {
        const d = await pictureChanges(page, "original", band);
        return d && d.inside > 0;
      });
      await page.keyboard.press("Control+s");
      const edited = copy.replace(/\.pdf$/, " (edited).pdf");
      await page.waitForSelector(`.toast:has-text('Saved as ${basename(edited)}.')`);
      assert.equal(backend.doc.savedTo, edited);
      assert.match(await page.textContent(".docname__meta"), / · 1 change · saved$/);
      const text = pageText(edited);
      assert.ok(text.includes(c.second), `pdftotext reads "${c.second}" in:\n${text}`);
      assert.ok(!text.includes(c.first), "the undone text is not in the file");
      assert.equal(occurrences(text, old), 0, "the old line is gone");
      assert.ok(qpdfAccepts(edited), "qpdf accepts the saved file");
      assert.equal(occurrences(pageText(copy), old), 1, "the opened file is left as it was");
      await page.context().close();
    });
  }

  it("a line whose new text has characters its font lacks is set all the same and saved", async (t) => {
    const needed = ["pdf_pick", "pdf_replace", "pdf_save", "pdf_render"];
    if (!needed.every((cmd) => suite.server.real.has(cmd))) return t.skip("the real back end does not replace text yet");
    const copy = copyInto(work, FOUR_PAGES, "lacking.pdf");
    const { size, lines } = firstPageLines(copy);
    const line = lines[0];
    const { page, backend } = await suite.openApp();
    await openPdf(page, copy);
    await eventually(() => keepPicture(page, "original"));
    const block = await clickLine(page, size, line);
    const band = lineBand(block, size);
    // Computer Modern has no Cyrillic and no snowman: they come from a font of this computer.
    const wanted = "Hello, here is some text: Ωж☃ and more";
    await typeAndEnter(page, wanted);
    await page.waitForSelector(".edit__field", { state: "detached" });
    assert.equal(await page.locator(".toast--error").count(), 0);
    await eventually(() => backend.sent("pdf_replace").length === 1);
    await eventually(async () => (await page.textContent(".docname__meta")).includes("1 change"));
    const changed = await eventually(async () => {
      const d = await pictureChanges(page, "original", band);
      return d && d.inside > 0 ? d : null;
    });
    assert.equal(changed.outside, 0, `pixels changed outside the line's band: ${changed.outside}`);

    await page.keyboard.press("Control+s");
    const edited = copy.replace(/\.pdf$/, " (edited).pdf");
    await page.waitForSelector(`.toast:has-text('Saved as ${basename(edited)}.')`);
    const text = pageText(edited);
    for (const part of ["Ωж☃", "and more"]) assert.ok(text.includes(part), `pdftotext reads "${part}" in:\n${text}`);
    assert.equal(occurrences(text, line.text), 0, "the old line is gone");
    assert.ok(qpdfAccepts(edited), "qpdf accepts the saved file");
    await page.context().close();
  });
});
