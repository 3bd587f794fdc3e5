// Signature pictures: the pad's geometry, trimming a drawing to its ink, and typed signatures.
import { KEYS, loadSignature, saveStored, type StoredSignature } from "../lib/storage";

export type SignatureImage = StoredSignature;

/** Handwriting faces from the system's font packages; each falls back on the generic cursive. */
export const SIGNATURE_FONTS = ["Dancing Script", "Kaushan Script", "DkgHandwriting"] as const;
export const SIGNATURE_INKS = ["#14213d", "#111111", "#1a4fb5"] as const;

/** The pad draws in 640 × 220 units over a canvas of twice as many pixels each way. */
export const PAD_UNITS = { width: 640, height: 220 } as const;
export const PAD_PIXELS = { width: 1280, height: 440 } as const;

export const NO_SIGNATURE: SignatureImage = { png: "", aspect: 3 };

const ALPHA_THRESHOLD = 16;
const TRIM_MARGIN = 12;

/** A faster stroke draws thinner: the width of a segment d units long. */
export function strokeWidth(d: number): number {
  return Math.max(1.6, 3.2 - 0.06 * d);
}

/** The smallest box around pixels with alpha above the threshold, widened by the margin within the canvas. */
export function inkBox(
  data: Uint8ClampedArray,
  width: number,
  height: number,
): { x: number; y: number; w: number; h: number } | null {
  let minX = width;
  let minY = height;
  let maxX = -1;
  let maxY = -1;
  for (let y = 0; y < height; y++) {
    const row = y * width * 4;
    for (let x = 0; x < width; x++) {
      if (data[row + x * 4 + 3] > ALPHA_THRESHOLD) {
        if (x < minX) minX = x;
        if (x > maxX) maxX = x;
        if (y < minY) minY = y;
        if (y > maxY) maxY = y;
      }
    }
  }
  if (maxX < 0) return null;
  const x0 = Math.max(0, minX - TRIM_MARGIN);
  const y0 = Math.max(0, minY - TRIM_MARGIN);
  const x1 = Math.min(width - 1, maxX + TRIM_MARGIN);
  const y1 = Math.min(height - 1, maxY + TRIM_MARGIN);
  return { x: x0, y: y0, w: x1 - x0 + 1, h: y1 - y0 + 1 };
}

/** The canvas cut down to its ink, as a PNG data URL; null when there is no ink. */
export function trimSignature(canvas: HTMLCanvasElement): SignatureImage | null {
  const ctx = canvas.getContext("2d");
  if (!ctx || canvas.width === 0 || canvas.height === 0) return null;
  const pixels = ctx.getImageData(0, 0, canvas.width, canvas.height);
  const box = inkBox(pixels.data, canvas.width, canvas.height);
  if (!box) return null;
  const out = document.createElement("canvas");
  out.width = box.w;
  out.height = box.h;
  out.getContext("2d")!.drawImage(canvas, box.x, box.y, box.w, box.h, 0, 0, box.w, box.h);
  return { png: out.toDataURL("image/png"), aspect: box.w / box.h };
}

export function signatureFontFamily(font: string): string {
  return `"${font}", cursive`;
}

/** A typed name in a handwriting face and ink, trimmed like a drawing. */
export function typedSignature(text: string, font: string, ink: string): SignatureImage {
  const px = 96;
  const fontText = `${px}px ${signatureFontFamily(font)}`;
  const measure = document.createElement("canvas").getContext("2d")!;
  measure.font = fontText;
  const width = Math.ceil(measure.measureText(text).width + 0.6 * px);
  const height = 164;
  const canvas = document.createElement("canvas");
  canvas.width = Math.max(1, width);
  canvas.height = height;
  const ctx = canvas.getContext("2d")!;
  ctx.font = fontText;
  ctx.fillStyle = ink;
  ctx.textBaseline = "alphabetic";
  ctx.fillText(text, 0.3 * px, 1.15 * px);
  return trimSignature(canvas) ?? { png: canvas.toDataURL("image/png"), aspect: canvas.width / height };
}

export function loadSavedSignature(): SignatureImage {
  return loadSignature();
}

export function storeSignature(image: SignatureImage): void {
  saveStored(KEYS.signature, image);
}
