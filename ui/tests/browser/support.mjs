// Helpers shared by the browser tests: waiting, page geometry, pointer gestures, the fake shell.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import { after } from "node:test";
import { deflateSync } from "node:zlib";

/** An A4 page in points, as the corpus's four-page PDF has them. */
export const A4 = { width: 595.276, height: 841.89 };

/** Waits for `check` to give a true value and returns it; the wait is long for a busy machine. */
export async function eventually(check, timeout = 20000) {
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

/** A grey PNG of the given size, for the picture files the tests make. */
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

/** A folder of the test file's own, removed after its last case; call it at the file's top level. */
export function workFolder() {
  const dir = mkdtempSync(join(tmpdir(), "folvane-test-"));
  after(() => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

/** A copy of a file in `dir`, for cases that save beside the document: the corpus stays untouched. */
export function copyInto(dir, path, name = basename(path)) {
  const copy = join(dir, name);
  copyFileSync(path, copy);
  return copy;
}

/** A real picture file of the given size: PNG written here, other formats converted by ImageMagick. */
export function makePicture(dir, name, width = 120, height = 80) {
  const path = join(dir, name);
  const png = greyPng(width, height);
  if (/\.png$/i.test(name)) {
    writeFileSync(path, png);
  } else {
    const source = join(dir, `${name}.source.png`);
    writeFileSync(source, png);
    execFileSync("convert", [source, path]);
    rmSync(source);
  }
  return path;
}

/** qpdf's verdict on a PDF file: true when it finds no fault. */
export function qpdfAccepts(path) {
  try {
    execFileSync("qpdf", ["--check", path], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
}

/**
 * A real PDF of pages of the given sizes in points, each showing its page number, made by MuPDF's
 * own command-line tool in a folder that goes away after the test file.
 */
export function makePdf(name, sizes) {
  const dir = workFolder();
  const pages = sizes.map(({ width, height }, i) => {
    const file = join(dir, `page-${i + 1}.txt`);
    const text = `%%MediaBox 0 0 ${width} ${height}\n%%Font F1 Helvetica\nBT /F1 36 Tf 24 ${height - 60} Td (${i + 1}) Tj ET\n`;
    writeFileSync(file, text);
    return file;
  });
  const path = join(dir, name);
  execFileSync("mutool", ["create", "-o", path, ...pages]);
  return path;
}

/** A page's box on screen, its scale (CSS pixels per point) and its height in points. */
export async function pageGeometry(page, index = 0, size = A4) {
  const box = await page.locator(`.page[data-page='${index}']`).boundingBox();
  return { box, scale: box.width / size.width, height: size.height };
}

/**
 * Keeps the current picture of the image `selector` finds (the first page's by default) in the
 * page under `name`, as image data in `window.__pictures`: its size, or null while no picture has
 * loaded.
 */
export const keepPicture = (page, name, selector = ".page[data-page='0'] .page__img") =>
  page.evaluate(
    ({ name, selector }) => {
      const img = document.querySelector(selector);
      if (!img?.complete || !img.naturalWidth) return null;
      const canvas = document.createElement("canvas");
      canvas.width = img.naturalWidth;
      canvas.height = img.naturalHeight;
      const context = canvas.getContext("2d");
      context.drawImage(img, 0, 0);
      (window.__pictures ??= {})[name] = context.getImageData(0, 0, canvas.width, canvas.height);
      return { width: canvas.width, height: canvas.height };
    },
    { name, selector },
  );

/** Presses at `from`, moves to `to` in a few steps and releases. */
export async function drag(page, from, to, steps = 5) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps });
  await page.mouse.up();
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

// The fake desktop shell of harness.mjs, seen from the test.

/** The shell calls the page made, without the command bridge's own. */
export const shellCalls = (page) => page.evaluate(() => window.__fakeShell.calls.filter((c) => c.cmd !== "api"));

/** Sends a shell event to the page's listeners. */
export const emitShell = (page, event, payload = null) =>
  page.evaluate(([e, p]) => window.__fakeShell.emit(e, p), [event, payload]);

/** What the fake shell answers to a command: one value, or a list used up one answer per call. */
export const answerShell = (page, cmd, values) =>
  page.evaluate(([c, v]) => (window.__fakeShell.answers[c] = v), [cmd, values]);

/** How many listeners the page has for a shell event. */
export const shellListeners = (page, event) =>
  page.evaluate((e) => (window.__fakeShell.listeners[e] || []).length, event);

/**
 * A white-out drag on the first page; waits until the reply has counted the change (the meta line
 * changes) and the screen is no longer busy with it.
 */
export async function whiteOut(page, backend) {
  const before = backend.sent("pdf_add_mark").length;
  const meta = await page.textContent(".docname__meta");
  await page.keyboard.press("w");
  const box = await page.locator(".page[data-page='0']").boundingBox();
  await drag(page, { x: box.x + 100, y: box.y + 100 }, { x: box.x + 180, y: box.y + 150 }, 3);
  await eventually(() => backend.sent("pdf_add_mark").length > before);
  await eventually(async () => {
    const now = await page.textContent(".docname__meta");
    return now !== meta && now.includes("not saved");
  });
  await eventually(async () => !(await page.locator(".tool[title='Picture (I)']").isDisabled()));
}
