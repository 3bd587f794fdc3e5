import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { fakeBlock, HOLD, openPdf, useSuite } from "./harness.mjs";
import { eventually, pageGeometry } from "./support.mjs";

const suite = useSuite();

/** Clicks the first line of page 1 ("Hello, here is ..." at x 100-506, y 87.6-97.3 from the top). */
async function clickFirstLine(page) {
  const { box, scale } = await pageGeometry(page);
  const x = box.x + 140 * scale;
  const y = box.y + 92 * scale;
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
      const block = await clickFirstLine(page);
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

  it("on the real back end, a click on a line of a real PDF opens the box with that line's text, font and size", async (t) => {
    if (!suite.server.real.has("pdf_pick")) return t.skip("the back end does not pick text yet");
    const { page, backend } = await suite.openApp();
    await openPdf(page);
    await page.waitForSelector(".page[data-page='0'] .page__img");
    assert.ok(backend.isReal("pdf_pick") && backend.isReal("pdf_open"));
    const block = await clickFirstLine(page);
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
    const { page, backend } = await suite.openApp({
      fakes: { pdf_replace: (args, b) => b.changed(args.block.page) },
    });
    await openPdf(page);
    await page.waitForSelector(".page[data-page='0'] .page__img");

    // Unchanged: the box closes and nothing is sent.
    await clickFirstLine(page);
    await page.keyboard.press("Enter");
    await page.waitForSelector(".edit__field", { state: "detached" });
    assert.equal(backend.sent("pdf_replace").length, 0);

    // Escape cancels.
    await clickFirstLine(page);
    await page.keyboard.type("xyz");
    await page.keyboard.press("Escape");
    await page.waitForSelector(".edit__field", { state: "detached" });
    assert.equal(backend.sent("pdf_replace").length, 0);

    // Changed text with a second line, right edge kept.
    const block = await clickFirstLine(page);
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
      fakes: {
        pdf_replace: (args, b) => {
          if (fail) throw new Error("The page is turned: turn it back to change its text.");
          return b.changed(args.block.page);
        },
      },
    });
    await openPdf(page);
    await clickFirstLine(page);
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
    await page.context().close();
  });

  it("a block read from a picture offers page letters and sends its choice", async () => {
    const { page, backend } = await suite.openApp({
      fakes: {
        pdf_pick: (args) => {
          const block = fakeBlock(args.page, args.area.x, args.area.y, "Scanned words");
          block.drawn = { face: "arial", fromPage: false, paper: "#f4f1e8", stretch: 1, setIn: "Liberation Sans" };
          block.font.family = "Arial";
          return { block, why: null };
        },
        pdf_replace: (args, b) => b.changed(args.block.page),
      },
    });
    await openPdf(page);
    await clickFirstLine(page);
    assert.equal(await page.locator(".edit__field").evaluate((el) => getComputedStyle(el).backgroundColor), "rgb(244, 241, 232)");
    // The label names the installed family that will set the text, and what it stands in for.
    assert.equal(await page.textContent(".seg[aria-label='Letters'] .float-bar__font"), "Liberation Sans");
    assert.match(await page.getAttribute(".seg[aria-label='Letters'] .seg__btn", "title"), /closest to Arial: set in Liberation Sans/);
    await page.click("text=Page letters");
    await page.fill(".edit__field", "Other words");
    await page.keyboard.press("Enter");
    await page.waitForSelector(".edit__field", { state: "detached" });
    assert.equal(backend.sent("pdf_replace")[0].block.drawn.fromPage, true);
    await page.context().close();
  });

  it("a pick without a block shows the reason; a slow pick shows that it is reading", async () => {
    let release;
    const { page } = await suite.openApp({
      fakes: {
        pdf_pick: () => new Promise((r) => (release = () => r({ block: null, why: null }))),
      },
    });
    await openPdf(page);
    const { box } = await pageGeometry(page);
    await page.mouse.click(box.x + 300, box.y + 600);
    await page.waitForSelector(".page__hint:has-text('Reading the text…')");
    release();
    await page.waitForSelector(".page__hint:has-text('There is no text there.')");
    await page.context().close();
  });

  it("only the latest pick decides, and not after the page has changed", async () => {
    const pending = [];
    const { page, backend } = await suite.openApp({
      fakes: {
        pdf_pick: (args) =>
          new Promise((resolve) => pending.push(() => resolve({ block: fakeBlock(args.page, args.area.x, args.area.y, `pick ${pending.length}`), why: null }))),
      },
    });
    await openPdf(page);
    const { box } = await pageGeometry(page);
    await page.mouse.click(box.x + 150, box.y + 150);
    await page.mouse.click(box.x + 150, box.y + 400);
    await eventually(() => pending.length === 2);
    pending[1]();
    await page.waitForSelector(".edit__field");
    assert.equal(await page.inputValue(".edit__field"), "pick 2");
    pending[0]();
    await page.waitForTimeout(100);
    assert.equal(await page.inputValue(".edit__field"), "pick 2");

    // A pick whose page changed before the reply is dropped.
    await page.keyboard.press("Escape");
    await page.mouse.click(box.x + 150, box.y + 250);
    await eventually(() => pending.length === 3);
    await page.keyboard.press("h");
    await page.mouse.move(box.x + 100, box.y + 100);
    await page.mouse.down();
    await page.mouse.move(box.x + 200, box.y + 130, { steps: 3 });
    await page.mouse.up();
    await eventually(() => backend.sent("pdf_add_mark").length === 1);
    await eventually(async () => (await page.textContent(".docname__meta")).includes("1 change"));
    pending[2]();
    await page.waitForTimeout(100);
    assert.equal(await page.locator(".edit__field").count(), 0);
    await page.context().close();
  });
});

export { HOLD };
