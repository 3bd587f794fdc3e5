// Starts the development server (or, before it is built, a plain file server for the interface),
// Debian's Chromium, and a fake back end that stands in for the commands the real one cannot answer yet.
import { spawn } from "node:child_process";
import { createServer } from "node:http";
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, extname, join, resolve } from "node:path";
import { after, before } from "node:test";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
const uiDir = resolve(here, "../..");
const projectDir = resolve(uiDir, "..");

export const CORPUS = process.env.FOLVANE_CORPUS_DIR ?? resolve(projectDir, "../shared/corpus");
export const FOUR_PAGES = join(CORPUS, "004-pdflatex-4-pages/pdflatex-4-pages.pdf");
const DEV_SERVER = process.env.FOLVANE_DEV_SERVER ?? resolve(projectDir, "build/bin/folvane-dev-server");
const DEV_DIST = process.env.FOLVANE_UI_DEV_DIST_DIR ?? resolve(projectDir, "build/ui/dist-dev");

async function freePort() {
  return new Promise((ok, fail) => {
    const s = createServer();
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => ok(port));
    });
    s.on("error", fail);
  });
}

async function waitForServer(url, child) {
  for (let i = 0; i < 200; i++) {
    if (child && child.exitCode !== null) throw new Error(`the development server stopped (${child.exitCode})`);
    try {
      const r = await fetch(url);
      if (r.status < 500) return;
    } catch {
      // not yet listening
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`no server at ${url}`);
}

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml" };

function fileServer(root, port) {
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, "http://x").pathname);
    if (path.startsWith("/api/")) {
      res.writeHead(404, { "content-type": "text/plain; charset=utf-8" });
      res.end("The development server is not built.");
      return;
    }
    let file = resolve(root, "." + path);
    if (!file.startsWith(root) || !existsSync(file) || statSync(file).isDirectory()) file = join(root, "index.html");
    res.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream" });
    res.end(readFileSync(file));
  });
  return new Promise((ok) => server.listen(port, "127.0.0.1", () => ok(server)));
}

async function post(base, cmd, args) {
  try {
    const r = await fetch(`${base}/api/${cmd}`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify(args),
    });
    return { ok: r.ok, bytes: new Uint8Array(await r.arrayBuffer()) };
  } catch {
    return { ok: false, bytes: new Uint8Array() };
  }
}

const json = (bytes) => {
  try {
    return JSON.parse(new TextDecoder().decode(bytes));
  } catch {
    return undefined;
  }
};

/** Which commands the real back end answers now; the rest go to the fake. */
async function probe(base) {
  const real = new Set();
  for (const cmd of ["app_info", "fonts", "open_requests"]) {
    const r = await post(base, cmd, {});
    if (r.ok && json(r.bytes) !== undefined) real.add(cmd);
  }
  const opened = await post(base, "pdf_open", { path: FOUR_PAGES, password: null });
  const doc = opened.ok ? json(opened.bytes) : undefined;
  if (!doc?.id || doc.pages?.length !== 4) return real;
  real.add("pdf_open");
  real.add("pdf_close");
  const png = await post(base, "pdf_render", { id: doc.id, page: 0, width: 100 });
  if (png.ok && png.bytes[0] === 0x89 && png.bytes[1] === 0x50) real.add("pdf_render");
  const pick = await post(base, "pdf_pick", { id: doc.id, page: 0, area: { kind: "point", x: 140, y: 841.89 - 92 } });
  const picked = pick.ok ? json(pick.bytes) : undefined;
  if (picked?.block?.lines?.length) {
    real.add("pdf_pick");
    const rep = await post(base, "pdf_replace", { id: doc.id, block: picked.block, texts: ["Hello"], align: "LEFT" });
    if (rep.ok && json(rep.bytes)?.doc) real.add("pdf_replace");
  }
  const rect = { left: 100, bottom: 700, right: 200, top: 760 };
  const mark = await post(base, "pdf_add_mark", { id: doc.id, at: { page: 1, rect }, mark: { kind: "cover", color: "#ffffff" } });
  if (mark.ok && json(mark.bytes)?.doc) real.add("pdf_add_mark");
  const text = await post(base, "pdf_add_text", {
    id: doc.id,
    page: 1,
    text: { x: 100, y: 600, text: "Hi", size: 12, color: "#111111", family: "Helvetica", bold: false, italic: false },
  });
  if (text.ok && json(text.bytes)?.doc) real.add("pdf_add_text");
  const placed = await post(base, "pdf_add_picture", {
    id: doc.id,
    at: { page: 2, rect: { left: 100, bottom: 100, right: 140, top: 120 } },
    png: `data:image/png;base64,${whitePng(40, 20).toString("base64")}`,
  });
  if (placed.ok && json(placed.bytes)?.doc) real.add("pdf_add_picture");
  const undo = await post(base, "pdf_undo", { id: doc.id });
  if (undo.ok && json(undo.bytes)?.id) real.add("pdf_undo");
  const turned = await post(base, "pdf_pages", { id: doc.id, tool: { kind: "rotate", page: 3, quarters: 1 } });
  if (turned.ok && json(turned.bytes)?.doc?.pages?.[3]?.width > 800) real.add("pdf_pages");

  // What writes files writes them into a folder of the probe's own, never beside the corpus.
  const dir = mkdtempSync(join(tmpdir(), "folvane-probe-"));
  try {
    const copy = join(dir, "copy.pdf");
    const saved = await post(base, "pdf_save", { id: doc.id, path: copy });
    if (saved.ok && json(saved.bytes)?.doc?.savedTo === copy && existsSync(copy)) real.add("pdf_save");
    const text = join(dir, "text.txt");
    const exported = await post(base, "pdf_export_text", { id: doc.id, path: text });
    if (exported.ok && existsSync(text)) real.add("pdf_export_text");
    const pictures = join(dir, "pictures");
    const shots = await post(base, "pdf_export_pictures", { id: doc.id, format: "png", dpi: 10, path: join(pictures, "p.png"), dir: pictures });
    const files = shots.ok ? json(shots.bytes)?.files : undefined;
    if (files?.length === 4 && files.every((f) => existsSync(f))) real.add("pdf_export_pictures");
    const picture = join(dir, "white.png");
    writeFileSync(picture, whitePng(40, 20));
    const made = await post(base, "pdf_from_pictures", { paths: [picture] });
    const madeDoc = made.ok ? json(made.bytes) : undefined;
    if (madeDoc?.pages?.length === 1) {
      real.add("pdf_from_pictures");
      await post(base, "pdf_close", { id: madeDoc.id });
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  await post(base, "pdf_close", { id: doc.id });
  return real;
}

export async function startServer() {
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  if (existsSync(DEV_SERVER)) {
    const child = spawn(DEV_SERVER, ["--port", String(port)], { stdio: ["ignore", "ignore", "inherit"] });
    await waitForServer(`${base}/`, child);
    const real = await probe(base);
    return {
      base,
      real,
      stop: async () => {
        child.kill("SIGTERM");
        await new Promise((r) => (child.exitCode !== null ? r() : child.once("exit", r)));
      },
    };
  }
  if (!existsSync(join(DEV_DIST, "index.html"))) throw new Error(`the interface is not built (${DEV_DIST})`);
  const server = await fileServer(DEV_DIST, port);
  return { base, real: new Set(), stop: () => new Promise((r) => server.close(r)) };
}

/** Debian's Chromium; each page gets its own context, so storage never leaks between tests. */
export async function launchBrowser() {
  // Playwright gives the browser a fresh temporary profile of its own.
  const browser = await chromium.launch({
    executablePath: process.env.FOLVANE_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  return {
    newPage: async () => (await browser.newContext({ viewport: { width: 1320, height: 880 } })).newPage(),
    close: () => browser.close(),
  };
}

// ---- the fake back end ----

// A white PNG: the page view stretches whatever it gets over the page box.
export function whitePng(width = 8, height = 8) {
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(body) >>> 0);
    return Buffer.concat([length, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = Buffer.alloc((width * 3 + 1) * height, 255);
  for (let y = 0; y < height; y++) rows[y * (width * 3 + 1)] = 0;
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk("IHDR", header),
    chunk("IDAT", zlib.deflateSync(rows)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}
const WHITE_PNG = whitePng();

export function fakeDoc(path = FOUR_PAGES, pages = 4, id = "pdf_1") {
  return {
    canUndo: false,
    dirty: false,
    edits: 0,
    fresh: false,
    id,
    locked: false,
    name: path.split("/").pop(),
    pages: Array.from({ length: pages }, () => ({ height: 841.89, version: 0, width: 595.276 })),
    path,
    savedTo: null,
  };
}

/** A block the fake pick returns: one line of 10 pt text around the clicked point. */
export function fakeBlock(page, x, y, text = "Hello, here is some text") {
  const rect = { bottom: y - 4, left: x - 20, right: x + 120, top: y + 6 };
  return {
    align: "LEFT",
    drawn: null,
    font: { bold: false, color: "#000000", family: "CMR10", italic: false, mono: false, name: "ABCDEF+CMR10", serif: true },
    lines: [{ baseline: y - 2, objects: [3], rect, size: 10, text }],
    page,
    rect,
    version: 0,
  };
}

/**
 * Routes /api/* of a page: a command with a handler in `fakes` is answered by it; a command the real
 * back end answers goes on to it; anything else gets the fake back end's default answer.
 * Every request is recorded as {cmd, args}.
 */
export class Backend {
  constructor(server) {
    this.server = server;
    this.calls = [];
    this.fakes = {};
    this.doc = null;
  }

  isReal(cmd) {
    return this.server.real.has(cmd) && !(cmd in this.fakes);
  }

  sent(cmd) {
    return this.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
  }

  async attach(page) {
    await page.route("**/api/*", async (route) => {
      try {
        await this.reply(route);
      } catch (error) {
        // A reply still on its way when the page closed or reloaded has nowhere to go.
        if (page.isClosed() || /disposed|closed/i.test(String(error?.message ?? error))) return;
        throw error;
      }
    });
  }

  async reply(route) {
    const request = route.request();
    const cmd = new URL(request.url()).pathname.split("/").pop();
    let args = {};
    try {
      args = JSON.parse(request.postData() ?? "{}");
    } catch {
      // recorded as sent
    }
    this.calls.push({ cmd, args });
    if (this.isReal(cmd)) {
      let response;
      try {
        response = await route.fetch();
      } catch {
        // The page closed while the real back end answered.
        return;
      }
      if (response.ok() && cmd !== "pdf_render") {
        const reply = json(await response.body());
        if (reply && typeof reply === "object" && "doc" in reply) this.doc = reply.doc;
        else if (reply && typeof reply === "object" && "pages" in reply) this.doc = reply;
      }
      await route.fulfill({ response });
      return;
    }
    const handler = this.fakes[cmd] ?? this.defaultFake(cmd);
    let result;
    try {
      result = await handler(args, this);
    } catch (error) {
      await route.fulfill({ status: 400, contentType: "text/plain; charset=utf-8", body: String(error.message ?? error) });
      return;
    }
    if (result === HOLD) return;
    if (result instanceof Uint8Array || Buffer.isBuffer(result)) {
      await route.fulfill({ status: 200, contentType: "image/png", body: Buffer.from(result) });
    } else {
      await route.fulfill({
        status: 200,
        contentType: "application/json",
        body: result === undefined ? "" : JSON.stringify(result),
      });
    }
  }

  /**
   * The real back end's answer to a command, for a fake that only holds or watches it: the JSON reply,
   * or a thrown Error with the back end's sentence.
   */
  async forward(cmd, args) {
    const r = await post(this.server.base, cmd, args);
    const text = new TextDecoder().decode(r.bytes);
    if (!r.ok) throw new Error(text);
    const reply = text === "" ? undefined : JSON.parse(text);
    if (reply && typeof reply === "object" && "doc" in reply) this.doc = reply.doc;
    return reply;
  }

  /** A change of the fake document: the page's version rises and the edit count with it. */
  changed(page) {
    const doc = structuredClone(this.doc);
    doc.edits += 1;
    doc.dirty = true;
    doc.canUndo = true;
    if (page !== undefined && doc.pages[page]) doc.pages[page].version += 1;
    this.doc = doc;
    return { doc, note: null };
  }

  defaultFake(cmd) {
    switch (cmd) {
      case "app_info":
        return () => ({ dataDir: "/tmp/folvane-test", name: "Folvane", site: "https://folvane.example", supportEmail: "help@folvane.example", version: "1.0.0" });
      case "fonts":
        return () => [];
      case "update_check":
        return () => ({ available: false, version: "1.0.0", url: "" });
      case "open_requests":
        return () => [];
      case "pdf_open":
        return (args) => {
          if (!/\.pdf$/i.test(args.path)) throw new Error("This file is not a PDF that can be read.");
          this.opened = (this.opened ?? 0) + 1;
          this.doc = fakeDoc(args.path, 4, `pdf_${this.opened}`);
          return this.doc;
        };
      case "pdf_render":
        return () => WHITE_PNG;
      case "pdf_close":
        return () => undefined;
      case "pdf_pick":
        return (args) => {
          const { area } = args;
          if (area.kind === "point") return { block: fakeBlock(args.page, area.x, area.y), why: null };
          return { block: fakeBlock(args.page, area.rect.left + 20, area.rect.top - 6), why: null };
        };
      case "pdf_replace":
        return (args) => this.changed(args.block.page);
      case "pdf_add_mark":
        return (args) => this.changed(args.at.page);
      case "pdf_add_text":
        return (args) => this.changed(args.page);
      case "pdf_add_picture":
        return (args) => this.changed(args.at.page);
      case "pdf_undo":
        return () => {
          const doc = structuredClone(this.doc);
          doc.edits = Math.max(0, doc.edits - 1);
          doc.canUndo = doc.edits > 0;
          this.doc = doc;
          return doc;
        };
      case "pdf_save":
        return (args) => {
          const savedTo = args.path ?? this.doc.path.replace(/\.pdf$/i, " (edited).pdf");
          this.doc = { ...this.doc, dirty: false, fresh: false, savedTo };
          return { doc: this.doc };
        };
      default:
        return () => {
          throw new Error(`The test has no answer for ${cmd}.`);
        };
    }
  }
}

/** Returned by a fake handler that answers later (it fulfils nothing itself). */
export const HOLD = Symbol("hold");

/** A fake desktop shell, injected before the page's scripts run. */
export const FAKE_SHELL = `
(() => {
  const fake = { calls: [], listeners: {}, answers: {} };
  window.__fakeShell = fake;
  fake.emit = (event, payload) => (fake.listeners[event] || []).slice().forEach((h) => h(payload));
  window.__FOLVANE_SHELL__ = {
    async invoke(cmd, args) {
      fake.calls.push({ cmd, args });
      if (cmd === "api") {
        const r = await fetch("/api/" + args.cmd, {
          method: "POST",
          headers: { "content-type": "application/json" },
          body: JSON.stringify(args.args),
        });
        const bytes = new Uint8Array(await r.arrayBuffer());
        if (!r.ok) throw new TextDecoder().decode(bytes);
        return bytes;
      }
      if (cmd in fake.answers) {
        const queue = fake.answers[cmd];
        return Array.isArray(queue) ? queue.shift() ?? null : queue;
      }
      return null;
    },
    async listen(event, handler) {
      await new Promise((r) => setTimeout(r, 5));
      (fake.listeners[event] ||= []).push(handler);
      return () => {
        fake.listeners[event] = (fake.listeners[event] || []).filter((h) => h !== handler);
      };
    },
  };
})();
`;

/** A fresh page on the interface, with its fake back end attached; `shell` injects the fake shell. */
export async function openApp(browser, server, { shell = false, fakes = {}, before } = {}) {
  const page = await browser.newPage();
  const backend = new Backend(server);
  Object.assign(backend.fakes, fakes);
  await backend.attach(page);
  if (shell) await page.addInitScript(FAKE_SHELL);
  if (before) await before(page);
  await page.goto(`${server.base}/`);
  await page.waitForSelector(".topbar");
  return { page, backend };
}

/**
 * One server and one browser for a test file, started before its first case and stopped after its
 * last. `server` and `browser` are there once the first case runs; `openApp` opens a fresh page on them.
 */
export function useSuite() {
  const suite = {
    server: undefined,
    browser: undefined,
    openApp: (options) => openApp(suite.browser, suite.server, options),
  };
  before(async () => {
    suite.server = await startServer();
    suite.browser = await launchBrowser();
  });
  after(async () => {
    await suite.browser?.close();
    await suite.server?.stop();
  });
  return suite;
}

/** Opens a PDF through Ctrl+O and the development prompt. */
export async function openPdf(page, path = FOUR_PAGES) {
  page.once("dialog", (dialog) => dialog.accept(path));
  await page.keyboard.press("Control+o");
  await page.waitForSelector(".page[data-page='0']");
}
