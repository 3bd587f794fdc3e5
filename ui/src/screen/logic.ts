// The application screen's pure rules, kept apart so they can be tested as tables.
import type { DocSummary } from "../lib/records";
import type { ToolId, ToolOptions } from "../lib/constants";

export const MAX_PAGE_WIDTH = 980;
export const ZOOM_STEPS = [0.5, 0.67, 0.8, 1, 1.25, 1.5, 2, 3];
export const WRONG_PASSWORD = "That password does not open this PDF.";
export const LOCKED = "This PDF is locked with a password.";
export const PICTURE_NAME = /\.(png|jpe?g|webp|bmp|gif|tiff?)$/i;
export const PDF_NAME = /\.pdf$/i;
export const UPDATE_INTERVAL_MS = 86_400_000;
export const UPDATE_DELAY_MS = 4000;
export const RECENT_LIMIT = 8;

export function zoomIn(zoom: number): number {
  return ZOOM_STEPS.find((step) => step > zoom + 0.01) ?? zoom;
}

export function zoomOut(zoom: number): number {
  const smaller = ZOOM_STEPS.filter((step) => step < zoom - 0.01);
  return smaller.length > 0 ? smaller[smaller.length - 1] : zoom;
}

export function fitWidthFor(clientWidth: number): number {
  return Math.min(MAX_PAGE_WIDTH, Math.max(320, clientWidth - 72));
}

export function pixelsPerPoint(fitWidth: number, zoom: number, doc: DocSummary | null): number {
  const widest = doc && doc.pages.length > 0 ? Math.max(...doc.pages.map((p) => p.width)) : 612;
  return (fitWidth * zoom) / (widest > 0 ? widest : 612);
}

export function markColorFor(tool: ToolId, options: ToolOptions): string {
  if (tool === "highlight") return options.highlight;
  if (tool === "whiteout") return options.whiteout;
  return options.box.color;
}

function count(n: number, one: string, many: string): string {
  return `${n} ${n === 1 ? one : many}`;
}

/** The line under the document's name: pages, changes and the saved state. */
export function metaLine(doc: DocSummary): string {
  let line = count(doc.pages.length, "page", "pages");
  if (doc.edits > 0) line += ` · ${count(doc.edits, "change", "changes")}`;
  if (doc.fresh) line += " · new";
  else if (doc.dirty) line += " · not saved";
  else if (doc.savedTo) line += " · saved";
  return line;
}

export function windowTitle(doc: DocSummary | null): string {
  if (!doc) return "Folvane";
  return `${doc.name}${doc.dirty ? " •" : ""} — Folvane`;
}

/** Linux file systems tell letter case apart, so paths are compared exactly. */
export function addRecent(list: string[], path: string): string[] {
  return [path, ...list.filter((p) => p !== path)].slice(0, RECENT_LIMIT);
}

export function forgetRecent(list: string[], path: string): string[] {
  return list.filter((p) => p !== path);
}

export type DropAction =
  | { kind: "open"; path: string }
  | { kind: "place"; path: string }
  | { kind: "make"; paths: string[] }
  | { kind: "refuse" };

export function routeDrop(paths: string[], hasDoc: boolean): DropAction {
  const pdf = paths.find((p) => PDF_NAME.test(p));
  if (pdf) return { kind: "open", path: pdf };
  const pictures = paths.filter((p) => PICTURE_NAME.test(p));
  if (pictures.length > 0) return hasDoc ? { kind: "place", path: pictures[0] } : { kind: "make", paths: pictures };
  return { kind: "refuse" };
}

export function shouldCheckUpdate(lastAt: number, now: number): boolean {
  return now - lastAt >= UPDATE_INTERVAL_MS;
}

/** The value of the font-size field: the number typed, 12 when it is not one or 0, held in 4 to 144. */
export function clampTextSize(typed: string): number {
  const n = Number(typed);
  const size = typed.trim() === "" || !Number.isFinite(n) || n === 0 ? 12 : n;
  return Math.min(144, Math.max(4, size));
}

export type KeyAction =
  | "open"
  | "save"
  | "saveAs"
  | "undo"
  | "zoomIn"
  | "zoomOut"
  | "zoomFit"
  | "escape"
  | "picture"
  | "sign"
  | { tool: ToolId }
  | null;

export interface KeyContext {
  key: string;
  ctrl: boolean;
  shift: boolean;
  alt: boolean;
  inField: boolean;
  hasDoc: boolean;
  dialogOpen: boolean;
}

const TOOL_KEYS: Record<string, ToolId> = { e: "edit", t: "text", h: "highlight", w: "whiteout", b: "box" };

/** What a key press on the window does; null when nothing. */
export function keyAction(c: KeyContext): KeyAction {
  if (c.dialogOpen) return null;
  const key = c.key.toLowerCase();
  if (c.ctrl) {
    if (key === "o") return "open";
    if (c.inField || !c.hasDoc) return null;
    if (key === "s") return c.shift ? "saveAs" : "save";
    if (key === "z") return "undo";
    if (key === "=" || key === "+") return "zoomIn";
    if (key === "-") return "zoomOut";
    if (key === "0") return "zoomFit";
    return null;
  }
  if (c.inField || !c.hasDoc || c.alt) return null;
  if (key === "escape") return "escape";
  if (key in TOOL_KEYS) return { tool: TOOL_KEYS[key] };
  if (key === "i") return "picture";
  if (key === "s") return "sign";
  return null;
}
