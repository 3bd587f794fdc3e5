// A vertical stack of boxes of known heights (the pages of the document view, the thumbnails of the
// pages panel): where each one sits, and which ones lie in a band of the scrolled content. Lists of
// thousands of pages are laid out from these numbers alone, so only the boxes near the view exist.

export interface Stack {
  /** The top of each box, from the top of the content. */
  tops: Float64Array;
  heights: Float64Array;
  /** The height of the whole content, padding included. */
  total: number;
}

export function stackOf(heights: ArrayLike<number>, gap: number, padTop: number, padBottom: number): Stack {
  const n = heights.length;
  const tops = new Float64Array(n);
  const hs = new Float64Array(n);
  let y = padTop;
  for (let i = 0; i < n; i++) {
    tops[i] = y;
    hs[i] = heights[i];
    y += heights[i] + (i + 1 < n ? gap : 0);
  }
  return { tops, heights: hs, total: y + padBottom };
}

/** The last box whose top is at or above `y`; 0 when none is. */
export function boxAt(stack: Stack, y: number): number {
  let lo = 0;
  let hi = stack.tops.length - 1;
  if (hi < 0) return 0;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (stack.tops[mid] <= y) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

/** The first and last box that reach into the band from `top` to `bottom`; null for an empty stack. */
export function boxesIn(stack: Stack, top: number, bottom: number): [number, number] | null {
  const n = stack.tops.length;
  if (n === 0) return null;
  let first = boxAt(stack, top);
  if (stack.tops[first] + stack.heights[first] < top && first + 1 < n) first += 1;
  const last = Math.max(first, boxAt(stack, bottom));
  return [first, last];
}

/** `first`..`last` with `extra` more boxes on either side, held inside the stack. */
export function widen(range: [number, number], extra: number, count: number): [number, number] {
  return [Math.max(0, range[0] - extra), Math.min(count - 1, range[1] + extra)];
}
