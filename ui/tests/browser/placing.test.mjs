import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { FakeFailure, openPdf, useSuite } from "./harness.mjs";
import { assertNear, eventually, frameRect, makePicture, pageBox, workFolder } from "./support.mjs";

const suite = useSuite();
const PICTURES = workFolder();

const A4 = { width: 595.276, height: 841.89 };

async function drawStroke(page) {
  const pad = await page.locator(".sig-pad canvas").boundingBox();
  await page.mouse.move(pad.x + pad.width * 0.2, pad.y + pad.height * 0.6);
  await page.mouse.down();
  for (let i = 1; i <= 12; i++) {
    await page.mouse.move(pad.x + pad.width * (0.2 + i * 0.05), pad.y + pad.height * (0.6 - 0.2 * Math.sin(i / 2)));
  }
  await page.mouse.up();
}

const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem("vxr.signature") ?? "null"));
const placeButton = (page) => page.locator(".dialog__actions .btn--primary");

describe("signatures", () => {
  it("a drawn signature is kept when ticked, framed at 170 points centred on the visible page, and Enter sends its PNG", async () => {
    // The real engine places the drawn PNG when it answers pdf_add_picture.
    const { page, backend } = await suite.openApp();
    await openPdf(page);
    await page.keyboard.press("s");
    await page.waitForSelector(".dialog");
    assert.equal(await page.textContent(".dialog__head h2"), "Your signature");
    assert.deepEqual(await page.locator(".tab").allTextContents(), ["Draw", "Type"]);
    assert.equal(await page.locator(".sig-pad__hint").count(), 1);
    assert.ok(await placeButton(page).isDisabled());

    // A press without a move draws nothing.
    const pad = await page.locator(".sig-pad canvas").boundingBox();
    await page.mouse.click(pad.x + 50, pad.y + 50);
    assert.ok(await placeButton(page).isDisabled());

    await drawStroke(page);
    assert.equal(await page.locator(".sig-pad__hint").count(), 0);
    assert.equal(await page.locator(".sig-pad__clear").count(), 1);
    await placeButton(page).click();
    await page.waitForSelector(".place");
    assert.equal(await page.locator(".dialog").count(), 0);

    const kept = await stored(page);
    assert.match(kept.png, /^data:image\/png;base64,/);
    assert.ok(kept.aspect > 1);
    assert.equal(await page.textContent(".options__hint"), "Drag the picture where it goes, then Place it (Enter).");

    const rect = await frameRect(page, 0, A4);
    assertNear(rect.right - rect.left, 170, 0.8, "width");
    assertNear(rect.top - rect.bottom, 170 / kept.aspect, 0.8, "height");
    assertNear(rect.left, (A4.width - 170) / 2, 0.8, "left");
    // Centred on the visible part of the page (the page is taller than the view).
    const p = await page.locator(".page[data-page='0']").boundingBox();
    const v = await page.locator(".doc-scroll").boundingBox();
    const f = await page.locator(".place").boundingBox();
    const visibleMiddle = (Math.max(p.y, v.y) + Math.min(p.y + p.height, v.y + v.height)) / 2;
    assertNear(f.y + f.height / 2, visibleMiddle, 1.5, "frame centre on screen");
    assert.equal(await page.textContent(".place .btn--primary"), "Place signature");

    await page.keyboard.press("Enter");
    await eventually(() => backend.sent("pdf_add_picture").length === 1);
    const sent = backend.sent("pdf_add_picture")[0];
    assert.equal(sent.png, kept.png);
    assert.equal(sent.path, undefined);
    assert.equal(sent.at.page, 0);
    assertNear(sent.at.rect.right - sent.at.rect.left, 170, 0.01, "sent width");
    await page.waitForSelector(".place", { state: "detached" });
    assert.match(await page.textContent(".docname__meta"), /1 change/);
    await page.close();
  });

  it("the saved signature: opens first, places without rewriting, Forget it empties it; unticked typing leaves storage alone", async () => {
    const png =
      "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8/5+hHgAHggJ/PchI7wAAAABJRU5ErkJggg==";
    const { page, backend } = await suite.openApp({
      before: (p) =>
        p.addInitScript((v) => {
          if (!sessionStorage.getItem("seeded")) {
            localStorage.setItem("vxr.signature", JSON.stringify({ png: v }));
            sessionStorage.setItem("seeded", "1");
          }
        }, png),
    });
    await openPdf(page);
    await page.keyboard.press("s");
    await page.waitForSelector(".sig-pad--saved");
    assert.deepEqual(await page.locator(".tab").allTextContents(), ["Saved", "Draw", "Type"]);
    assert.equal(await page.locator(".tab--on").textContent(), "Saved");
    assert.equal(await page.locator(".dialog .swatch").count(), 0);
    assert.equal(await page.locator(".dialog input[type=checkbox]").count(), 0);
    assert.equal(await page.getAttribute(".sig-pad--saved img", "alt"), "Your saved signature");
    // A record without an aspect takes 3.
    await placeButton(page).click();
    await page.waitForSelector(".place");
    const rect = await frameRect(page, 0, A4);
    assertNear((rect.right - rect.left) / (rect.top - rect.bottom), 3, 0.05, "aspect");
    assert.deepEqual(await stored(page), { png });
    await page.keyboard.press("Escape");
    await page.waitForSelector(".place", { state: "detached" });
    assert.equal(backend.sent("pdf_add_picture").length, 0);

    await page.keyboard.press("s");
    await page.getByRole("button", { name: "Forget it" }).click();
    assert.deepEqual(await stored(page), { png: "", aspect: 3 });
    assert.deepEqual(await page.locator(".tab").allTextContents(), ["Draw", "Type"]);
    await page.keyboard.press("Escape");
    await page.keyboard.press("s");
    assert.equal(await page.locator(".tab--on").textContent(), "Draw");

    // Draw, then Type and back: a clean pad.
    await drawStroke(page);
    await page.getByRole("tab", { name: "Type" }).click();
    await page.getByRole("tab", { name: "Draw" }).click();
    assert.equal(await page.locator(".sig-pad__hint").count(), 1);
    assert.ok(await placeButton(page).isDisabled());

    await page.getByRole("tab", { name: "Type" }).click();
    await page.fill(".sig-type input", "   ");
    assert.ok(await placeButton(page).isDisabled());
    await page.fill(".sig-type input", "  Ada Lovelace  ");
    assert.deepEqual(await page.locator(".sig-choice").allTextContents(), Array(3).fill("Ada Lovelace"));
    // Three faces that really differ on this machine: each lays the name out at its own width.
    const widths = await page.evaluate(() =>
      [...document.querySelectorAll(".sig-choice")].map((b) => {
        const c = document.createElement("canvas").getContext("2d");
        c.font = `34px ${getComputedStyle(b).fontFamily}`;
        return Math.round(c.measureText("Ada Lovelace").width);
      }),
    );
    assert.equal(new Set(widths).size, 3, `widths ${widths}`);
    await page.locator(".sig-choice").nth(1).click();
    await page.getByRole("button", { name: "Ink #1a4fb5" }).click();
    assert.equal(await page.locator(".sig-choice--on").evaluate((b) => getComputedStyle(b).color), "rgb(26, 79, 181)");
    await page.locator(".dialog input[type=checkbox]").uncheck();
    await placeButton(page).click();
    await page.waitForSelector(".place");
    assert.deepEqual(await stored(page), { png: "", aspect: 3 });
    await page.keyboard.press("Enter");
    await eventually(() => backend.sent("pdf_add_picture").length === 1);
    assert.match(backend.sent("pdf_add_picture")[0].png, /^data:image\/png;base64,/);
    await page.close();
  });
});

describe("placing pictures", () => {
  /** Opens the picture tool on a real grey picture of that many pixels; its path comes back too. */
  async function placeWithPreview(width, height) {
    const photo = makePicture(PICTURES, `photo-${width}x${height}.png`, width, height);
    const { page, backend } = await suite.openApp();
    await openPdf(page);
    page.once("dialog", (d) => d.accept(photo));
    await page.keyboard.press("i");
    await page.waitForSelector(".place");
    return { page, backend, photo };
  }


  for (const [w, h, width, height] of [
    [1200, 600, A4.width / 2, A4.width / 4],
    [300, 1200, 0.7 * A4.height * 0.25, 0.7 * A4.height],
    [200, 100, 150, 75],
  ]) {
    it(`a preview of ${w} × ${h} pixels gets a frame of ${width.toFixed(2)} × ${height.toFixed(2)} points`, async () => {
      const { page, backend, photo } = await placeWithPreview(w, h);
      assert.deepEqual(backend.sent("picture_preview")[0], { path: photo, max: 1200 });
      const rect = await frameRect(page, 0, A4);
      assertNear(rect.right - rect.left, width, 0.8, "width");
      assertNear(rect.top - rect.bottom, height, 0.8, "height");
      assertNear(rect.left, (A4.width - width) / 2, 0.8, "left");
      assert.ok(rect.bottom >= -0.8 && rect.top <= A4.height + 0.8, "inside the page");
      await page.close();
    });
  }

  it("moves within half its size over the edge, resizes by the corner down to 12 points, and sends the file path", async () => {
    const { page, backend, photo } = await placeWithPreview(400, 200);
    const start = await frameRect(page, 0, A4);
    const w = start.right - start.left;
    const h = start.top - start.bottom;
    const f = await page.locator(".place").boundingBox();
    // Far to the left and up: stops with half the frame over the edges.
    await page.mouse.move(f.x + f.width / 2, f.y + f.height / 2);
    await page.mouse.down();
    await page.mouse.move(f.x - 3000, f.y - 5000, { steps: 3 });
    await page.mouse.up();
    let r = await frameRect(page, 0, A4);
    assertNear(r.left, -w / 2, 0.8, "left after the move");
    assertNear(r.top, A4.height + h / 2, 0.8, "top after the move");

    // The corner far inwards: 12 points wide, the aspect kept.
    let handle = await page.locator(".place__handle").boundingBox();
    await page.mouse.move(handle.x + 7, handle.y + 7);
    await page.mouse.down();
    await page.mouse.move(handle.x - 4000, handle.y + 7, { steps: 3 });
    await page.mouse.up();
    r = await frameRect(page, 0, A4);
    assertNear(r.right - r.left, 12, 0.5, "smallest width");
    assertNear(r.top - r.bottom, 6, 0.5, "smallest height");

    // Only vertical motion on the corner changes nothing.
    handle = await page.locator(".place__handle").boundingBox();
    await page.mouse.move(handle.x + 7, handle.y + 7);
    await page.mouse.down();
    await page.mouse.move(handle.x + 7, handle.y + 300, { steps: 3 });
    await page.mouse.up();
    const same = await frameRect(page, 0, A4);
    assertNear(same.right - same.left, 12, 0.5, "width after a vertical drag");

    await page.locator(".place").focus();
    await page.keyboard.press("Enter");
    await eventually(() => backend.sent("pdf_add_picture").length === 1);
    const sent = backend.sent("pdf_add_picture")[0];
    assert.equal(sent.path, photo);
    assert.equal(sent.png, undefined);
    assertNear(sent.at.rect.right - sent.at.rect.left, 12, 0.01, "sent width");
    await page.close();
  });

  it("when only the lower half of the page shows, the frame sits in the middle of that half; a failure keeps it open", async () => {
    const { page, backend, photo } = await placeWithPreview(200, 100);
    await page.keyboard.press("Escape");
    await page.waitForSelector(".place", { state: "detached" });
    const p = await pageBox(page, 0, A4.width);
    await page.locator(".doc-scroll").evaluate((el, dy) => (el.scrollTop = dy), p.height / 2);
    await page.waitForTimeout(100);
    page.once("dialog", (d) => d.accept(photo));
    await page.keyboard.press("i");
    await page.waitForSelector(".place");
    const pb = await page.locator(".page[data-page='0']").boundingBox();
    const v = await page.locator(".doc-scroll").boundingBox();
    const f = await page.locator(".place").boundingBox();
    const middle = (Math.max(pb.y, v.y) + Math.min(pb.y + pb.height, v.y + v.height)) / 2;
    assertNear(f.y + f.height / 2, middle, 1.5, "frame centre");
    assert.ok(f.y + f.height <= pb.y + pb.height + 1, "inside the page");

    // The real back end places this picture: the refusal is the test's.
    backend.handlers.pdf_add_picture = () => {
      throw new FakeFailure("The picture is too small to place.");
    };
    await page.locator(".place .btn--primary").click();
    await page.waitForSelector(".toast--error");
    assert.equal(await page.textContent(".toast--error .toast__text"), "The picture is too small to place.");
    assert.equal(await page.locator(".place").count(), 1);
    await page.close();
  });

  it("a picture that cannot be previewed shows the sentence and opens no frame", async () => {
    const broken = join(PICTURES, "broken.png");
    writeFileSync(broken, "not a picture at all");
    const { page } = await suite.openApp();
    await openPdf(page);
    page.once("dialog", (d) => d.accept(broken));
    await page.keyboard.press("i");
    await page.waitForSelector(".toast--error");
    assert.match(await page.textContent(".toast--error .toast__text"), new RegExp(`^Could not read the picture ${broken}`));
    assert.equal(await page.locator(".place").count(), 0);
    await page.close();
  });
});
