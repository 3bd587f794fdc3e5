import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { FOUR_PAGES, openPdf, useSuite } from "./harness.mjs";
import { copyInto, drag, eventually, keepPicture, makePicture, pageGeometry as geometry, workFolder } from "./support.mjs";

const suite = useSuite();

const close = (a, b, tolerance = 0.01) => Math.abs(a - b) <= tolerance;
const pictures = workFolder();
// Saving writes beside the document, so the case that saves works on a copy of the corpus file.
const work = workFolder();

const FIRST_PAGE = ".page[data-page='0'] img";

/** How many pixels of the first page's picture are dark inside a box given as fractions of its size. */
async function darkPixels(page, { left, top, right, bottom }) {
  if (!(await keepPicture(page, "marks", FIRST_PAGE))) return -1;
  return page.evaluate(
    ({ left, top, right, bottom }) => {
      const { width, height, data } = window.__pictures.marks;
      const x = Math.floor(left * width);
      const y = Math.floor(top * height);
      const w = Math.floor((right - left) * width);
      const h = Math.floor((bottom - top) * height);
      let dark = 0;
      for (let row = y; row < y + h; row++)
        for (let column = x; column < x + w; column++) {
          const i = (row * width + column) * 4;
          if (data[i] + data[i + 1] + data[i + 2] < 384) dark++;
        }
      return dark;
    },
    { left, top, right, bottom },
  );
}

/** The colour of the first page's picture at a place given as fractions of its size. */
async function pagePixel(page, at) {
  if (!(await keepPicture(page, "marks", FIRST_PAGE))) return null;
  return page.evaluate(({ x, y }) => {
    const { width, height, data } = window.__pictures.marks;
    const i = (Math.floor(y * height) * width + Math.floor(x * width)) * 4;
    return [data[i], data[i + 1], data[i + 2]];
  }, at);
}

describe("marks", () => {
  it("a click only hints; a drag sends the tool's mark over the dragged rectangle", async () => {
    const { page, backend } = await suite.openApp();
    await openPdf(page);
    await page.evaluate(() =>
      localStorage.setItem("vxr.options", JSON.stringify({ highlight: "#7ee081", box: { color: "#1f4e79", width: 3 } })),
    );
    await page.reload();
    await page.waitForSelector(".topbar");
    await openPdf(page);
    const cases = [
      ["h", "Drag across the part to mark.", { kind: "highlight", color: "#7ee081" }],
      ["w", "Drag across the part to mark.", { kind: "cover", color: "#ffffff" }],
      ["b", "Drag to draw the box.", { kind: "outline", color: "#1f4e79", width: 3 }],
    ];
    let box;
    let scale;
    let height;
    for (const [key, hint, mark] of cases) {
      await page.keyboard.press(key);
      // The options bar differs by tool, so the page may move.
      ({ box, scale, height } = await geometry(page));
      // 3 px is still a click.
      await drag(page, { x: box.x + 200, y: box.y + 300 }, { x: box.x + 203, y: box.y + 303 });
      await page.waitForSelector(`.page__hint:has-text('${hint}')`);
      const at = await page.locator(".page__hint").evaluate((el) => [el.offsetLeft, el.offsetTop]);
      assert.ok(close(at[0], 200, 1) && close(at[1], 314, 1), `hint below the press (${key}): ${at}`);
      assert.equal(backend.sent("pdf_add_mark").length, cases.indexOf(cases.find((c) => c[0] === key)));

      const before = backend.sent("pdf_add_mark").length;
      // From lower right to upper left, ending beyond the page's left edge: clamped to the page.
      await drag(page, { x: box.x + 300, y: box.y + 400 }, { x: box.x - 50, y: box.y + 350 });
      const sent = await eventually(() => backend.sent("pdf_add_mark")[before]);
      assert.equal(sent.id, backend.doc.id);
      assert.equal(sent.at.page, 0);
      assert.deepEqual(sent.mark, mark);
      const r = sent.at.rect;
      assert.ok(close(r.left, 0), `left ${r.left}`);
      assert.ok(close(r.right, 300 / scale), `right ${r.right}`);
      assert.ok(close(r.top, height - 350 / scale), `top ${r.top}`);
      assert.ok(close(r.bottom, height - 400 / scale), `bottom ${r.bottom}`);
      await eventually(async () => !(await page.locator(".tool[title='Picture (I)']").isDisabled()));
    }
    // 4 px makes a drag.
    await drag(page, { x: box.x + 200, y: box.y + 300 }, { x: box.x + 204, y: box.y + 300 });
    await eventually(() => backend.sent("pdf_add_mark").length === 4);
    await page.context().close();
  });

  it("a failed mark shows the back end's sentence and leaves the document", async () => {
    // A drag straight across makes a rectangle without height, which the back end refuses.
    const { page, backend } = await suite.openApp();
    await openPdf(page);
    const { box } = await geometry(page);
    await page.keyboard.press("h");
    await drag(page, { x: box.x + 100, y: box.y + 100 }, { x: box.x + 200, y: box.y + 100 });
    await page.waitForSelector(".toast--error:has-text('Drag across the part of the page to mark.')");
    assert.equal(backend.sent("pdf_add_mark").length, 1);
    assert.equal(await page.textContent(".docname__meta"), "4 pages");
    await page.context().close();
  });
});

describe("new text", () => {
  it("sends the baseline the box shows: its top less the baseline offset over the scale", async () => {
    const { page, backend } = await suite.openApp();
    await openPdf(page);
    await page.keyboard.press("Control+=");
    await page.keyboard.press("t");
    await page.selectOption("select[aria-label='Font']", "Times");
    await page.click("button[title='Bold']");
    const { box, scale, height } = await geometry(page);
    // A drag with the text tool opens the box at the press point.
    await drag(page, { x: box.x + 150, y: box.y + 200 }, { x: box.x + 260, y: box.y + 260 });
    await page.waitForSelector(".add__field");
    const field = await page.locator(".add__field").boundingBox();
    assert.ok(close(field.x, box.x + 150, 1) && close(field.y, box.y + 200, 1));
    await page.keyboard.type("New words");
    await page.keyboard.press("Enter");
    await page.keyboard.type("second");
    await page.keyboard.press("Control+Enter");
    await page.waitForSelector(".add__field", { state: "detached" });
    const [sent] = backend.sent("pdf_add_text");
    const offset = await page.evaluate((px) => {
      const ctx = document.createElement("canvas").getContext("2d");
      ctx.font = `400 ${px}px "Times New Roman", Times, serif`.replace("400", "700");
      const m = ctx.measureText("Hg");
      return (1.2 * px - (m.fontBoundingBoxAscent + m.fontBoundingBoxDescent)) / 2 + m.fontBoundingBoxAscent;
    }, 12 * scale);
    const top = height - 200 / scale;
    assert.equal(sent.page, 0);
    assert.ok(close(sent.text.x, 150 / scale), `x ${sent.text.x}`);
    assert.ok(close(sent.text.y, top - offset / scale, 0.05), `y ${sent.text.y} vs ${top - offset / scale}`);
    assert.deepEqual(
      { ...sent.text, x: 0, y: 0 },
      { x: 0, y: 0, text: "New words\nsecond", size: 12, color: "#111111", family: "Times", bold: true, italic: false },
    );
    await page.context().close();
  });

  it("a blank box sends nothing; a press on the same page commits; a press on another page commits and opens there", async () => {
    const { page, backend } = await suite.openApp();
    await openPdf(page);
    await page.keyboard.press("t");
    const first = await geometry(page, 0);
    await page.mouse.click(first.box.x + 100, first.box.y + 100);
    await page.waitForSelector(".add__field");
    await page.keyboard.type("   ");
    await page.mouse.click(first.box.x + 300, first.box.y + 300);
    await page.waitForSelector(".add__field", { state: "detached" });
    assert.equal(backend.sent("pdf_add_text").length, 0);

    // Same page: the press commits and opens nothing; the next press opens a box.
    await page.mouse.click(first.box.x + 100, first.box.y + 100);
    await page.keyboard.type("On page one");
    await page.mouse.click(first.box.x + 300, first.box.y + 300);
    await page.waitForSelector(".add__field", { state: "detached" });
    await eventually(() => backend.sent("pdf_add_text").length === 1);

    // Another page: the typed text is committed, not dropped, and a box opens there.
    await page.mouse.click(first.box.x + 100, first.box.y + 500);
    await page.waitForSelector(".add__field");
    await page.keyboard.type("Carried over");
    await page.locator(".page[data-page='1']").evaluate((el) => el.scrollIntoView({ block: "start" }));
    const second = await geometry(page, 1);
    await page.mouse.click(second.box.x + 120, second.box.y + 120);
    await eventually(() => backend.sent("pdf_add_text").length === 2);
    assert.equal(backend.sent("pdf_add_text")[1].text.text, "Carried over");
    assert.equal(backend.sent("pdf_add_text")[1].page, 0);
    await page.waitForSelector(".page[data-page='1'] .add__field");
    assert.equal(await page.inputValue(".page[data-page='1'] .add__field"), "");
    await page.context().close();
  });
});

describe("new text on the real back end", () => {
  it("the Add text tool puts a line on the page, Ctrl+Z takes it off, and the saved file reads it", async () => {
    const { page, backend } = await suite.openApp();
    const copy = copyInto(work, FOUR_PAGES);
    await openPdf(page, copy);
    await page.keyboard.press("t");
    const { box } = await geometry(page);
    // The top margin of the first page is blank; the line goes there.
    const band = { left: 0.1, top: 0.03, right: 0.6, bottom: 0.1 };
    await eventually(async () => (await darkPixels(page, band)) === 0);
    await page.mouse.click(box.x + 0.15 * box.width, box.y + 0.05 * box.height);
    await page.waitForSelector(".add__field");
    await page.keyboard.type("Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144");
    await page.keyboard.press("Control+Enter");
    await page.waitForSelector(".add__field", { state: "detached" });
    await eventually(() => backend.sent("pdf_add_text").length === 1);
    // Helvetica cannot write it: the note names the installed font that does.
    await page.waitForSelector(".toast:has-text('The text is set in Liberation Sans from this computer, embedded in the PDF.')");
    await eventually(async () => (await darkPixels(page, band)) > 50);

    await page.keyboard.press("Control+z");
    await eventually(() => backend.sent("pdf_undo").length === 1);
    await eventually(async () => (await darkPixels(page, band)) === 0);

    await page.mouse.click(box.x + 0.15 * box.width, box.y + 0.05 * box.height);
    await page.waitForSelector(".add__field");
    await page.keyboard.type("Invoice 2024");
    await page.keyboard.press("Control+Enter");
    await eventually(() => backend.sent("pdf_add_text").length === 2);
    await eventually(async () => (await darkPixels(page, band)) > 20);
    await page.keyboard.press("Control+s");
    await page.waitForSelector(".toast:has-text('Saved as pdflatex-4-pages (edited).pdf.')");
    const edited = copy.replace(/\.pdf$/, " (edited).pdf");
    const text = execFileSync("pdftotext", ["-f", "1", "-l", "1", edited, "-"], { encoding: "utf8" });
    assert.ok(text.includes("Invoice 2024"), text);
    assert.ok(!text.includes("ja\u017a\u0144"), "the undone line is not in the file");
    await page.context().close();
  });
});

describe("placing a picture", () => {
  it("I opens the frame at half the page's width; Enter places it; Escape drops it", async () => {
    // A real grey picture, placed by the real engine, so the page shows it after.
    const photo = makePicture(pictures, "photo.png", 1200, 600);
    const { page, backend } = await suite.openApp();
    await openPdf(page);
    const { box, scale } = await geometry(page);
    page.once("dialog", (d) => d.accept(photo));
    await page.keyboard.press("i");
    await page.waitForSelector(".place");
    assert.deepEqual(backend.sent("picture_preview"), [{ path: photo, max: 1200 }]);
    const frame = await page.locator(".place").boundingBox();
    assert.ok(close(frame.width, (595.276 / 2) * scale, 1), `width ${frame.width}`);
    assert.ok(close(frame.height, frame.width / 2, 1));
    assert.ok(close(frame.x - box.x, (box.width - frame.width) / 2, 1));
    assert.equal(await page.textContent(".options__hint"), "Drag the picture where it goes, then Place it (Enter).");
    // Move it 40 px right and 30 px down.
    await drag(page, { x: frame.x + 20, y: frame.y + 20 }, { x: frame.x + 60, y: frame.y + 50 });
    await page.locator(".place").focus();
    await page.keyboard.press("Enter");
    await page.waitForSelector(".place", { state: "detached" });
    const [sent] = backend.sent("pdf_add_picture");
    assert.equal(sent.path, photo);
    assert.ok(close(sent.at.rect.left, (frame.x - box.x + 40) / scale, 0.05));
    assert.ok(close(sent.at.rect.right - sent.at.rect.left, 595.276 / 2, 0.01));
    // The page is drawn again with the picture's grey where the frame was, white beside it.
    const at = (x, y) => ({ x: (x - box.x) / box.width, y: (y - box.y) / box.height });
    const inside = at(frame.x + 40 + frame.width / 2, frame.y + 30 + frame.height / 2);
    const beside = at(frame.x + 40 + frame.width / 2, frame.y + 30 + frame.height + 20);
    await eventually(async () => {
      const [grey, white] = await Promise.all([pagePixel(page, inside), pagePixel(page, beside)]);
      return grey && white && grey.every((c) => Math.abs(c - 0x99) <= 6) && white.every((c) => c >= 245);
    });

    page.once("dialog", (d) => d.accept(photo));
    await page.keyboard.press("i");
    await page.waitForSelector(".place");
    await page.locator(".place").focus();
    await page.keyboard.press("Escape");
    await page.waitForSelector(".place", { state: "detached" });
    assert.equal(backend.sent("pdf_add_picture").length, 1);
    await page.context().close();
  });
});
