// The interface inside the desktop shell, with a fake shell bridge injected before the page loads.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { FOUR_PAGES, useSuite } from "./harness.mjs";
import {
  answerShell as answer,
  emitShell as emit,
  eventually,
  pageGeometry,
  shellCalls,
  shellListeners as listeners,
  whiteOut,
  workFolder,
} from "./support.mjs";

const suite = useSuite();
const WORK = workFolder();

async function openThroughDialog(page, path = FOUR_PAGES) {
  await answer(page, "plugin:dialog|open", [path]);
  await page.keyboard.press("Control+o");
  await page.waitForSelector(".page[data-page='0']");
}

describe("inside the shell", () => {
  it("shows and focuses the window at the first render, and keeps its title", async () => {
    const { page } = await suite.openApp({ shell: true });
    const calls = await eventually(async () => {
      const c = await shellCalls(page);
      return c.some((x) => x.cmd === "plugin:window|set_focus") && c;
    });
    const names = calls.map((c) => c.cmd);
    assert.ok(names.indexOf("plugin:window|show") < names.indexOf("plugin:window|set_focus"));
    await eventually(async () => (await listeners(page, "close-requested")) === 1);
    assert.equal(await listeners(page, "open-requested"), 1);
    assert.equal(await listeners(page, "drag-drop"), 1);

    await openThroughDialog(page);
    const open = (await shellCalls(page)).find((c) => c.cmd === "plugin:dialog|open");
    assert.deepEqual(open.args.options, {
      title: "Open a PDF",
      multiple: false,
      directory: false,
      filters: [{ name: "PDF", extensions: ["pdf"] }],
    });
    await eventually(async () =>
      (await shellCalls(page)).some((c) => c.cmd === "plugin:window|set_title" && c.args.value === "pdflatex-4-pages.pdf — Folvane"),
    );
    await page.context().close();
  });

  it("the close guard: a clean document closes at once, a dirty one asks, unfinished typing alone does not hold", async () => {
    const { page, backend } = await suite.openApp({ shell: true });
    await eventually(async () => (await listeners(page, "close-requested")) === 1);
    const destroyed = async () => (await shellCalls(page)).filter((c) => c.cmd === "plugin:window|destroy").length;

    await emit(page, "close-requested");
    await eventually(async () => (await destroyed()) === 1);

    await openThroughDialog(page);
    // Text typed into the edit box without a saved change does not hold the window. The click
    // lands on the first line of text, so a real back end finds a block there too.
    const { box, scale } = await pageGeometry(page);
    await page.waitForSelector(".page[data-page='0'] .page__img");
    await page.mouse.click(box.x + 140 * scale, box.y + 92 * scale);
    await page.waitForSelector(".edit__field");
    await page.keyboard.type(" more");
    await emit(page, "close-requested");
    await eventually(async () => (await destroyed()) === 2);
    await page.keyboard.press("Escape");

    await whiteOut(page, backend);
    await emit(page, "close-requested");
    await page.waitForSelector(".dialog:has-text('Leave the changes unsaved?')");
    await page.click(".dialog__actions button:has-text('Keep editing')");
    await page.waitForTimeout(50);
    assert.equal(await destroyed(), 2);
    await emit(page, "close-requested");
    await page.click(".dialog__actions button:has-text('Leave them')");
    await eventually(async () => (await destroyed()) === 3);
    assert.ok(backend.sent("pdf_add_mark").length === 1);
    await page.context().close();
  });

  it("dropped files: a PDF opens, a text file is refused, hovering shows the drop zone", async () => {
    const { page, backend } = await suite.openApp({ shell: true });
    await eventually(async () => (await listeners(page, "drag-drop")) === 1);
    await emit(page, "drag-drop", { type: "enter", paths: [], position: { x: 5, y: 5 } });
    await page.waitForSelector(".drop--hover:has-text('Drop it to open it')");
    await emit(page, "drag-drop", { type: "drop", paths: [], position: { x: 5, y: 5 } });
    await page.waitForSelector(".drop--hover", { state: "detached" });
    assert.equal(await page.locator(".toast").count(), 0);

    await emit(page, "drag-drop", { type: "drop", paths: ["/tmp/notes.txt"], position: { x: 5, y: 5 } });
    await page.waitForSelector(".toast--error:has-text('Drop a PDF, or pictures.')");

    await emit(page, "drag-drop", { type: "drop", paths: ["/tmp/photo.PNG", FOUR_PAGES], position: { x: 5, y: 5 } });
    await page.waitForSelector(".page[data-page='0']");
    assert.deepEqual(backend.sent("pdf_open"), [{ path: FOUR_PAGES, password: null }]);

    await emit(page, "drag-drop", { type: "over", position: { x: 5, y: 5 } });
    await page.waitForSelector(".drop-veil");
    await emit(page, "drag-drop", { type: "leave" });
    await page.waitForSelector(".drop-veil", { state: "detached" });
    await page.context().close();
  });

  it("open requests: only the last path opens, at start and on each event", async () => {
    let queue = ["/tmp/first.pdf", FOUR_PAGES];
    const { page, backend } = await suite.openApp({
      shell: true,
      handlers: {
        // A fake answer: the paths the program was started with, which the development server never has.
        open_requests: () => {
          const paths = queue;
          queue = [];
          return paths;
        },
      },
    });
    await page.waitForSelector(".page[data-page='0']");
    assert.deepEqual(backend.sent("pdf_open").map((a) => a.path), [FOUR_PAGES]);
    queue = [FOUR_PAGES.replace("pdflatex-4-pages.pdf", "pdflatex-4-pages.pdf")];
    await emit(page, "open-requested");
    await eventually(() => backend.sent("pdf_open").length === 2);
    assert.equal(backend.sent("open_requests").length, 2);
    await page.context().close();
  });

  it("menu entries reach the opener; failures of the shell show as error toasts", async () => {
    const { page } = await suite.openApp({ shell: true });
    await page.click("button[aria-label='Menu']");
    await page.click(".menu__item:has-text('Open the log folder')");
    await page.click("button[aria-label='Menu']");
    await page.click(".menu__item:has-text('Contact support')");
    const calls = await eventually(async () => {
      const c = await shellCalls(page);
      return c.some((x) => x.cmd === "plugin:opener|open_url") && c;
    });
    // The facts come from the real back end when it answers app_info.
    const info = await page.evaluate(async () =>
      (await fetch("/api/app_info", { method: "POST", headers: { "content-type": "application/json" }, body: "{}" })).json(),
    );
    assert.deepEqual(calls.find((c) => c.cmd === "plugin:opener|open_path").args, {
      path: info.dataDir.replace(/\/$/, "") + "/logs",
    });
    assert.deepEqual(calls.find((c) => c.cmd === "plugin:opener|open_url").args, {
      url: `mailto:${info.supportEmail}?subject=Folvane%20${info.version}`,
    });
    await page.evaluate(() => {
      const invoke = window.__FOLVANE_SHELL__.invoke;
      window.__FOLVANE_SHELL__.invoke = (cmd, args) =>
        cmd === "plugin:dialog|open" ? Promise.reject("Command plugin:dialog|open not allowed") : invoke(cmd, args);
    });
    await page.keyboard.press("Control+o");
    await page.waitForSelector(".toast--error:has-text('Command plugin:dialog|open not allowed')");
    await page.context().close();
  });

  it("a back-end sentence reaches the user unchanged", async () => {
    const broken = join(WORK, "broken.pdf");
    writeFileSync(broken, "%PDF-1.7\nnothing else\n");
    const { page } = await suite.openApp({ shell: true });
    await answer(page, "plugin:dialog|open", [broken]);
    const reply = page.waitForResponse((r) => r.url().endsWith("/api/pdf_open"));
    await page.keyboard.press("Control+o");
    const refusal = await reply;
    assert.equal(refusal.ok(), false);
    const sentence = await refusal.text();
    await page.waitForSelector(".toast--error");
    assert.equal(await page.textContent(".toast--error .toast__text"), sentence);
    assert.equal(await page.locator(".start").count(), 1);
    await page.context().close();
  });
});
