// The interface benchmark: the development server in Debian's Chromium on generated 20-, 500- and
// 5,000-page PDFs. For each: click → first page drawn, a page turn and a delete → the page shown
// again, frames a second while wheel scrolling for 5 s, and a thumbnail click on page N/2 → that
// page drawn, with the page pictures requested on the way. Times are read on the page's clock,
// from the click (or the key that opens) reaching the page to the frame that shows the picture.
//
//   npm run bench [-- --sizes 20,500,5000 --runs 3]
//
// FOLVANE_DEV_SERVER picks the server to measure (build/bin/folvane-dev-server by default); the
// generated PDFs are kept in FOLVANE_BENCH_DIR (build/bench/interface-pdfs by default).
import { existsSync, mkdirSync } from "node:fs";
import { loadavg } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { launchBrowser, startServer } from "../tests/browser/harness.mjs";
import { writeTextPdf } from "./makePdf.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const argv = process.argv.slice(2);
const arg = (name, fallback) => {
  const i = argv.indexOf(`--${name}`);
  return i >= 0 ? argv[i + 1] : fallback;
};
const SIZES = arg("sizes", "20,500,5000").split(",").map(Number);
const RUNS = Number(arg("runs", "3"));
const PDF_DIR = process.env.FOLVANE_BENCH_DIR ?? resolve(here, "../../build/bench/interface-pdfs");
// The screen before windowing could stay frozen for minutes on 5,000 pages.
const WAIT_LIMIT_MS = 300_000;

const median = (values) => {
  const s = [...values].sort((a, b) => a - b);
  return s.length === 0 ? NaN : s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

async function pdfOf(pages) {
  mkdirSync(PDF_DIR, { recursive: true });
  const path = join(PDF_DIR, `text-${pages}-pages.pdf`);
  if (!existsSync(path)) await writeTextPdf(path, pages);
  return path;
}

/**
 * Resolves once page `index` of the document view shows a decoded picture other than `except`,
 * to the page's clock at the frame that found it.
 */
async function pageDrawn(page, index, except = null) {
  const found = await page.waitForFunction(
    ([i, old]) => {
      const img = document.querySelector(`.page[data-page="${i}"] img.page__img`);
      return img && img.complete && img.naturalWidth > 0 && img.getAttribute("src") !== old ? performance.now() : 0;
    },
    [index, except],
    { timeout: WAIT_LIMIT_MS, polling: "raf" },
  );
  return found.jsonValue();
}

/**
 * Clicks `selector` and gives the milliseconds from the click reaching the page to `drawn`
 * (which resolves to the page's clock): the driver's own checks before it clicks are not the
 * interface's time.
 */
async function timedClick(page, selector, drawn) {
  await page.evaluate(() => {
    window.__clickedAt = null;
    window.addEventListener("pointerdown", () => (window.__clickedAt = performance.now()), { capture: true, once: true });
  });
  await page.click(selector);
  const at = await drawn();
  const clicked = await page.evaluate(() => window.__clickedAt);
  return at - clicked;
}

const pictureOf = (page, index) =>
  page.evaluate((i) => document.querySelector(`.page[data-page="${i}"] img.page__img`)?.getAttribute("src") ?? null, index);

/** The page pictures (not thumbnails) asked for while `during` runs: their page numbers. */
async function picturesRequested(page, during) {
  const asked = [];
  const listen = (request) => {
    if (!request.url().endsWith("/api/pdf_render")) return;
    try {
      const args = JSON.parse(request.postData() ?? "{}");
      if (args.width > 300) asked.push(args.page);
    } catch {
      // not a render request the screen made
    }
  };
  page.on("request", listen);
  try {
    await during();
  } finally {
    page.off("request", listen);
  }
  return asked;
}

async function openDocument(page, path) {
  page.once("dialog", (dialog) => dialog.accept(path));
  const t0 = await page.evaluate(() => performance.now());
  await page.keyboard.press("Control+o");
  return (await pageDrawn(page, 0)) - t0;
}

/** A page tool on page 0: the whole change, and of it the back end's reply as the browser saw it. */
async function change(page, button) {
  const before = await pictureOf(page, 0);
  let reply = NaN;
  const listen = (request) => {
    if (request.url().endsWith("/api/pdf_pages")) reply = request.timing().responseEnd;
  };
  page.on("requestfinished", listen);
  try {
    const ms = await timedClick(page, `.thumb[data-thumb="0"] button[aria-label="${button}"]`, () => pageDrawn(page, 0, before));
    return { ms, reply };
  } finally {
    page.off("requestfinished", listen);
  }
}

async function scrollFps(page) {
  const box = await page.locator(".doc-scroll").boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.evaluate(() => {
    window.__frames = [];
    const tick = (t) => {
      window.__frames.push(t);
      if (window.__counting) requestAnimationFrame(tick);
    };
    window.__counting = true;
    requestAnimationFrame(tick);
  });
  const end = Date.now() + 5000;
  while (Date.now() < end) {
    await page.mouse.wheel(0, 120);
    await page.waitForTimeout(16);
  }
  const frames = await page.evaluate(() => {
    window.__counting = false;
    return window.__frames;
  });
  const gaps = frames.slice(1).map((t, i) => t - frames[i]);
  const span = (frames[frames.length - 1] - frames[0]) / 1000;
  return { fps: (frames.length - 1) / span, medianFrame: median(gaps), worstFrame: Math.max(...gaps) };
}

async function thumbnailJump(page, pages) {
  const target = Math.floor(pages / 2);
  // Bring the thumbnail into the panel first; only the click and what follows are timed.
  await page.evaluate(
    ([i, n]) => {
      const list = document.querySelector(".pages__list");
      const thumb = list.querySelector(`[data-thumb="${i}"]`);
      if (thumb) thumb.scrollIntoView({ block: "center" });
      else list.scrollTop = (list.scrollHeight * i) / n;
    },
    [target, pages],
  );
  await page.waitForSelector(`.thumb[data-thumb="${target}"]`, { timeout: WAIT_LIMIT_MS });
  await page.evaluate((i) => document.querySelector(`.thumb[data-thumb="${i}"]`).scrollIntoView({ block: "center" }), target);
  let ms = 0;
  const asked = await picturesRequested(page, async () => {
    ms = await timedClick(page, `.thumb[data-thumb="${target}"] .thumb__page`, () => pageDrawn(page, target));
    await page.waitForTimeout(500);
  });
  const far = asked.filter((p) => Math.abs(p - target) > 3).length;
  return { ms, asked: asked.length, far };
}

async function measure(browser, server, pages) {
  const path = await pdfOf(pages);
  const page = await browser.newPage();
  page.setDefaultTimeout(WAIT_LIMIT_MS);
  await page.goto(`${server.base}/`);
  await page.waitForSelector(".topbar");
  const open = await openDocument(page, path);
  await page.waitForSelector('.thumb[data-thumb="0"]');
  await page.waitForTimeout(300);
  const turn = await change(page, "Turn right");
  await page.waitForTimeout(300);
  const del = await change(page, "Remove page");
  await page.waitForTimeout(300);
  const jump = await thumbnailJump(page, pages - 1);
  await page.evaluate(() => (document.querySelector(".doc-scroll").scrollTop = 0));
  await page.waitForTimeout(300);
  const scroll = await scrollFps(page);
  await page.context().close();
  return { open, turn, del, jump, scroll };
}

const server = await startServer();
const browser = await launchBrowser();
try {
  const load = () => loadavg().map((l) => l.toFixed(1)).join(" ");
  console.log(`server: ${process.env.FOLVANE_DEV_SERVER ?? "build/bin/folvane-dev-server"}; ${RUNS} runs each, medians; load average ${load()}`);
  console.log(
    "| pages | click → first page (ms) | page turn (ms) | delete (ms) | of which the reply (ms) | scroll fps | median frame (ms) | worst frame (ms) | thumbnail N/2 (ms) | pictures asked (far) |",
  );
  console.log("|---|---|---|---|---|---|---|---|---|---|");
  for (const pages of SIZES) {
    const runs = [];
    for (let r = 0; r < RUNS; r++) runs.push(await measure(browser, server, pages));
    const m = (pick) => median(runs.map(pick));
    console.log(
      `| ${pages} | ${m((r) => r.open).toFixed(0)} | ${m((r) => r.turn.ms).toFixed(0)} | ${m((r) => r.del.ms).toFixed(0)} | ${m((r) => r.del.reply).toFixed(0)} | ` +
        `${m((r) => r.scroll.fps).toFixed(1)} | ${m((r) => r.scroll.medianFrame).toFixed(1)} | ${m((r) => r.scroll.worstFrame).toFixed(0)} | ` +
        `${m((r) => r.jump.ms).toFixed(0)} | ${m((r) => r.jump.asked)} (${m((r) => r.jump.far)}) |`,
    );
  }
  console.log(`load average at the end: ${load()}`);
} finally {
  await browser.close();
  await server.stop();
}
