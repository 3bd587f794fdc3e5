// What the replacement cases in the browser share: the producer PDFs, pdftotext's reading of a
// page, the page's pictures compared pixel by pixel, and a click, a box and typing with the Edit
// text tool.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { drag, eventually, keepPicture, pageGeometry } from "./support.mjs";

// The PDFs the build makes with the producers Debian packages (the `producer_pdfs` target).
export const PRODUCER_PDFS =
  process.env.FOLVANE_PRODUCER_PDF_DIR ?? resolve(dirname(fileURLToPath(import.meta.url)), "../../../build/producer-pdfs");


const XML_ENTITIES = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };
const fromXml = (text) => text.replace(/&(amp|lt|gt|quot|apos);/g, (_, name) => XML_ENTITIES[name]);

/** The first page's size and its text lines as pdftotext places them (points from the top left). */
export function firstPageLines(path) {
  const xml = execFileSync("pdftotext", ["-f", "1", "-l", "1", "-bbox-layout", path, "-"], { encoding: "utf8" });
  const [, width, height] = xml.match(/<page width="([\d.]+)" height="([\d.]+)"/);
  const lines = [];
  for (const [, attributes, body] of xml.matchAll(/<line ([^>]*)>([\s\S]*?)<\/line>/g)) {
    const box = Object.fromEntries([...attributes.matchAll(/(\w+)="([\d.]+)"/g)].map(([, k, v]) => [k, Number(v)]));
    const words = [...body.matchAll(/<word ([^>]*)>([^<]*)<\/word>/g)].map(([, a, text]) => ({
      ...Object.fromEntries([...a.matchAll(/(\w+)="([\d.]+)"/g)].map(([, k, v]) => [k, Number(v)])),
      text: fromXml(text),
    }));
    lines.push({ ...box, words, text: words.map((w) => w.text).join(" ") });
  }
  return { size: { width: Number(width), height: Number(height) }, lines };
}

/** A page's text as pdftotext reads it. */
export const pageText = (path) => execFileSync("pdftotext", ["-f", "1", "-l", "1", path, "-"], { encoding: "utf8" });
export const occurrences = (text, part) => text.split(part).length - 1;

/**
 * Pixels of the first page's current picture whose red, green or blue moved by more than 40 from
 * the kept picture `name`, counted inside the band (fractions of the height from the top, and of
 * the width from the left when it gives `left` and `right`) and outside it; null while the picture
 * showing is of another size or not loaded.
 */
export async function pictureChanges(page, name, band) {
  if (!(await keepPicture(page, "now"))) return null;
  return page.evaluate(
    ({ name, band }) => {
      const a = window.__pictures[name];
      const b = window.__pictures.now;
      if (a.width !== b.width || a.height !== b.height) return null;
      const low = band.top * a.height;
      const high = band.bottom * a.height;
      const from = (band.left ?? 0) * a.width;
      const to = (band.right ?? 1) * a.width;
      let inside = 0;
      let outside = 0;
      for (let y = 0; y < a.height; y++) {
        const inRows = y + 0.5 >= low && y + 0.5 <= high;
        for (let x = 0, i = y * a.width * 4; x < a.width; x++, i += 4) {
          const inBand = inRows && x + 0.5 >= from && x + 0.5 <= to;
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

/** A fingerprint of the pages panel's picture of the first page: its size and a hash of its pixels. */
export async function thumbPrint(page) {
  if (!(await keepPicture(page, "thumb", "[data-thumb='0'] img"))) return null;
  return page.evaluate(() => {
    const { width, height, data } = window.__pictures.thumb;
    let hash = 0;
    for (const byte of data) hash = (hash * 31 + byte) >>> 0;
    return `${width}x${height}:${hash}`;
  });
}

/** Clicks a pdftotext line near its left end with the Edit text tool; the picked block, the box open. */
export async function clickLine(page, size, line) {
  const { box, scale } = await pageGeometry(page, 0, size);
  const reply = page.waitForResponse((r) => r.url().endsWith("/api/pdf_pick"));
  await page.mouse.click(box.x + (line.xMin + 8) * scale, box.y + ((line.yMin + line.yMax) / 2) * scale);
  const picked = await (await reply).json();
  assert.ok(picked.block, `a block at "${line.text}", not: ${picked.why}`);
  await page.waitForSelector(".edit__field");
  return picked.block;
}

/**
 * Drags a box across the line's middle, from its left end to the page's right margin, and waits
 * for the pick: a line whose new middle is set in another font than its kept words is one phrase
 * per font to a click, and a box takes all of it.
 */
export async function boxLine(page, size, line) {
  const { box, scale } = await pageGeometry(page, 0, size);
  const reply = page.waitForResponse((r) => r.url().endsWith("/api/pdf_pick"));
  const quarter = (line.yMax - line.yMin) / 4;
  await drag(
    page,
    { x: box.x + (line.xMin - 2) * scale, y: box.y + (line.yMin + quarter) * scale },
    { x: box.x + (size.width - 10) * scale, y: box.y + (line.yMax - quarter) * scale },
  );
  const picked = await (await reply).json();
  assert.ok(picked.block, `a block across "${line.text}", not: ${picked.why}`);
  await page.waitForSelector(".edit__field");
  return picked.block;
}

/** Types a text over the open box's whole text, as a user does, and presses Enter. */
export async function typeAndEnter(page, text) {
  await page.focus(".edit__field");
  await page.keyboard.press("Control+a");
  await page.keyboard.type(text);
  assert.equal(await page.inputValue(".edit__field"), text);
  await page.keyboard.press("Enter");
}

/** The band the line may change in, as fractions of the page's height from the top. */
export function lineBand(block, size) {
  const line = block.lines[0];
  return {
    top: (size.height - (line.rect.top + 0.6 * line.size)) / size.height,
    bottom: (size.height - (line.rect.bottom - 0.6 * line.size)) / size.height,
  };
}

/** Waits until the page shows a picture that differs from `name` inside the band and nowhere else. */
export async function pictureChangedInBand(page, name, band) {
  const changed = await eventually(async () => {
    const d = await pictureChanges(page, name, band);
    return d && d.inside > 0 ? d : null;
  });
  assert.equal(changed.outside, 0, `pixels changed outside the line's band: ${changed.outside}`);
}

/** Waits until the page shows the picture `name` again, to the pixel. */
export const pictureIsBack = (page, name) =>
  eventually(async () => {
    const d = await pictureChanges(page, name, { top: 0, bottom: 0 });
    return d && d.inside === 0 && d.outside === 0;
  });

export const metaSays = (page, what) => eventually(async () => (await page.textContent(".docname__meta")).endsWith(what));
