// Where the document view puts its pages: one column, centred while it fits, scrolled sideways from
// its left edge when a page is wider than the view; and the point under the view's centre as a place
// on a page, so a zoom can bring the same point back.
import type { PageInfo } from "../lib/records";
import { stackOf, type Stack } from "../lib/stack";

export const PAGE_GAP = 26;
export const PAD_TOP = 28;
export const PAD_BOTTOM = 80;
export const PAD_SIDE = 36;

export interface ViewLayout {
  stack: Stack;
  widths: Float64Array;
  /** The scrolled content's width: the view's, or the widest page with its margins when wider. */
  width: number;
}

export function viewLayout(pages: readonly PageInfo[], ppp: number, viewWidth: number): ViewLayout {
  const widths = new Float64Array(pages.length);
  const heights = new Float64Array(pages.length);
  let widest = 0;
  pages.forEach((p, i) => {
    widths[i] = p.width * ppp;
    heights[i] = p.height * ppp;
    widest = Math.max(widest, widths[i]);
  });
  return {
    stack: stackOf(heights, PAGE_GAP, PAD_TOP, PAD_BOTTOM),
    widths,
    width: Math.max(viewWidth, widest + 2 * PAD_SIDE),
  };
}

export function pageLeft(layout: ViewLayout, index: number): number {
  return (layout.width - layout.widths[index]) / 2;
}

/** A point of the document: a page and a place on it in PDF points from its top-left corner. */
export interface DocPoint {
  page: number;
  x: number;
  y: number;
}

export function docPointAt(layout: ViewLayout, ppp: number, contentX: number, contentY: number, page: number): DocPoint {
  return {
    page,
    x: (contentX - pageLeft(layout, page)) / ppp,
    y: (contentY - layout.stack.tops[page]) / ppp,
  };
}

export function contentPointOf(layout: ViewLayout, ppp: number, point: DocPoint): { x: number; y: number } {
  return {
    x: pageLeft(layout, point.page) + point.x * ppp,
    y: layout.stack.tops[point.page] + point.y * ppp,
  };
}
