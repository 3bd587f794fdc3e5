import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { CORPUS, openPdf, useSuite } from "./harness.mjs";
import { A4, eventually, makePdf, shellCalls } from "./support.mjs";

const LOCKED_PDF = join(CORPUS, "005-libreoffice-writer-password/libreoffice-writer-password.pdf");
const PASSWORD = "openpassword";
const WRONG = "That password does not open this PDF.";

const suite = useSuite();
const ONE_PAGE = makePdf("one.pdf", [A4]);

async function typePassword(page, password) {
  await page.waitForSelector(".dialog input[type=password]");
  const field = page.locator(".dialog input[type=password]");
  assert.equal(await field.evaluate((el) => el === document.activeElement), true);
  await field.fill(password);
  await field.press("Enter");
}

describe("password dialog", () => {
  it("opening the locked PDF: a wrong password shows the error line, the right one opens it with the locked toast", async () => {
    const { page, backend } = await suite.openApp();
    page.once("dialog", (d) => d.accept(LOCKED_PDF));
    await page.keyboard.press("Control+o");
    await page.waitForSelector(".dialog");
    assert.equal(await page.textContent(".dialog__head h2"), "This PDF has a password");
    assert.equal(await page.textContent(".dialog form p >> nth=0"), "Type the password for libreoffice-writer-password.pdf.");
    assert.equal(await page.textContent(".dialog b"), "libreoffice-writer-password.pdf");
    assert.equal(await page.locator(".form-error").count(), 0);
    const open = page.getByRole("button", { name: "Open" });
    assert.ok(await open.isDisabled());
    // Enter with an empty field does nothing.
    await page.locator(".dialog input[type=password]").press("Enter");
    assert.equal(backend.sent("pdf_open").length, 1);

    await typePassword(page, "not it");
    await page.waitForSelector(".form-error");
    assert.equal(await page.textContent(".form-error"), WRONG);
    assert.equal(await page.inputValue(".dialog input[type=password]"), "");
    await typePassword(page, PASSWORD);
    await page.waitForSelector(".page");
    assert.deepEqual(backend.sent("pdf_open").map((a) => a.password), [null, "not it", PASSWORD]);
    assert.equal(await page.textContent(".toast__text"), "Opened with its password. The edited copy is saved without one.");
    await page.close();
  });

  it("adding the pages of the locked PDF asks, shows the error after a wrong password, and a single blank is sent", async () => {
    const { page, backend } = await suite.openApp();
    await openPdf(page);
    page.once("dialog", (d) => d.accept(LOCKED_PDF));
    await page.getByRole("button", { name: "Add PDF…" }).click();
    await page.waitForSelector(".dialog");
    assert.equal(await page.locator(".form-error").count(), 0);
    await typePassword(page, " ");
    await page.waitForSelector(".form-error");
    assert.equal(await page.textContent(".form-error"), WRONG);
    await typePassword(page, PASSWORD);
    await page.waitForSelector(".dialog", { state: "detached" });
    await eventually(async () => (await page.locator(".thumb").count()) === 5);
    assert.deepEqual(
      backend.sent("pdf_pages").map((a) => a.tool),
      [null, " ", PASSWORD].map((password) => ({ kind: "insertPdf", at: 1, path: LOCKED_PDF, password })),
    );
    assert.equal(await page.textContent(".toast__text"), "Added 1 page from libreoffice-writer-password.pdf.");

    // Closing the dialog abandons quietly.
    page.once("dialog", (d) => d.accept(LOCKED_PDF));
    await page.getByRole("button", { name: "Add PDF…" }).click();
    await page.waitForSelector(".dialog");
    await page.keyboard.press("Escape");
    await page.waitForSelector(".dialog", { state: "detached" });
    assert.equal(await page.locator(".toast--error").count(), 0);
    await page.close();
  });
});

describe("saving pages as pictures", () => {
  it("asks format and sharpness, writes the pictures into the chosen folder and counts them", async () => {
    const dir = mkdtempSync(join(tmpdir(), "folvane-pictures-"));
    const { page, backend } = await suite.openApp();
    try {
      await openPdf(page);
      await page.getByRole("button", { name: "Menu" }).click();
      await page.getByRole("menuitem", { name: "Save pages as pictures…" }).click();
      await page.waitForSelector(".dialog");
      assert.equal(await page.textContent(".dialog__head h2"), "Save pages as pictures");
      assert.equal(await page.textContent(".dialog__body > p"), "Each of the 4 pages becomes a picture.");
      assert.deepEqual(await page.locator(".seg__btn--on").allTextContents(), ["PNG", "Good 150 dpi"]);
      await page.getByRole("radio", { name: "JPG" }).click();
      await page.getByRole("radio", { name: "Screen 96 dpi" }).click();
      page.once("dialog", (d) => {
        assert.equal(d.message(), "Choose a folder for the pictures");
        d.accept(dir);
      });
      await page.getByRole("button", { name: "Choose a folder…" }).click();
      await page.waitForSelector(".toast__text");
      const sent = backend.sent("pdf_export_pictures")[0];
      assert.deepEqual(sent, {
        id: sent.id,
        format: "jpg",
        dpi: 96,
        path: join(dir, "pdflatex-4-pages.jpg"),
        dir,
      });
      const written = readdirSync(dir).sort();
      assert.deepEqual(written, [1, 2, 3, 4].map((n) => `pdflatex-4-pages ${n}.jpg`));
      // ImageMagick judges the files: JPEG pictures of an A4 page at 96 dpi.
      for (const name of written) {
        const size = execFileSync("identify", ["-format", "%m %w", join(dir, name)], { encoding: "utf8" });
        assert.equal(size, `JPEG ${Math.round((595.276 * 96) / 72)}`, name);
      }
      assert.equal(await page.textContent(".toast__text"), "Saved 4 pictures.");
      assert.equal(await page.textContent(".toast__action"), "Open folder");

      // A fresh opening starts at PNG and 150 dpi again.
      await page.getByRole("button", { name: "Menu" }).click();
      await page.getByRole("menuitem", { name: "Save pages as pictures…" }).click();
      assert.deepEqual(await page.locator(".seg__btn--on").allTextContents(), ["PNG", "Good 150 dpi"]);
      // A cancelled folder choice ends quietly.
      page.once("dialog", (d) => d.dismiss());
      await page.getByRole("button", { name: "Choose a folder…" }).click();
      await page.waitForSelector(".dialog", { state: "detached" });
      assert.equal(backend.sent("pdf_export_pictures").length, 1);
    } finally {
      await page.close();
      rmSync(dir, { recursive: true, force: true });
    }
  });

  it("a one-page document uses the singular", async () => {
    const { page } = await suite.openApp();
    await openPdf(page, ONE_PAGE);
    await page.getByRole("button", { name: "Menu" }).click();
    await page.getByRole("menuitem", { name: "Save pages as pictures…" }).click();
    assert.equal(await page.textContent(".dialog__body > p"), "Each of the 1 page becomes a picture.");
    await page.close();
  });
});

describe("About", () => {
  it("names the program, its version, its links and the engines it uses; the links open through the opener", async () => {
    const { page } = await suite.openApp({ shell: true });
    const info = await page.evaluate(async () =>
      (await fetch("/api/app_info", { method: "POST", headers: { "content-type": "application/json" }, body: "{}" })).json(),
    );
    await page.getByRole("button", { name: "Menu" }).click();
    await page.getByRole("menuitem", { name: "About" }).click();
    await page.waitForSelector(".about");
    assert.equal(await page.textContent(".about .lead"), `${info.name} ${info.version}`);
    const logo = await page.locator(".about > svg").boundingBox();
    assert.deepEqual([logo.width, logo.height], [56, 56]);
    const notices = await page.textContent(".about .muted.small");
    assert.match(notices, /Tesseract/);
    assert.match(notices, /lib\/folvane folder \(NOTICES\.txt\)/);
    assert.doesNotMatch(notices, /Windows/);

    const links = page.locator(".about .link");
    assert.deepEqual(await links.allTextContents(), [info.site.replace(/^https:\/\//, ""), info.supportEmail]);
    await links.nth(0).click();
    await links.nth(1).click();
    const opened = await eventually(async () => {
      const calls = (await shellCalls(page)).filter((c) => c.cmd === "plugin:opener|open_url");
      return calls.length === 2 && calls;
    });
    assert.deepEqual(
      opened.map((c) => c.args),
      [{ url: info.site }, { url: `mailto:${info.supportEmail}` }],
    );

    // A link the opener refuses shows nothing.
    await page.evaluate(() => {
      const invoke = window.__FOLVANE_SHELL__.invoke;
      window.__FOLVANE_SHELL__.invoke = (cmd, args) =>
        cmd === "plugin:opener|open_url" ? Promise.reject("Command plugin:opener|open_url not allowed") : invoke(cmd, args);
    });
    await links.nth(0).click();
    await page.waitForTimeout(200);
    assert.equal(await page.locator(".toast").count(), 0);
    assert.equal(await page.locator(".about").count(), 1);

    await page.getByRole("button", { name: "Close", exact: true }).last().click();
    await page.waitForSelector(".dialog", { state: "detached" });
    await page.close();
  });
});
