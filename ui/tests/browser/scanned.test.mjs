import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { FOUR_PAGES, openPdf, useSuite } from "./harness.mjs";
import { A4, pageGeometry, workFolder } from "./support.mjs";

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
  it("a click on a line of a scanned page opens the edit box with the recognised text", async (t) => {
    if (!suite.server.real.has("pdf_pick")) {
      t.skip("the development server does not pick text yet");
      return;
    }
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
});
