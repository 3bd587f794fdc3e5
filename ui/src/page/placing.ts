// Where a picture or signature frame opens, and how it moves and grows.
import type { PageInfo, Rect } from "../lib/records";

/** The frame of a new placing: at most 80 % of the page wide and 70 % high, centred across it. */
export function placingRect(page: PageInfo, aspect: number, wanted: number, centreY: number): Rect {
  let width = Math.min(wanted, 0.8 * page.width);
  let height = width / aspect;
  if (height > 0.7 * page.height) {
    height = 0.7 * page.height;
    width = height * aspect;
  }
  const centre = Math.min(Math.max(centreY, height / 2), page.height - height / 2);
  const left = (page.width - width) / 2;
  return { left, right: left + width, top: centre + height / 2, bottom: centre - height / 2 };
}

/** The y in points of the middle of the visible part of a page, or of the page when none is visible. */
export function visibleCentre(page: PageInfo, pageBox: DOMRect | null, viewBox: DOMRect | null): number {
  if (!pageBox || !viewBox || pageBox.width <= 0) return page.height / 2;
  const top = Math.max(pageBox.top, viewBox.top);
  const bottom = Math.min(pageBox.bottom, viewBox.bottom);
  if (bottom <= top) return page.height / 2;
  const k = pageBox.width / page.width;
  return page.height - ((top + bottom) / 2 - pageBox.top) / k;
}

export function movedRect(start: Rect, dx: number, dy: number, page: PageInfo): Rect {
  const w = start.right - start.left;
  const h = start.top - start.bottom;
  const left = Math.min(Math.max(start.left + dx, -w / 2), page.width - w / 2);
  const top = Math.min(Math.max(start.top - dy, h / 2), page.height + h / 2);
  return { left, right: left + w, top, bottom: top - h };
}

export function resizedRect(start: Rect, dx: number, aspect: number): Rect {
  const width = Math.max(12, start.right - start.left + dx);
  return { left: start.left, right: start.left + width, top: start.top, bottom: start.top - width / aspect };
}

/** The wanted width of a picture: a preview pixel counts as 0.75 point, at most half the page. */
export function pictureWidth(naturalWidth: number, pageWidth: number | undefined): number {
  const half = pageWidth && pageWidth > 0 ? pageWidth / 2 : 300;
  return Math.min((naturalWidth * 72) / 96, half);
}
