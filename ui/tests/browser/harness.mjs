// Starts the development server (the interface and the real back end), Debian's Chromium, and
// routes each page's commands to that back end, recording what the page sent.
import { spawn } from "node:child_process";
import { createServer } from "node:http";
import { existsSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { after, before } from "node:test";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
const uiDir = resolve(here, "../..");
const projectDir = resolve(uiDir, "..");

export const CORPUS = process.env.FOLVANE_CORPUS_DIR ?? resolve(projectDir, "../shared/corpus");
export const FOUR_PAGES = join(CORPUS, "004-pdflatex-4-pages/pdflatex-4-pages.pdf");
const DEV_SERVER = process.env.FOLVANE_DEV_SERVER ?? resolve(projectDir, "build/bin/folvane-dev-server");
// How long a command may take before the case fails with "did not answer": reading a scanned page
// takes seconds on a busy machine.
const ANSWER_TIMEOUT = 120_000;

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
    if (child.exitCode !== null) throw new Error(`the development server stopped (${child.exitCode})`);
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

async function post(base, cmd, args) {
  try {
    const r = await fetch(`${base}/api/${cmd}`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify(args),
    });
    return { ok: r.ok, bytes: new Uint8Array(await r.arrayBuffer()) };
  } catch (error) {
    return { ok: false, bytes: new TextEncoder().encode(`the development server did not answer ${cmd}: ${error.message ?? error}`) };
  }
}

const json = (bytes) => {
  try {
    return JSON.parse(new TextDecoder().decode(bytes));
  } catch {
    return undefined;
  }
};

/** The development server built beside the tests, on a free port; without it nothing can run. */
export async function startServer() {
  if (!existsSync(DEV_SERVER)) throw new Error(`the development server is not built (${DEV_SERVER})`);
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const child = spawn(DEV_SERVER, ["--port", String(port)], { stdio: ["ignore", "ignore", "inherit"] });
  await waitForServer(`${base}/`, child);
  return {
    base,
    stop: async () => {
      child.kill("SIGTERM");
      await new Promise((r) => (child.exitCode !== null ? r() : child.once("exit", r)));
    },
  };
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

/**
 * A failure the test gives in the real back end's place, for a refusal that back end cannot be made
 * to give at that moment; the interface gets it as the back end's sentence.
 */
export class FakeFailure extends Error {}

/**
 * Routes /api/* of a page to the real back end. A command with a handler in `handlers` goes to the
 * handler instead: it holds or watches the real answer (through `forward`), or throws a FakeFailure.
 * Every request is recorded as {cmd, args}; a refusal of the real back end is written to the test's
 * output, so a case that then waits in vain shows why.
 */
export class Backend {
  constructor(server) {
    this.server = server;
    this.calls = [];
    this.handlers = {};
    this.doc = null;
  }

  sent(cmd) {
    return this.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
  }

  async attach(page) {
    await page.route("**/api/*", async (route) => {
      try {
        await this.reply(route, page);
      } catch (error) {
        // A reply still on its way when the page closed or reloaded has nowhere to go.
        if (page.isClosed() || /disposed|closed/i.test(String(error?.message ?? error))) return;
        throw error;
      }
    });
  }

  /** Keeps the document summary of a real reply, for the test to read ids and versions from. */
  keep(cmd, reply) {
    if (cmd === "pdf_render" || !reply || typeof reply !== "object") return;
    if ("doc" in reply) this.doc = reply.doc;
    else if ("pages" in reply && "id" in reply) this.doc = reply;
  }

  async reply(route, page) {
    const request = route.request();
    const cmd = new URL(request.url()).pathname.split("/").pop();
    let args = {};
    try {
      args = JSON.parse(request.postData() ?? "{}");
    } catch {
      // recorded as sent
    }
    this.calls.push({ cmd, args });
    const handler = this.handlers[cmd];
    if (!handler) {
      let response;
      try {
        response = await route.fetch({ timeout: ANSWER_TIMEOUT });
      } catch (error) {
        if (page.isClosed()) return;
        const why = `the development server did not answer ${cmd}: ${error.message ?? error}`;
        console.error(why);
        await route.fulfill({ status: 502, contentType: "text/plain; charset=utf-8", body: why });
        return;
      }
      const body = await response.body();
      if (response.ok()) this.keep(cmd, json(body));
      else console.error(`the real back end refused ${cmd} (${response.status()}): ${new TextDecoder().decode(body)}`);
      await route.fulfill({ response, body });
      return;
    }
    let result;
    try {
      result = await handler(args, this);
    } catch (error) {
      await route.fulfill({ status: 400, contentType: "text/plain; charset=utf-8", body: String(error.message ?? error) });
      return;
    }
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
   * The real back end's answer to a command, for a handler that only holds or watches it: the JSON
   * reply (or the bytes of a picture), or a thrown Error with the back end's sentence.
   */
  async forward(cmd, args) {
    const r = await post(this.server.base, cmd, args);
    if (cmd === "pdf_render" && r.ok) return r.bytes;
    const text = new TextDecoder().decode(r.bytes);
    if (!r.ok) throw new Error(text);
    const reply = text === "" ? undefined : JSON.parse(text);
    this.keep(cmd, reply);
    return reply;
  }
}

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

/**
 * A fresh page on the interface, its commands routed to the real back end (`handlers` as Backend
 * says); `shell` injects the fake shell.
 */
export async function openApp(browser, server, { shell = false, handlers = {}, before } = {}) {
  const page = await browser.newPage();
  const backend = new Backend(server);
  Object.assign(backend.handlers, handlers);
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
