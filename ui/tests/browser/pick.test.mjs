import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { FakeFailure, openPdf, useSuite } from "./harness.mjs";
import { eventually, pageGeometry } from "./support.mjs";

const suite = useSuite();

/** Where a click lands, in points from the page's top left corner, with the text there. */
const FIRST_LINE = { x: 140, y: 92 }; // "Hello, here is ..." at x 100-506, y 87.6-97.3
const SIXTH_LINE = { x: 140, y: 160 }; // y 155.3-165.0
const LAST_LINE = { x: 140, y: 675 }; // y 670.2-679.9, blank below down to the page number
const TOP_MARGIN = { x: 180, y: 40 }; // blank

const at = ({ box, scale }, point) => ({ x: box.x + point.x * scale, y: box.y + point.y * scale });

/** Clicks a line of page 1, the first unless told, scrolling it into the middle of the view if need be. */
async function clickLine(page, point = FIRST_LINE) {
  let { x, y } = at(await pageGeometry(page), point);
  const view = await page.locator(".doc-scroll").boundingBox();
  if (y > view.y + view.height - 40) {
    await page.locator(".doc-scroll").evaluate((el, dy) => (el.scrollTop += dy), y - (view.y + view.height / 2));
    await page.waitForTimeout(100);
    ({ x, y } = at(await pageGeometry(page), point));
  }
  const reply = page.waitForResponse((r) => r.url().endsWith("/api/pdf_pick"));
  await page.mouse.click(x, y);
  const picked = await (await reply).json();
  await page.waitForSelector(".edit__field");
  return picked.block;
}

describe("picking text", () => {
  it("a click on a line opens the edit box over the block at the current scale", async () => {
    const { page, backend } = await suite.openApp();
    await openPdf(page);
    await page.waitForSelector(".page[data-page='0'] .page__img");
    for (const zoomKey of [null, "Control+="]) {
      if (zoomKey) {
        await page.keyboard.press("Escape");
        await page.keyboard.press(zoomKey);
        await page.waitForTimeout(50);
      }
      const block = await clickLine(page);
      const { box, scale, height } = await pageGeometry(page);
      const sent = backend.sent("pdf_pick").at(-1);
      assert.equal(sent.area.kind, "point");
      assert.ok(Math.abs(sent.area.x - 140) < 1 / scale + 0.01);
      assert.ok(Math.abs(sent.area.y - (height - 92)) < 1 / scale + 0.01);
      const field = await page.locator(".edit__field").boundingBox();
      const size = block.lines[0].size * scale;
      const pad = Math.max(3, size * 0.15);
      assert.ok(Math.abs(field.x + pad - (box.x + block.rect.left * scale)) <= 1, "left edge");
      assert.ok(Math.abs(field.y + pad - (box.y + (height - block.rect.top) * scale)) <= 1, "top edge");
      assert.ok(field.width + 1 >= (block.rect.right - block.rect.left) * scale + 2 * pad, "at least the block's width");
      assert.equal(await page.inputValue(".edit__field"), block.lines.map((l) => l.text).join("\n"));
      assert.equal(await page.evaluate(() => document.activeElement?.className), "edit__field");
    }
    await page.context().close();
  });

  it("a click on a line of a real PDF opens the box with that line's text, font and size", async () => {
    const { page } = await suite.openApp();
    await openPdf(page);
    await page.waitForSelector(".page[data-page='0'] .page__img");
    const block = await clickLine(page);
    assert.equal(block.lines.length, 1);
    assert.equal(block.lines[0].text, "Hello, here is some text without a meaning. This text should show what a printed text");
    assert.match(block.font.name, /^[A-Z]{6}\+CMR10$/);
    assert.equal(block.font.family, "Computer Modern");
    assert.equal(block.font.color, "#000000");
    assert.ok(Math.abs(block.lines[0].size - 10.909) < 0.01, `size ${block.lines[0].size}`);
    const { scale } = await pageGeometry(page);
    const style = await page.locator(".edit__field").evaluate((el) => {
      const s = getComputedStyle(el);
      return { family: s.fontFamily, size: parseFloat(s.fontSize) };
    });
    assert.match(style.family, /Computer Modern/);
    assert.ok(Math.abs(style.size - block.lines[0].size * scale) < 0.5, `font size ${style.size}`);
    assert.equal(await page.inputValue(".edit__field"), block.lines[0].text);
    await page.context().close();
  });

  it("Enter sends the replacement; unchanged text sends nothing; Shift+Enter gives two texts; Escape cancels", async () => {
    const { page, backend } = await suite.openApp();
    await openPdf(page);
    await page.waitForSelector(".page[data-page='0'] .page__img");

    // Unchanged: the box closes and nothing is sent.
    await clickLine(page);
    await page.keyboard.press("Enter");
    await page.waitForSelector(".edit__field", { state: "detached" });
    assert.equal(backend.sent("pdf_replace").length, 0);

    // Escape cancels.
    await clickLine(page);
    await page.keyboard.type("xyz");
    await page.keyboard.press("Escape");
    await page.waitForSelector(".edit__field", { state: "detached" });
    assert.equal(backend.sent("pdf_replace").length, 0);

    // Changed text with a second line, right edge kept: on the last line, with room below it.
    const block = await clickLine(page, LAST_LINE);
    await page.fill(".edit__field", "First line");
    await page.keyboard.press("End");
    await page.keyboard.press("Shift+Enter");
    await page.keyboard.type("Second line");
    await page.click("button[title='Keep the right edge']");
    await page.focus(".edit__field");
    await page.keyboard.press("Enter");
    await page.waitForSelector(".edit__field", { state: "detached" });
    const sent = backend.sent("pdf_replace");
    assert.equal(sent.length, 1);
    assert.deepEqual(sent[0], { id: backend.doc.id, block, texts: ["First line", "Second line"], align: "RIGHT" });
    await eventually(async () => (await page.textContent(".docname__meta")).includes("1 change"));
    await page.context().close();
  });

  it("deleting every character sends one empty text; a failure keeps the box with the typed text", async () => {
    let fail = true;
    const { page, backend } = await suite.openApp({
      handlers: {
        // The real back end cannot be made to refuse a replacement and then take the same one.
        pdf_replace: (args, b) => {
          if (fail) throw new FakeFailure("The page is turned: turn it back to change its text.");
          return b.forward("pdf_replace", args);
        },
      },
    });
    await openPdf(page);
    await clickLine(page);
    await page.fill(".edit__field", "");
    await page.keyboard.press("Enter");
    await page.waitForSelector(".toast--error");
    assert.equal(await page.textContent(".toast--error .toast__text"), "The page is turned: turn it back to change its text.");
    assert.equal(await page.inputValue(".edit__field"), "");
    assert.deepEqual(backend.sent("pdf_replace")[0].texts, [""]);
    fail = false;
    await page.focus(".edit__field");
    await page.keyboard.press("Enter");
    await page.waitForSelector(".edit__field", { state: "detached" });
    await eventually(async () => (await page.textContent(".docname__meta")).includes("1 change"));
    await page.context().close();
  });

  it("a pick without a block shows the reason; a slow pick shows that it is reading", async () => {
    let release;
    const held = new Promise((r) => (release = r));
    const { page } = await suite.openApp({
      handlers: {
        // The real answer, held until the test has seen the wait.
        pdf_pick: async (args, b) => {
          await held;
          return b.forward("pdf_pick", args);
        },
      },
    });
    await openPdf(page);
    const blank = at(await pageGeometry(page), TOP_MARGIN);
    await page.mouse.click(blank.x, blank.y);
    await page.waitForSelector(".page__hint:has-text('Reading the text…')");
    release();
    await page.waitForSelector(".page__hint:has-text('There is no text there.')");
    await page.context().close();
  });

  it("only the latest pick decides, and not after the page has changed", async () => {
    // Each real answer is held until the test lets it go; letting it go gives the reply.
    const pending = [];
    const { page, backend } = await suite.openApp({
      handlers: {
        pdf_pick: (args, b) =>
          new Promise((resolve, reject) =>
            pending.push(() => b.forward("pdf_pick", args).then((reply) => (resolve(reply), reply), reject)),
          ),
      },
    });
    await openPdf(page);
    await page.waitForSelector(".page[data-page='0'] .page__img");
    const geometry = await pageGeometry(page);
    const { box } = geometry;
    for (const point of [FIRST_LINE, SIXTH_LINE]) {
      const { x, y } = at(geometry, point);
      await page.mouse.click(x, y);
    }
    await eventually(() => pending.length === 2);
    const second = (await pending[1]()).block.lines.map((l) => l.text).join("\n");
    await page.waitForSelector(".edit__field");
    assert.equal(await page.inputValue(".edit__field"), second);
    const first = (await pending[0]()).block.lines.map((l) => l.text).join("\n");
    assert.notEqual(first, second);
    await page.waitForTimeout(100);
    assert.equal(await page.inputValue(".edit__field"), second);

    // A pick whose page changed before the reply is dropped.
    await page.keyboard.press("Escape");
    const third = at(geometry, SIXTH_LINE);
    await page.mouse.click(third.x, third.y);
    await eventually(() => pending.length === 3);
    await page.keyboard.press("h");
    await page.mouse.move(box.x + 100, box.y + 100);
    await page.mouse.down();
    await page.mouse.move(box.x + 200, box.y + 130, { steps: 3 });
    await page.mouse.up();
    await eventually(() => backend.sent("pdf_add_mark").length === 1);
    await eventually(async () => (await page.textContent(".docname__meta")).includes("1 change"));
    assert.ok((await pending[2]()).block, "the real pick finds the line");
    await page.waitForTimeout(100);
    assert.equal(await page.locator(".edit__field").count(), 0);
    await page.context().close();
  });
});
