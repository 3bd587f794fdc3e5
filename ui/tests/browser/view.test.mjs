import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { writeTextPdf } from "../../bench/makePdf.mjs";
import { openPdf, useSuite } from "./harness.mjs";
import { A4, assertNear, drag, eventually, makePdf, workFolder } from "./support.mjs";

const suite = useSuite();
const LONG = workFolder();

/** Opens a real PDF of that many A4 pages of text, written once for the file's cases. */
const written = new Map();
async function openLong(pages) {
  const path = join(LONG, `long-${pages}.pdf`);
  if (!written.has(pages)) written.set(pages, writeTextPdf(path, pages, A4));
  await written.get(pages);
  const { page, backend } = await suite.openApp();
  await openPdf(page, path);
  return { page, backend };
}

// The document view's pictures; the thumbnails render at 132 pixels or less.
const viewRenders = (backend) => backend.sent("pdf_render").filter((a) => a.width > 132);
const thumbRenders = (backend) => backend.sent("pdf_render").filter((a) => a.width <= 132);
const laidOut = (page, selector, attribute) =>
  page.$$eval(selector, (els, a) => els.map((el) => Number(el.getAttribute(a))), attribute);

/** The page under the view's centre and the place there in points from the page's top-left corner. */
const centrePoint = (page) =>
  page.evaluate(() => {
    const view = document.querySelector(".doc-scroll").getBoundingClientRect();
    const x = view.left + view.width / 2;
    const y = view.top + view.height / 2;
    for (const el of document.querySelectorAll(".page")) {
      const r = el.getBoundingClientRect();
      if (y >= r.top && y <= r.bottom) {
        const scale = r.width / 595.276;
        return { page: Number(el.dataset.page), x: (x - r.left) / scale, y: (y - r.top) / scale, scale };
      }
    }
    return null;
  });

describe("long documents", () => {
  it("lays out only the pages and thumbnails near the view, placed where the page sizes put them", async () => {
    const { page } = await openLong(5000);
    await page.waitForSelector(".page[data-page='0'] .page__img");
    const pages = await laidOut(page, ".page", "data-page");
    assert.ok(pages.length <= 8 && pages[0] === 0, `pages laid out at the top: ${pages}`);
    assert.ok((await page.locator(".thumb").count()) <= 40, "thumbnails laid out at the top");

    // The column is as long as every page and gap together: the scroll bar tells the truth.
    const { height, total } = await page.evaluate(() => {
      const first = document.querySelector(".page[data-page='0']").getBoundingClientRect();
      return { height: (first.width * 841.89) / 595.276, total: document.querySelector(".doc-scroll").scrollHeight };
    });
    const pitch = height + 26;
    assertNear(total, 28 + 5000 * pitch - 26 + 80, 2, "content height");

    await page.locator(".doc-scroll").evaluate((el, y) => (el.scrollTop = y), 3000 * pitch + 28);
    await page.waitForSelector(".page[data-page='3000'] .page__img");
    const there = await laidOut(page, ".page", "data-page");
    assert.ok(there.length <= 10 && there.every((i) => Math.abs(i - 3000) <= 5), `pages laid out there: ${there}`);
    const top = await page.locator(".page[data-page='3000']").evaluate((el) => el.getBoundingClientRect().top);
    const viewTop = await page.locator(".doc-scroll").evaluate((el) => el.getBoundingClientRect().top);
    assertNear(top, viewTop, 1, "page 3001 at the top of the view");
    await eventually(async () => (await page.getAttribute(".doc-scroll", "data-current-page")) === "3000");
    await page.context().close();
  });

  it("a thumbnail click jumps to its page, asking for no picture of the pages in between", async () => {
    const { page, backend } = await openLong(40);
    await page.waitForSelector(".page[data-page='0'] .page__img");
    const target = page.locator(".thumb[data-thumb='20'] .thumb__page");
    await target.scrollIntoViewIfNeeded();
    await page.waitForTimeout(300);
    const before = viewRenders(backend).length;
    await target.click();
    await page.waitForSelector(".page[data-page='20'] .page__img");
    await page.waitForTimeout(400);
    const asked = viewRenders(backend).slice(before).map((a) => a.page);
    assert.ok(asked.includes(20), `asked ${asked}`);
    assert.ok(asked.every((p) => p >= 19 && p <= 22), `only pages near the target: ${asked}`);
    assert.equal(await page.getAttribute(".doc-scroll", "data-current-page"), "20");
    await page.context().close();
  });

  it("after a jump the page in sight asks for its picture before the pages only near the view", async () => {
    const { page, backend } = await openLong(40);
    await page.waitForSelector(".page[data-page='0'] .page__img");
    for (const target of [20, 33]) {
      await page.locator(`.thumb[data-thumb='${target}'] .thumb__page`).scrollIntoViewIfNeeded();
      await page.waitForTimeout(300);
      const before = viewRenders(backend).length;
      await page.locator(`.thumb[data-thumb='${target}'] .thumb__page`).click();
      await page.waitForSelector(`.page[data-page='${target}'] .page__img`);
      await page.waitForTimeout(400);
      const asked = viewRenders(backend).slice(before).map((a) => a.page);
      assert.equal(asked[0], target, `asked in this order: ${asked}`);
      assert.ok(asked.includes(target - 1), `the page above, only near the view, asks too: ${asked}`);
    }
    await page.context().close();
  });

  it("a page tool that moves the page in view goes there at once", async () => {
    const { page, backend } = await openLong(40);
    await page.locator(".thumb[data-thumb='20'] .thumb__page").scrollIntoViewIfNeeded();
    await page.locator(".thumb[data-thumb='20'] .thumb__page").click();
    await page.waitForSelector(".page[data-page='20'] .page__img");
    await page.waitForTimeout(300);
    const before = viewRenders(backend).length;
    await page.locator(".thumb[data-thumb='20']").getByRole("button", { name: "Move down" }).click();
    await eventually(async () => (await page.getAttribute(".doc-scroll", "data-current-page")) === "21");
    await page.waitForSelector(".page[data-page='21'] .page__img");
    const top = await page.locator(".page[data-page='21']").evaluate((el) => el.getBoundingClientRect().top);
    const viewTop = await page.locator(".doc-scroll").evaluate((el) => el.getBoundingClientRect().top);
    assertNear(top, viewTop, 1, "the moved page at the top of the view");
    await page.waitForTimeout(300);
    const asked = viewRenders(backend).slice(before).map((a) => a.page);
    assert.ok(asked.every((p) => p >= 19 && p <= 23), `only pages near it: ${asked}`);
    await page.context().close();
  });

  it("a change renders again only the page whose version changed", async () => {
    const { page, backend } = await openLong(60);
    await page.waitForSelector(".page[data-page='1'] .page__img");
    await page.waitForTimeout(300);
    const before = backend.sent("pdf_render").length;
    await page.keyboard.press("w");
    const box = await page.locator(".page[data-page='0']").boundingBox();
    await drag(page, { x: box.x + 100, y: box.y + 100 }, { x: box.x + 200, y: box.y + 150 });
    await eventually(async () => (await page.textContent(".docname__meta")).includes("1 change"));
    await page.waitForTimeout(500);
    const again = backend.sent("pdf_render").slice(before).map((a) => a.page);
    assert.ok(again.length >= 2, `the page and its thumbnail: ${again}`);
    assert.deepEqual([...new Set(again)], [0]);
    await page.context().close();
  });

  it("a page holding an open editor stays laid out however far the view scrolls", async () => {
    const { page } = await openLong(60);
    await page.keyboard.press("t");
    const box = await page.locator(".page[data-page='0']").boundingBox();
    await page.mouse.click(box.x + 150, box.y + 200);
    await page.locator(".add__field").waitFor();
    await page.keyboard.type("kept");
    await page.locator(".doc-scroll").evaluate((el) => (el.scrollTop = el.scrollHeight / 2));
    await page.waitForSelector(".page[data-page='30']");
    const pages = await laidOut(page, ".page", "data-page");
    assert.ok(pages.includes(0) && !pages.includes(5), `laid out: ${pages}`);
    await page.locator(".doc-scroll").evaluate((el) => (el.scrollTop = 0));
    await page.waitForTimeout(200);
    assert.equal(await page.locator(".add__field").inputValue(), "kept");
    await page.context().close();
  });

  it("a thumbnail is rendered once as the panel scrolls away and back, and again when its page changes", async () => {
    const { page, backend } = await openLong(300);
    const count = (i) => thumbRenders(backend).filter((a) => a.page === i).length;
    await eventually(() => count(0) === 1);
    await page.waitForTimeout(300);
    assert.equal(count(0), 1);
    const list = page.locator(".pages__list");
    await list.evaluate((el) => (el.scrollTop = el.scrollHeight / 2));
    await eventually(() => count(150) === 1);
    await list.evaluate((el) => (el.scrollTop = 0));
    await page.waitForSelector(".thumb[data-thumb='0'] .thumb__page img");
    await page.waitForTimeout(400);
    assert.equal(count(0), 1, "the first thumbnail, back in view");
    await list.evaluate((el) => (el.scrollTop = el.scrollHeight / 2));
    await page.waitForSelector(".thumb[data-thumb='150'] .thumb__page img");
    await page.waitForTimeout(400);
    assert.equal(count(150), 1, "the middle thumbnail, back in view");

    // A change to the first page while its thumbnail is away: it renders again when it comes back.
    await page.keyboard.press("w");
    const box = await page.locator(".page[data-page='0']").boundingBox();
    await drag(page, { x: box.x + 100, y: box.y + 100 }, { x: box.x + 200, y: box.y + 150 });
    await eventually(async () => (await page.textContent(".docname__meta")).includes("1 change"));
    await list.evaluate((el) => (el.scrollTop = 0));
    await eventually(() => count(0) === 2);
    await page.context().close();
  });
});

describe("zoom and the view", () => {
  it("zooming in and out keeps the page and the point under the view's centre", async () => {
    const path = makePdf("zoom.pdf", Array.from({ length: 6 }, () => A4));
    const { page } = await suite.openApp();
    await openPdf(page, path);
    // The middle of the third page's upper half under the centre.
    await page.locator(".page[data-page='2']").evaluate((el) => {
      const view = el.closest(".doc-scroll");
      view.scrollTop += el.getBoundingClientRect().top - view.getBoundingClientRect().top - view.clientHeight / 2 + 250;
    });
    await page.waitForTimeout(100);
    const start = await centrePoint(page);
    assert.equal(start.page, 2);
    for (const key of ["Control+=", "Control+=", "Control+-", "Control+-", "Control+-"]) {
      const zoom = await page.textContent(".zoom__value");
      await page.keyboard.press(key);
      await eventually(async () => (await page.textContent(".zoom__value")) !== zoom);
      await page.waitForTimeout(150);
      const now = await centrePoint(page);
      assert.equal(now?.page, 2, `${key} from ${zoom}: the same page`);
      // A few screen pixels, counted at the new scale.
      assertNear(now.x * now.scale, start.x * now.scale, 3, `${key} from ${zoom}: x on screen`);
      assertNear(now.y * now.scale, start.y * now.scale, 3, `${key} from ${zoom}: y on screen`);
    }
    await page.context().close();
  });

  it("another document opens at its top, at the fitted width, whatever the zoom and place of the one before", async () => {
    const six = makePdf("six.pdf", Array.from({ length: 6 }, () => A4));
    const { page } = await suite.openApp();
    await openPdf(page, six);
    await page.keyboard.press("Control+=");
    await page.locator(".doc-scroll").evaluate((el) => (el.scrollTop = el.scrollHeight / 2));
    await eventually(async () => (await page.getAttribute(".doc-scroll", "data-current-page")) !== "0");
    await openPdf(page, makePdf("other.pdf", Array.from({ length: 6 }, () => A4)));
    await eventually(async () => (await page.textContent(".docname__name")) === "other.pdf");
    assert.equal(await page.textContent(".zoom__value"), "100%");
    assert.equal(await page.locator(".doc-scroll").evaluate((el) => el.scrollTop), 0);
    assert.equal(await page.getAttribute(".doc-scroll", "data-current-page"), "0");
    await page.context().close();
  });

  it("at 200 % the left edge of the page can be scrolled to and marked", async () => {
    const { page, backend } = await suite.openApp();
    await openPdf(page);
    for (const step of ["125%", "150%", "200%"]) {
      await page.getByRole("button", { name: "Larger" }).click();
      await eventually(async () => (await page.textContent(".zoom__value")) === step);
    }
    const view = page.locator(".doc-scroll");
    await view.evaluate((el) => {
      el.scrollLeft = 0;
      el.scrollTop = 0;
    });
    const pageBox = await page.locator(".page[data-page='0']").boundingBox();
    const viewBox = await view.boundingBox();
    assert.ok(pageBox.x >= viewBox.x, `the page's left edge ${pageBox.x} is in the view from ${viewBox.x}`);
    // ... and so is its right edge, at the other end of the scroll.
    await view.evaluate((el) => (el.scrollLeft = el.scrollWidth));
    const right = await page.locator(".page[data-page='0']").boundingBox();
    const viewWidth = await view.evaluate((el) => el.clientWidth);
    assert.ok(right.x + right.width <= viewBox.x + viewWidth, "the right edge in view at the far end");
    await view.evaluate((el) => (el.scrollLeft = 0));

    await page.keyboard.press("w");
    const box = await page.locator(".page[data-page='0']").boundingBox();
    const scale = box.width / A4.width;
    await drag(page, { x: box.x + 2, y: box.y + 200 }, { x: box.x + 80, y: box.y + 260 });
    const sent = await eventually(() => backend.sent("pdf_add_mark")[0]);
    assertNear(sent.at.rect.left, 2 / scale, 0.05, "the mark starts at the page's left edge");
    await page.context().close();
  });

  it("the options bar keeps its height and the page its place across the tools", async () => {
    const { page } = await suite.openApp();
    await openPdf(page);
    const heights = new Set();
    const tops = new Set();
    for (const key of ["e", "t", "h", "w", "b", "e"]) {
      await page.keyboard.press(key);
      heights.add(await page.locator(".options").evaluate((el) => el.getBoundingClientRect().height));
      tops.add(Math.round((await page.locator(".page[data-page='0']").boundingBox()).y));
    }
    assert.equal(heights.size, 1, `options bar heights ${[...heights]}`);
    assert.equal(tops.size, 1, `page tops ${[...tops]}`);
    await page.context().close();
  });
});

describe("new text and the size field", () => {
  it("the new-text box starts at least four sizes wide, showing its whole placeholder", async () => {
    const { page } = await suite.openApp();
    await openPdf(page);
    await page.keyboard.press("t");
    const box = await page.locator(".page[data-page='0']").boundingBox();
    await page.mouse.click(box.x + 150, box.y + 200);
    const field = page.locator(".add__field");
    await field.waitFor();
    const scale = box.width / A4.width;
    const { width, placeholder } = await field.evaluate((el) => {
      const probe = document.createElement("span");
      probe.style.font = getComputedStyle(el).font;
      probe.style.position = "absolute";
      probe.style.whiteSpace = "pre";
      probe.textContent = el.placeholder;
      document.body.append(probe);
      const w = probe.getBoundingClientRect().width;
      probe.remove();
      return { width: el.getBoundingClientRect().width, placeholder: w };
    });
    assert.ok(width >= 4 * 12 * scale - 0.5, `width ${width} from 4 × ${12 * scale}`);
    assert.ok(width >= placeholder, `width ${width} holds the placeholder's ${placeholder}`);
    await page.keyboard.type("Hi");
    const typed = await field.evaluate((el) => el.getBoundingClientRect().width);
    assertNear(typed, 2 * 12 * scale, 0.5, "two letters: two sizes wide");
    await page.context().close();
  });

  it("each change of the size field is written at once, held in range, and restyles the open box", async () => {
    const { page } = await suite.openApp();
    await openPdf(page);
    await page.keyboard.press("t");
    const box = await page.locator(".page[data-page='0']").boundingBox();
    const scale = box.width / A4.width;
    await page.mouse.click(box.x + 150, box.y + 200);
    await page.locator(".add__field").waitFor();
    await page.keyboard.type("Words");
    const size = page.locator("input[aria-label='Size in points']");
    const stored = () => page.evaluate(() => JSON.parse(localStorage.getItem("vxr.options")).text.size);
    const shown = () => page.locator(".add__field").evaluate((el) => parseFloat(getComputedStyle(el).fontSize));
    for (const [typed, written] of [
      ["30", 30],
      ["200", 144],
      ["2", 4],
      ["", 12],
      ["18", 18],
    ]) {
      await size.fill(typed);
      await eventually(async () => (await stored()) === written);
      assertNear(await shown(), written * scale, 0.05, `the box's size after "${typed}"`);
    }
    assert.equal(await page.locator(".add__field").inputValue(), "Words");
    await page.context().close();
  });
});
