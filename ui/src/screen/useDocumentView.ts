// The document view's state: the zoom and its fitted width, the scrolled band and the pages laid out
// in it, the page counted as in view, and the pages panel beside it. Pages are placed from the page
// sizes of the summary, so a jump or a zoom needs no page of the view to exist first.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type MutableRefObject, type RefObject } from "react";
import type { DocSummary } from "../lib/records";
import { boxAt, boxesIn } from "../lib/stack";
import { KEYS, loadPagesOn, saveStored } from "../lib/storage";
import { visibleCentre } from "../page/placing";
import { fitWidthFor, pixelsPerPoint } from "./logic";
import { contentPointOf, docPointAt, viewLayout, type DocPoint, type ViewLayout } from "./viewLayout";

/** Pages this far above and below the visible band are laid out (and so may keep their pictures). */
export const KEEP_ZONE_PX = 1200;
/** Where the current page is read: the page whose top is above this share of the view's height. */
const CURRENT_LINE = 0.4;

export interface DocumentViewApi {
  pagesOn: boolean;
  togglePages: () => void;
  zoom: number;
  /** Changes the zoom, keeping the point under the view's centre where it is. */
  setZoom: (zoom: number | ((zoom: number) => number)) => void;
  /** CSS pixels per PDF point at the current zoom. */
  ppp: number;
  layout: ViewLayout;
  /** The pages laid out around the visible band, first and last. */
  range: [number, number] | null;
  currentPage: number;
  currentPageRef: MutableRefObject<number>;
  setCurrentPage: (page: number | ((page: number) => number)) => void;
  scrollEl: RefObject<HTMLDivElement | null>;
  pageEls: MutableRefObject<Map<number, HTMLDivElement>>;
  imgEls: MutableRefObject<Map<number, HTMLImageElement>>;
  onScroll: () => void;
  /** Makes a page current and shows it from its top at once, asking nothing of the pages between. */
  goToPage: (index: number) => void;
  /** The vertical centre, in points, of the part of a page that shows. */
  visiblePageCentre: (index: number) => number;
  /** A newly shown document starts at its top, at the fitted width, on its first page. */
  resetForDocument: () => void;
}

const sameRange = (a: [number, number] | null, b: [number, number] | null) =>
  a === b || (a !== null && b !== null && a[0] === b[0] && a[1] === b[1]);

export function useDocumentView(doc: DocSummary | null): DocumentViewApi {
  const [pagesOn, setPagesOn] = useState(loadPagesOn);
  const [zoom, setZoomState] = useState(1);
  const [viewWidth, setViewWidth] = useState(872);
  const [currentPage, setCurrentPage] = useState(0);
  const [range, setRange] = useState<[number, number] | null>(null);
  const currentPageRef = useRef(0);
  const scrollEl = useRef<HTMLDivElement | null>(null);
  const pageEls = useRef(new Map<number, HTMLDivElement>());
  const imgEls = useRef(new Map<number, HTMLImageElement>());
  const scrollFrame = useRef<number | null>(null);
  const rangeRef = useRef<[number, number] | null>(null);
  // A point to bring back under the centre once the new zoom is laid out, until the user scrolls.
  const anchor = useRef<{ point: DocPoint; left: number; top: number } | null>(null);
  // A page to show from its top after the next commit; "start" for the very top of the column.
  const jumpTo = useRef<number | "start" | null>(null);
  // The scroll a jump causes keeps the page the jump chose as the current one, even where the
  // column's end stops that page short of the top.
  const landing = useRef(false);
  const docRef = useRef(doc);
  docRef.current = doc;
  currentPageRef.current = currentPage;

  useEffect(() => saveStored(KEYS.pages, { on: pagesOn }), [pagesOn]);

  const pages = doc?.pages;
  const ppp = useMemo(() => pixelsPerPoint(fitWidthFor(viewWidth), zoom, doc), [viewWidth, zoom, pages]);
  const layout = useMemo(() => viewLayout(pages ?? [], ppp, viewWidth), [pages, ppp, viewWidth]);
  const layoutRef = useRef(layout);
  layoutRef.current = layout;
  const pppRef = useRef(ppp);
  pppRef.current = ppp;

  /** Reads the scrolled band: which pages to lay out and which one is current. */
  const readBand = (withCurrent: boolean) => {
    const view = scrollEl.current;
    const l = layoutRef.current;
    if (!view) return;
    const top = view.scrollTop;
    const bottom = top + view.clientHeight;
    const next = boxesIn(l.stack, top - KEEP_ZONE_PX, bottom + KEEP_ZONE_PX);
    if (!sameRange(rangeRef.current, next)) {
      rangeRef.current = next;
      setRange(next);
    }
    if (withCurrent && l.stack.tops.length > 0) setCurrentPage(boxAt(l.stack, top + view.clientHeight * CURRENT_LINE));
  };

  const onScroll = () => {
    const view = scrollEl.current;
    const a = anchor.current;
    if (view && a && (Math.abs(view.scrollTop - a.top) > 1 || Math.abs(view.scrollLeft - a.left) > 1)) {
      anchor.current = null;
    }
    if (scrollFrame.current !== null) return;
    scrollFrame.current = window.requestAnimationFrame(() => {
      scrollFrame.current = null;
      readBand(!landing.current);
      landing.current = false;
    });
  };

  const setZoom = (next: number | ((zoom: number) => number)) => {
    const view = scrollEl.current;
    const l = layoutRef.current;
    if (view && l.stack.tops.length > 0 && !anchor.current) {
      const cx = view.scrollLeft + view.clientWidth / 2;
      const cy = view.scrollTop + view.clientHeight / 2;
      const page = boxAt(l.stack, cy);
      anchor.current = { point: docPointAt(l, pppRef.current, cx, cy, page), left: view.scrollLeft, top: view.scrollTop };
    }
    setZoomState(next);
  };

  const goToPage = (index: number) => {
    anchor.current = null;
    jumpTo.current = index;
    setCurrentPage(index);
  };

  // After each commit: a pending jump or zoom puts the view where it belongs in the new layout,
  // before the browser paints, and the band follows.
  useLayoutEffect(() => {
    const view = scrollEl.current;
    if (!view) return;
    if (jumpTo.current !== null) {
      const index = jumpTo.current;
      jumpTo.current = null;
      const before = view.scrollTop;
      if (index === "start") {
        view.scrollTop = 0;
        view.scrollLeft = 0;
      } else if (index < layout.stack.tops.length) {
        view.scrollTop = layout.stack.tops[index];
      }
      landing.current = view.scrollTop !== before;
    } else if (anchor.current) {
      const a = anchor.current;
      const at = contentPointOf(layout, ppp, a.point);
      view.scrollLeft = at.x - view.clientWidth / 2;
      view.scrollTop = at.y - view.clientHeight / 2;
      a.left = view.scrollLeft;
      a.top = view.scrollTop;
    }
    readBand(false);
  });

  const visiblePageCentre = (index: number): number => {
    const info = docRef.current?.pages[index];
    if (!info) return 0;
    const el = pageEls.current.get(index);
    const view = scrollEl.current;
    return visibleCentre(info, el?.getBoundingClientRect() ?? null, view?.getBoundingClientRect() ?? null);
  };

  const docId = doc?.id;
  useLayoutEffect(() => {
    const view = scrollEl.current;
    if (!view) return;
    const measure = () => {
      setViewWidth(view.clientWidth);
      readBand(false);
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(view);
    return () => observer.disconnect();
  }, [docId, pagesOn]);

  const pageCount = doc?.pages.length ?? 0;
  useEffect(() => {
    if (pageCount > 0) setCurrentPage((c) => Math.min(c, pageCount - 1));
  }, [pageCount]);

  return {
    pagesOn,
    togglePages: () => setPagesOn((on) => !on),
    zoom,
    setZoom,
    ppp,
    layout,
    range,
    currentPage,
    currentPageRef,
    setCurrentPage,
    scrollEl,
    pageEls,
    imgEls,
    onScroll,
    goToPage,
    visiblePageCentre,
    resetForDocument: () => {
      anchor.current = null;
      jumpTo.current = "start";
      setZoomState(1);
      setCurrentPage(0);
    },
  };
}
