// Takes the interface's screenshots for docs/screenshots, light and dark, against the development server.
// Run from ui/: node scripts/screenshots.mjs (after the build).
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { FOUR_PAGES, launchBrowser, openApp, openPdf, startServer } from "../tests/browser/harness.mjs";

const out = resolve(dirname(fileURLToPath(import.meta.url)), "../../docs/screenshots");
mkdirSync(out, { recursive: true });

const server = await startServer();
const browser = await launchBrowser();
const LOCKED_PDF = join(dirname(FOUR_PAGES), "../005-libreoffice-writer-password/libreoffice-writer-password.pdf");

const RECENT = ["/home/ada/Documents/Lease agreement 2026.pdf", "/home/ada/Documents/Invoices/March.pdf", "/home/ada/Downloads/form.pdf"];

async function shot(page, name) {
  const file = join(out, `${name}.png`);
  await page.waitForTimeout(250);
  await page.screenshot({ path: file });
  // Fewer colours keep the pictures small in the repository.
  try {
    execFileSync("convert", [file, "+dither", "-colors", "192", file]);
  } catch {
    // without ImageMagick the full-colour picture stays
  }
}

try {
  for (const scheme of ["light", "dark"]) {
    const { page } = await openApp(browser, server, {
      before: async (p) => {
        await p.emulateMedia({ colorScheme: scheme });
        await p.setViewportSize({ width: 1280, height: 800 });
        await p.addInitScript((r) => {
          if (!sessionStorage.getItem("seeded")) localStorage.setItem("vxr.recent", JSON.stringify(r));
          sessionStorage.setItem("seeded", "1");
        }, RECENT);
      },
    });
    await shot(page, `start-${scheme}`);

    await openPdf(page, FOUR_PAGES);
    await page.waitForSelector(".page[data-page='0'] .page__img");
    await page.waitForSelector("[data-thumb='2'] .thumb__page img");
    // Narrower windows scroll the tool bar; the pictures show all of it.
    const hidden = await page.locator(".toolbar").evaluate((el) => el.scrollWidth - el.clientWidth);
    if (hidden > 0) throw new Error(`the tool bar hides ${hidden} px at this window size`);
    await shot(page, `document-${scheme}`);

    const box = await page.locator(".page[data-page='0']").boundingBox();
    const scale = box.width / 595.276;
    await page.mouse.click(box.x + 140 * scale, box.y + 92 * scale);
    await page.waitForSelector(".edit__field", { timeout: 15000 }).catch(() => {});
    await shot(page, `edit-box-${scheme}`);
    await page.keyboard.press("Escape");

    await page.keyboard.press("s");
    const pad = await page.locator(".sig-pad canvas").boundingBox();
    await page.mouse.move(pad.x + 120, pad.y + 130);
    await page.mouse.down();
    for (let i = 0; i <= 40; i++) {
      const t = i / 40;
      await page.mouse.move(pad.x + 120 + t * 420, pad.y + 120 - 50 * Math.sin(t * 9) * (1 - t * 0.5));
    }
    await page.mouse.up();
    await shot(page, `signature-draw-${scheme}`);
    await page.getByRole("tab", { name: "Type" }).click();
    await page.fill(".sig-type input", "Ada Lovelace");
    await shot(page, `signature-type-${scheme}`);
    await page.locator(".dialog input[type=checkbox]").uncheck();
    await page.getByRole("button", { name: "Place it" }).click();
    await page.waitForSelector(".place");
    await shot(page, `placing-${scheme}`);
    await page.keyboard.press("Escape");

    await page.getByRole("button", { name: "Menu" }).click();
    await page.getByRole("menuitem", { name: "Save pages as pictures…" }).click();
    await shot(page, `pictures-dialog-${scheme}`);
    await page.keyboard.press("Escape");

    await page.getByRole("button", { name: "Menu" }).click();
    await page.getByRole("menuitem", { name: "About" }).click();
    await page.waitForSelector(".about");
    await shot(page, `about-${scheme}`);
    await page.keyboard.press("Escape");

    page.once("dialog", (d) => d.accept(LOCKED_PDF));
    await page.keyboard.press("Control+o");
    await page.waitForSelector(".dialog input[type=password]");
    await page.fill(".dialog input[type=password]", "wrong");
    await page.keyboard.press("Enter");
    await page.waitForSelector(".form-error", { timeout: 15000 }).catch(() => {});
    await shot(page, `password-${scheme}`);
    await page.close();
  }
} finally {
  await browser.close();
  await server.stop();
}
