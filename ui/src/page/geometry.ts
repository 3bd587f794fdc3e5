// Conversions between the page on screen (CSS pixels from the top-left corner) and page points
// (from the lower-left corner of the visible box, y upwards).
import type { Rect } from "../lib/records";

export const CLICK_SLOP = 4;
export const HINT_WIDTH = 280;
export const MAX_RENDER_WIDTH = 3200;

export interface PageDrag {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

export function clampToPage(x: number, y: number, width: number, height: number): { x: number; y: number } {
  return { x: Math.min(Math.max(x, 0), width), y: Math.min(Math.max(y, 0), height) };
}

export function toPagePoint(x: number, y: number, scale: number, pageHeight: number): { x: number; y: number } {
  return { x: x / scale, y: pageHeight - y / scale };
}

export function toScreenPoint(x: number, y: number, scale: number, pageHeight: number): { x: number; y: number } {
  return { x: x * scale, y: (pageHeight - y) * scale };
}

export function isClick(drag: PageDrag): boolean {
  return Math.abs(drag.x1 - drag.x0) < CLICK_SLOP && Math.abs(drag.y1 - drag.y0) < CLICK_SLOP;
}

export function dragRect(drag: PageDrag, scale: number, pageHeight: number): Rect {
  const a = toPagePoint(drag.x0, drag.y0, scale, pageHeight);
  const b = toPagePoint(drag.x1, drag.y1, scale, pageHeight);
  return {
    left: Math.min(a.x, b.x),
    bottom: Math.min(a.y, b.y),
    right: Math.max(a.x, b.x),
    top: Math.max(a.y, b.y),
  };
}

export function hintLeft(x: number, pageWidth: number): number {
  return Math.max(8, Math.min(x, pageWidth - HINT_WIDTH));
}

export function renderWidth(width: number, devicePixelRatio: number | undefined): number {
  const ratio = devicePixelRatio && Number.isFinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1;
  return Math.round(Math.min(MAX_RENDER_WIDTH, width * ratio));
}

/** Where the edit box over a block sits and how big it is, in CSS pixels from the page's top-left. */
export interface EditGeometry {
  size: number;
  pitch: number;
  pad: number;
  left0: number;
  top: number;
  width0: number;
}

export function editGeometry(
  block: { rect: Rect; lines: { baseline: number; size: number }[] },
  pageHeight: number,
  scale: number,
): EditGeometry {
  const first = block.lines[0];
  const last = block.lines[block.lines.length - 1];
  const size = (first?.size ?? 12) * scale;
  const pitch =
    block.lines.length >= 2 ? ((first.baseline - last.baseline) / (block.lines.length - 1)) * scale : size * 1.25;
  const pad = Math.max(3, size * 0.15);
  const { rect } = block;
  return {
    size,
    pitch,
    pad,
    left0: rect.left * scale - pad,
    top: (pageHeight - rect.top) * scale - pad,
    width0: (rect.right - rect.left) * scale + 2 * pad,
  };
}

export function edgeShift(align: "LEFT" | "RIGHT" | "CENTER", width0: number, width: number): number {
  if (align === "RIGHT") return width0 - width;
  if (align === "CENTER") return (width0 - width) / 2;
  return 0;
}

export function lineCount(text: string): number {
  return Math.max(1, text.split("\n").length);
}

/** The size of a block's first line for the floating bar: to the nearest tenth, no trailing zero. */
export function sizeLabel(size: number): string {
  return String(Math.round(size * 10) / 10);
}

/** The lines sent for an edited text: carriage returns removed, split at line feeds, nothing trimmed. */
export function replacementLines(text: string): string[] {
  return text.replace(/\r/g, "").split("\n");
}
