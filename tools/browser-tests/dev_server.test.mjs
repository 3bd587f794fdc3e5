// The development server in Debian's Chromium: the page loads under the production content
// policy, scripts and requests to anything but the server are blocked, and commands reach the
// real dispatcher. Also the server's own refusals (Host, content type, method, CORS).
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createServer, request } from "node:http";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
const DEV_SERVER = process.env.FOLVANE_DEV_SERVER ?? resolve(here, "../../build/bin/folvane-dev-server");
const CHROMIUM = process.env.FOLVANE_CHROMIUM ?? "/usr/bin/chromium";

const POLICY =
  "default-src 'self' app://localhost; img-src 'self' blob: data:; style-src 'self' 'unsafe-inline'; " +
  "font-src 'self' data:; connect-src 'self' app://localhost; script-src 'self'";

// Starts the server on a free port (--port 0) and reads the address it prints.
function startDevServer(dataDir) {
  return new Promise((ok, fail) => {
    const child = spawn(DEV_SERVER, ["--port", "0"], {
      stdio: ["ignore", "pipe", "inherit"],
      env: { ...process.env, APPDATA: dataDir },
    });
    let printed = "";
    const timer = setTimeout(() => fail(new Error(`no address from the server: ${printed}`)), 30_000);
    child.stdout.on("data", (chunk) => {
      printed += chunk;
      const match = printed.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (match) {
        clearTimeout(timer);
        ok({ child, base: `http://127.0.0.1:${match[1]}`, port: Number(match[1]) });
      }
    });
    child.once("exit", (code) => {
      clearTimeout(timer);
      fail(new Error(`the development server stopped (${code})`));
    });
  });
}

// A server on another loopback port that stands for "the outside": it counts what reaches it.
function startOutside() {
  const hits = [];
  const server = createServer((req, res) => {
    hits.push(req.url);
    res.writeHead(200, {
      "content-type": req.url.endsWith(".js") ? "text/javascript" : "application/json",
      "access-control-allow-origin": "*",
    });
    res.end(req.url.endsWith(".js") ? "window.__outsideRan = true;" : '{"outside":true}');
  });
  return new Promise((ok) =>
    server.listen(0, "127.0.0.1", () => ok({ server, hits, origin: `http://127.0.0.1:${server.address().port}` })),
  );
}

// A raw request, so that headers fetch() forbids (Host) can be set. A body goes with its
// Content-Length, as a browser sends it: the server refuses bodies sent in chunks.
function rawRequest(port, { method = "GET", path = "/", headers = {}, body } = {}) {
  return new Promise((ok, fail) => {
    if (body !== undefined) headers = { "content-length": Buffer.byteLength(body), ...headers };
    const req = request({ host: "127.0.0.1", port, method, path, headers }, (res) => {
      let text = "";
      res.setEncoding("utf8");
      res.on("data", (c) => (text += c));
      res.on("end", () => ok({ status: res.statusCode, headers: res.headers, text }));
    });
    req.on("error", fail);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

describe("development server", () => {
  let dataDir;
  let profileDir;
  let dev;
  let outside;
  let context;
  let page;
  let pageResponse;

  before(async () => {
    dataDir = mkdtempSync(join(tmpdir(), "folvane-devserver-data-"));
    profileDir = mkdtempSync(join(tmpdir(), "folvane-devserver-chromium-"));
    dev = await startDevServer(dataDir);
    outside = await startOutside();
    context = await chromium.launchPersistentContext(profileDir, {
      executablePath: CHROMIUM,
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
    page = context.pages()[0] ?? (await context.newPage());
    // Every policy violation of the page, from its first script on.
    await page.addInitScript(() => {
      window.__violations = [];
      document.addEventListener("securitypolicyviolation", (e) =>
        window.__violations.push({ directive: e.effectiveDirective, blocked: e.blockedURI }),
      );
    });
    pageResponse = await page.goto(`${dev.base}/`, { waitUntil: "load" });
    await page.waitForFunction(() => document.getElementById("root")?.childElementCount > 0, null, {
      timeout: 30_000,
    });
  });

  after(async () => {
    await context?.close();
    outside?.server.close();
    if (dev) {
      dev.child.kill("SIGTERM");
      await new Promise((r) => (dev.child.exitCode !== null ? r() : dev.child.once("exit", r)));
    }
    rmSync(profileDir, { recursive: true, force: true });
    rmSync(dataDir, { recursive: true, force: true });
  });

  test("the page loads and renders under the production content policy", async () => {
    assert.equal(pageResponse.status(), 200);
    assert.equal(pageResponse.headers()["content-security-policy"], POLICY);
    assert.equal(pageResponse.headers()["content-type"], "text/html");
    assert.equal(await page.title(), "Folvane");
    assert.deepEqual(await page.evaluate(() => window.__violations), [], "the interface itself needs no exception");
  });

  test("a script from outside does not run", async () => {
    const outcome = await page.evaluate(async (src) => {
      const script = document.createElement("script");
      script.src = src;
      const loaded = await new Promise((ok) => {
        script.onload = () => ok("loaded");
        script.onerror = () => ok("error");
        document.head.append(script);
      });
      return { loaded, ran: window.__outsideRan === true };
    }, `${outside.origin}/outside.js`);
    assert.deepEqual(outcome, { loaded: "error", ran: false });
    const violations = await page.evaluate(() => window.__violations);
    assert.ok(
      violations.some((v) => v.directive.startsWith("script-src") && v.blocked.startsWith(outside.origin)),
      JSON.stringify(violations),
    );
    assert.deepEqual(outside.hits, [], "the request never left the page");
  });

  test("a request to outside is blocked", async () => {
    const outcome = await page.evaluate(async (url) => {
      try {
        await fetch(url);
        return "answered";
      } catch (error) {
        return error.name;
      }
    }, `${outside.origin}/data`);
    assert.equal(outcome, "TypeError");
    const violations = await page.evaluate(() => window.__violations);
    assert.ok(
      violations.some((v) => v.directive === "connect-src" && v.blocked.startsWith(outside.origin)),
      JSON.stringify(violations),
    );
    assert.deepEqual(outside.hits, []);
  });

  test("app_info answers through the real dispatcher", async () => {
    const reply = await page.evaluate(async () => {
      const response = await fetch("/api/app_info", {
        method: "POST",
        headers: { "content-type": "application/json" },
        body: "{}",
      });
      return { status: response.status, type: response.headers.get("content-type"), body: await response.text() };
    });
    assert.equal(reply.status, 200);
    assert.equal(reply.type, "application/json");
    const info = JSON.parse(reply.body);
    assert.equal(info.name, "Folvane");
    assert.equal(info.version, "1.0.0");
    assert.equal(info.dataDir, join(dataDir, "com.folvane.app"));
    assert.deepEqual(Object.keys(info), ["dataDir", "name", "site", "supportEmail", "version"]);
  });

  test("a failed command answers its sentence with an error status", async () => {
    const reply = await page.evaluate(async () => {
      const response = await fetch("/api/pdf_undo", {
        method: "POST",
        headers: { "content-type": "application/json" },
        body: JSON.stringify({ id: "pdf_404" }),
      });
      return { ok: response.ok, status: response.status, body: await response.text() };
    });
    assert.equal(reply.ok, false);
    assert.equal(reply.status, 400);
    assert.ok(reply.body.length > 0 && !reply.body.startsWith("{"), reply.body);
  });

  test("the server refuses foreign hosts, other content types and other methods, and sends no CORS headers", async () => {
    const json = { "content-type": "application/json" };
    const foreign = await rawRequest(dev.port, { headers: { host: "evil.example" } });
    assert.equal(foreign.status, 403);
    const foreignCommand = await rawRequest(dev.port, {
      method: "POST",
      path: "/api/app_info",
      headers: { ...json, host: `evil.example:${dev.port}` },
      body: "{}",
    });
    assert.equal(foreignCommand.status, 403);
    const form = await rawRequest(dev.port, {
      method: "POST",
      path: "/api/app_info",
      headers: { "content-type": "text/plain" },
      body: "{}",
    });
    assert.equal(form.status, 415);
    const get = await rawRequest(dev.port, { path: "/api/app_info" });
    assert.equal(get.status, 405);
    const notJson = await rawRequest(dev.port, { method: "POST", path: "/api/app_info", headers: json, body: "{" });
    assert.equal(notJson.status, 400);
    const crossOrigin = await rawRequest(dev.port, {
      method: "POST",
      path: "/api/app_info",
      headers: { ...json, origin: "http://evil.example" },
      body: "{}",
    });
    assert.equal(crossOrigin.status, 200);
    for (const response of [foreign, form, get, crossOrigin]) {
      assert.equal(
        Object.keys(response.headers).filter((h) => h.startsWith("access-control-")).length,
        0,
        JSON.stringify(response.headers),
      );
    }
    const deepLink = await rawRequest(dev.port, { path: "/some/deep/link" });
    assert.equal(deepLink.status, 200);
    assert.equal(deepLink.headers["content-security-policy"], POLICY);
  });
});
