// The command bridge: every request to the back end goes through `callApi`.
import { isAppShell, requireHost } from "./host";
import type {
  AppInfo,
  Area,
  Block,
  Align,
  DocSummary,
  EditReply,
  ExportPicturesReply,
  ExportTextReply,
  FontEntry,
  Mark,
  NewText,
  PageTool,
  PickResult,
  Rect,
  SaveReply,
  UpdateInfo,
} from "./records";

export const DEV_SERVER_PORT = 1431;
export const DEV_SERVER_COMMAND = "build/bin/folvane-dev-server";

/** The error text the interface shows for any failure. */
export function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}

/** A rejection of the shell's `api` command, as an error whose message the user sees unchanged. */
export function shellError(reason: unknown): Error {
  if (typeof reason === "string") return new Error(reason);
  if (reason instanceof Error) return new Error(reason.message);
  if (reason && typeof reason === "object" && typeof (reason as { message?: unknown }).message === "string") {
    return new Error((reason as { message: string }).message);
  }
  let text: string;
  try {
    text = JSON.stringify(reason) ?? String(reason);
  } catch {
    text = String(reason);
  }
  return new Error(text);
}

/** Bytes of a shell reply, whatever form the bridge hands them in. */
export function replyBytes(value: unknown): Uint8Array {
  if (value instanceof Uint8Array) return value;
  // Checked by tag, not instanceof: the bridge may hand over a buffer from another realm.
  if (Object.prototype.toString.call(value) === "[object ArrayBuffer]") return new Uint8Array(value as ArrayBuffer);
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  if (Array.isArray(value)) return Uint8Array.from(value as number[]);
  if (typeof value === "string") return new TextEncoder().encode(value);
  if (value === null || value === undefined) return new Uint8Array(0);
  return new TextEncoder().encode(JSON.stringify(value));
}

/**
 * Where development mode posts commands: the page's own origin when the development server serves it
 * (any loopback port, so tests can run side by side), else the development server's usual port.
 */
export function devEndpoint(cmd: string, loc: { protocol: string; hostname: string; origin: string } | undefined): string {
  const loopback = loc && loc.protocol === "http:" && ["127.0.0.1", "localhost", "[::1]"].includes(loc.hostname);
  const base = loopback ? loc.origin : `http://127.0.0.1:${DEV_SERVER_PORT}`;
  return `${base}/api/${cmd}`;
}

async function callDevServer(cmd: string, args: Record<string, unknown>): Promise<Uint8Array> {
  let response: Response;
  try {
    response = await fetch(devEndpoint(cmd, typeof location === "undefined" ? undefined : location), {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify(args),
    });
  } catch {
    throw new Error(`The dev server is not running (start it with ${DEV_SERVER_COMMAND}).`);
  }
  if (!response.ok) throw new Error(await response.text());
  return new Uint8Array(await response.arrayBuffer());
}

export async function callApi(cmd: string, args: Record<string, unknown> = {}): Promise<Uint8Array> {
  if (isAppShell) {
    let value: unknown;
    try {
      value = await requireHost().invoke("api", { cmd, args });
    } catch (reason) {
      throw shellError(reason);
    }
    return replyBytes(value);
  }
  if (__DEV_BRIDGE__) return callDevServer(cmd, args);
  throw new Error("Folvane's window is not available: start the program with scripts/run.sh.");
}

/** Decodes a JSON reply; an empty reply is null. */
export function decodeJson<T>(bytes: Uint8Array): T {
  const text = new TextDecoder().decode(bytes);
  if (text === "") return null as T;
  return JSON.parse(text) as T;
}

export async function callJson<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return decodeJson<T>(await callApi(cmd, args));
}

export function callBytes(cmd: string, args: Record<string, unknown> = {}): Promise<Uint8Array> {
  return callApi(cmd, args);
}

// One typed call per command.
export const appInfo = () => callJson<AppInfo>("app_info", {});
export const updateCheck = () => callJson<UpdateInfo>("update_check", {});
export const openRequests = () => callJson<string[]>("open_requests", {});
export const listFonts = () => callJson<FontEntry[]>("fonts", {});
export const pdfOpen = (path: string, password: string | null = null) =>
  callJson<DocSummary>("pdf_open", { path, password });
export const pdfClose = (id: string) => callJson<null>("pdf_close", { id });
export const pdfPick = (id: string, page: number, area: Area) => callJson<PickResult>("pdf_pick", { id, page, area });
export const pdfReplace = (id: string, block: Block, texts: string[], align: Align) =>
  callJson<EditReply>("pdf_replace", { id, block, texts, align });
export const pdfAddText = (id: string, page: number, text: NewText) =>
  callJson<EditReply>("pdf_add_text", { id, page, text });
export const pdfAddMark = (id: string, page: number, rect: Rect, mark: Mark) =>
  callJson<EditReply>("pdf_add_mark", { id, at: { page, rect }, mark });
export const pdfAddPicture = (id: string, page: number, rect: Rect, source: { path: string } | { png: string }) =>
  callJson<EditReply>("pdf_add_picture", { id, at: { page, rect }, ...source });
export const pdfPages = (id: string, tool: PageTool) => callJson<EditReply>("pdf_pages", { id, tool });
export const pdfUndo = (id: string) => callJson<DocSummary>("pdf_undo", { id });
export const pdfSave = (id: string, path: string | null) => callJson<SaveReply>("pdf_save", { id, path });
export const pdfExportText = (id: string, path: string) => callJson<ExportTextReply>("pdf_export_text", { id, path });
export const pdfExportPictures = (id: string, format: string, dpi: number, path: string, dir: string) =>
  callJson<ExportPicturesReply>("pdf_export_pictures", { id, format, dpi, path, dir });
export const pdfFromPictures = (paths: string[]) => callJson<DocSummary>("pdf_from_pictures", { paths });
export const pdfRender = (id: string, page: number, width: number) =>
  callBytes("pdf_render", { id, page, width: Math.round(width) });
export const picturePreview = (path: string) => callBytes("picture_preview", { path, max: 1200 });

function pngUrl(bytes: Uint8Array): string {
  return URL.createObjectURL(new Blob([bytes as BlobPart], { type: "image/png" }));
}

/** An object URL of the page's picture; the caller releases it. */
export async function renderPageUrl(id: string, page: number, width: number): Promise<string> {
  return pngUrl(await pdfRender(id, page, width));
}

/** An object URL of a picture file's preview; the caller releases it. */
export async function previewPictureUrl(path: string): Promise<string> {
  return pngUrl(await picturePreview(path));
}
