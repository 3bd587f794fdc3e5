import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { FOUR_PAGES, openPdf, useSuite } from "./harness.mjs";
import { A4, eventually, pageGeometry, workFolder } from "./support.mjs";

const suite = useSuite();

/**
 * The first page of the corpus's four-page PDF as a scanner gives it: rendered by Poppler at
 * 300 dpi in grey and put alone on an A4 page by MuPDF's own tool, with no text of its own.
 */
function scannedFirstPage() {
  const dir = workFolder();
  execFileSync("pdftoppm", ["-gray", "-png", "-singlefile", "-r", "300", "-f", "1", "-l", "1", FOUR_PAGES, join(dir, "scan")]);
  const content = join(dir, "page.txt");
  writeFileSync(
    content,
    `%%MediaBox 0 0 ${A4.width} ${A4.height}\n%%Image Scan ${join(dir, "scan.png")}\nq ${A4.width} 0 0 ${A4.height} 0 0 cm /Scan Do Q\n`,
  );
  const path = join(dir, "scanned.pdf");
  execFileSync("mutool", ["create", "-o", path, content]);
  return path;
}

describe("picking text in a scanned page", () => {
  it("a click on a line of a scanned page opens the edit box with the recognised text", async () => {
    const path = scannedFirstPage();
    assert.equal(execFileSync("pdftotext", [path, "-"]).toString().trim(), "", "the scan has no text of its own");
    const { page } = await suite.openApp();
    await openPdf(page, path);
    await page.waitForSelector(".page[data-page='0'] .page__img");

    // The first line, "Hello, here is some text without a meaning...", 87.6 to 97.3 points from the top.
    const { box, scale } = await pageGeometry(page);
    const reply = page.waitForResponse((r) => r.url().endsWith("/api/pdf_pick"), { timeout: 60000 });
    await page.mouse.click(box.x + 140 * scale, box.y + 92 * scale);
    const picked = await (await reply).json();
    assert.ok(picked.block, `a block, not: ${picked.why}`);
    assert.ok(picked.block.drawn, "a block read from the picture");
    await page.waitForSelector(".edit__field");
    const text = await page.inputValue(".edit__field");
    assert.equal(text, picked.block.lines.map((l) => l.text).join("\n"));
    assert.match(text, /^Hello, here is some text/);
    await page.context().close();
  });

  it("a block read from a picture offers page letters and sends its choice", async () => {
    const { page, backend } = await suite.openApp();
    await openPdf(page, scannedFirstPage());
    await page.waitForSelector(".page[data-page='0'] .page__img");
    const { box, scale } = await pageGeometry(page);
    const reply = page.waitForResponse((r) => r.url().endsWith("/api/pdf_pick"), { timeout: 60000 });
    await page.mouse.click(box.x + 140 * scale, box.y + 92 * scale);
    const { block, why } = await (await reply).json();
    assert.ok(block?.drawn, `a block read from the picture, not: ${why}`);
    await page.waitForSelector(".edit__field");
    // The box wears the scan's paper.
    const paper = block.drawn.paper.match(/^#(..)(..)(..)$/).slice(1).map((h) => parseInt(h, 16));
    assert.equal(
      await page.locator(".edit__field").evaluate((el) => getComputedStyle(el).backgroundColor),
      `rgb(${paper.join(", ")})`,
    );
    // The label names the installed family that will set the text, and what it stands in for.
    const { font } = block;
    const matched = `${font.family || font.name}${font.bold ? " Bold" : ""}${font.italic ? " Italic" : ""}`;
    const setIn = block.drawn.setIn && block.drawn.setIn !== matched ? block.drawn.setIn : matched;
    assert.equal(await page.textContent(".seg[aria-label='Letters'] .float-bar__font"), setIn);
    assert.ok((await page.getAttribute(".seg[aria-label='Letters'] .seg__btn", "title")).includes(matched));
    await page.click("text=Page letters");
    await page.fill(".edit__field", "Other words");
    await page.keyboard.press("Enter");
    await page.waitForSelector(".edit__field", { state: "detached", timeout: 60000 });
    assert.equal(backend.sent("pdf_replace")[0].block.drawn.fromPage, true);
    await eventually(async () => (await page.textContent(".docname__meta")).includes("1 change"), 60000);
    await page.context().close();
  });
});
