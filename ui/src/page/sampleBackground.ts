import type { Block, PageInfo } from "../lib/records";

/** Counts every second pixel of the border of a width × height RGBA picture; the commonest colour wins. */
export function commonestBorderColour(data: Uint8ClampedArray, width: number, height: number): string {
  const counts = new Map<number, number>();
  let best = -1;
  let bestCount = 0;
  const count = (x: number, y: number) => {
    const i = (y * width + x) * 4;
    const key = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    const n = (counts.get(key) ?? 0) + 1;
    counts.set(key, n);
    // Strictly greater: on a tie the colour met first stays.
    if (n > bestCount) {
      best = key;
      bestCount = n;
    }
  };
  if (width > 0 && height > 0) {
    for (let x = 0; x < width; x += 2) {
      count(x, 0);
      count(x, height - 1);
    }
    for (let y = 0; y < height; y += 2) {
      count(0, y);
      count(width - 1, y);
    }
  }
  if (best < 0) return "rgb(255,255,255)";
  return `rgb(${(best >> 16) & 255},${(best >> 8) & 255},${best & 255})`;
}

/** The paper colour next to a block, sampled from the page picture on screen. */
export function sampleBackground(picture: HTMLImageElement | null | undefined, page: PageInfo, block: Block): string {
  try {
    if (!picture || !picture.complete || picture.naturalWidth === 0 || page.width <= 0) return "#ffffff";
    const w = picture.naturalWidth;
    const h = picture.naturalHeight;
    const r = w / page.width;
    const { rect } = block;
    const x0 = Math.max(0, Math.floor(rect.left * r) - 3);
    const x1 = Math.min(w - 1, Math.ceil(rect.right * r) + 3);
    const y0 = Math.max(0, Math.floor((page.height - rect.top) * r) - 3);
    const y1 = Math.min(h - 1, Math.ceil((page.height - rect.bottom) * r) + 3);
    const cw = x1 - x0 + 1;
    const ch = y1 - y0 + 1;
    if (cw <= 0 || ch <= 0) return "rgb(255,255,255)";
    const canvas = document.createElement("canvas");
    canvas.width = cw;
    canvas.height = ch;
    const ctx = canvas.getContext("2d", { willReadFrequently: true });
    if (!ctx) return "#ffffff";
    ctx.drawImage(picture, x0, y0, cw, ch, 0, 0, cw, ch);
    return commonestBorderColour(ctx.getImageData(0, 0, cw, ch).data, cw, ch);
  } catch {
    return "#ffffff";
  }
}
