import { afterEach, describe, expect, it, vi } from "vitest";
import type { ShellHost } from "./host";

// The bridge looks for the shell on the page's global object.
const window = globalThis as unknown as Window;
Object.assign(globalThis, { window });

// The mode is decided when the module loads, so each case loads the bridge afresh.
async function loadBridge(host?: Partial<ShellHost>) {
  vi.resetModules();
  if (host) window.__FOLVANE_SHELL__ = host as ShellHost;
  else delete window.__FOLVANE_SHELL__;
  return import("./api");
}

afterEach(() => {
  delete window.__FOLVANE_SHELL__;
  vi.unstubAllGlobals();
});

describe("inside the shell", () => {
  it("sends {cmd, args} to the api command and decodes JSON", async () => {
    const invoke = vi.fn(async () => new TextEncoder().encode('{"name":"Folvane"}').buffer);
    const api = await loadBridge({ invoke });
    expect(await api.appInfo()).toEqual({ name: "Folvane" });
    expect(invoke).toHaveBeenCalledWith("api", { cmd: "app_info", args: {} });
  });

  it("an empty reply is null", async () => {
    const api = await loadBridge({ invoke: async () => new Uint8Array(0) });
    expect(await api.pdfClose("pdf_1")).toBeNull();
  });

  it("a reply that is not JSON fails with the parser's error", async () => {
    const api = await loadBridge({ invoke: async () => new TextEncoder().encode("{nope") });
    await expect(api.callJson("app_info")).rejects.toThrow(SyntaxError);
  });

  it.each([
    ["a sentence", "This PDF is locked with a password.", "This PDF is locked with a password."],
    ["an error object", new Error("refused"), "refused"],
    ["an object with a message", { message: "not allowed" }, "not allowed"],
    ["another value", { code: 7 }, '{"code":7}'],
  ])("a rejection with %s", async (_name, reason, message) => {
    const api = await loadBridge({ invoke: async () => Promise.reject(reason) });
    const error = await api.callApi("pdf_open", { path: "/x.pdf", password: null }).catch((e) => e);
    expect(error).toBeInstanceOf(Error);
    expect(api.messageOf(error)).toBe(message);
  });

  it("rounds the render width and keeps PNG bytes", async () => {
    const invoke = vi.fn(async () => Uint8Array.from([137, 80, 78, 71]));
    const api = await loadBridge({ invoke });
    const bytes = await api.pdfRender("pdf_1", 2, 800.5);
    expect(Array.from(bytes)).toEqual([137, 80, 78, 71]);
    expect(invoke).toHaveBeenCalledWith("api", { cmd: "pdf_render", args: { id: "pdf_1", page: 2, width: 801 } });
  });
});

describe("development mode", () => {
  it("posts the arguments as JSON to /api/<cmd>", async () => {
    const fetchMock = vi.fn(async () => new Response('{"id":"pdf_1"}', { status: 200 }));
    vi.stubGlobal("fetch", fetchMock);
    const api = await loadBridge();
    expect(await api.pdfOpen("/tmp/a.pdf")).toEqual({ id: "pdf_1" });
    const [url, init] = fetchMock.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toMatch(/\/api\/pdf_open$/);
    expect(init.method).toBe("POST");
    expect((init.headers as Record<string, string>)["content-type"]).toBe("application/json");
    expect(JSON.parse(init.body as string)).toEqual({ path: "/tmp/a.pdf", password: null });
  });

  it("a failed status gives the body's sentence", async () => {
    vi.stubGlobal("fetch", async () => new Response("This file is not a PDF that can be read.", { status: 400 }));
    const api = await loadBridge();
    await expect(api.pdfOpen("/tmp/a.txt")).rejects.toThrow("This file is not a PDF that can be read.");
  });

  it("an unreachable server names the command that starts it", async () => {
    vi.stubGlobal("fetch", async () => Promise.reject(new TypeError("Failed to fetch")));
    const api = await loadBridge();
    const error = await api.appInfo().catch((e) => e);
    expect(api.messageOf(error)).toMatch(/^The dev server is not running \(.*folvane-dev-server.*\)/);
  });

  it("an empty body is null", async () => {
    vi.stubGlobal("fetch", async () => new Response("", { status: 200 }));
    const api = await loadBridge();
    expect(await api.pdfClose("pdf_1")).toBeNull();
  });

  it.each([
    [{ protocol: "http:", hostname: "127.0.0.1", origin: "http://127.0.0.1:40123" }, "http://127.0.0.1:40123/api/fonts"],
    [{ protocol: "http:", hostname: "localhost", origin: "http://localhost:1430" }, "http://localhost:1430/api/fonts"],
    [{ protocol: "file:", hostname: "", origin: "null" }, "http://127.0.0.1:1431/api/fonts"],
  ])("endpoint for %j", async (loc, expected) => {
    const api = await loadBridge();
    expect(api.devEndpoint("fonts", loc)).toBe(expected);
  });
});
