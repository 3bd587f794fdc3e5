// Helpers shared by the dialog, placing, pages and start-page tests.
import assert from "node:assert/strict";
import { deflateSync } from "node:zlib";

export async function eventually(check, timeout = 10000) {
  const until = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > until) assert.fail("condition not met in time");
    await new Promise((r) => setTimeout(r, 25));
  }
}

export const near = (a, b, eps = 0.05) => Math.abs(a - b) <= eps;

export function assertNear(actual, expected, eps, what) {
  assert.ok(near(actual, expected, eps), `${what}: ${actual} is not within ${eps} of ${expected}`);
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}

/** A grey PNG of the given size, for fake picture previews. */
export function greyPng(width, height) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = 0; // greyscale
  const rows = Buffer.alloc((width + 1) * height, 0x99);
  for (let y = 0; y < height; y++) rows[y * (width + 1)] = 0;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(rows)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

/** The page box on screen, with its scale in CSS pixels per point. */
export async function pageBox(page, index, widthPt) {
  const box = await page.locator(`.page[data-page='${index}']`).boundingBox();
  return { ...box, scale: box.width / widthPt };
}

/** The placing frame's rectangle in page points, read back from its box on screen. */
export async function frameRect(page, index, pageInfo) {
  const p = await pageBox(page, index, pageInfo.width);
  const f = await page.locator(".place").boundingBox();
  const left = (f.x - p.x) / p.scale;
  const top = pageInfo.height - (f.y - p.y) / p.scale;
  return { left, right: left + f.width / p.scale, top, bottom: top - f.height / p.scale };
}

/** A fake document change that keeps whatever page list the test gave the back end. */
export function changedDoc(backend, edit) {
  const doc = structuredClone(backend.doc);
  doc.edits += 1;
  doc.dirty = true;
  doc.canUndo = true;
  if (edit) edit(doc);
  backend.doc = doc;
  return { doc, note: null };
}
