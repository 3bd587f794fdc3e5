// The document view's zoom, its fitted width, the page counted as in view, and the pages panel beside it.
import { useLayoutEffect, useEffect, useRef, useState, type MutableRefObject, type RefObject } from "react";
import type { DocSummary } from "../lib/records";
import { visibleCentre } from "../page/placing";
import { KEYS, loadPagesOn, saveStored } from "../lib/storage";
import { fitWidthFor, pixelsPerPoint } from "./logic";

export interface DocumentViewApi {
  pagesOn: boolean;
  togglePages: () => void;
  zoom: number;
  setZoom: (zoom: number | ((zoom: number) => number)) => void;
  /** CSS pixels per PDF point at the current zoom. */
  ppp: number;
  currentPage: number;
  currentPageRef: MutableRefObject<number>;
  setCurrentPage: (page: number | ((page: number) => number)) => void;
  scrollEl: RefObject<HTMLDivElement | null>;
  pageEls: MutableRefObject<Map<number, HTMLDivElement>>;
  imgEls: MutableRefObject<Map<number, HTMLImageElement>>;
  onScroll: () => void;
  goToPage: (index: number) => void;
  /** The vertical centre, in points, of the part of a page that shows. */
  visiblePageCentre: (index: number) => number;
}

export function useDocumentView(doc: DocSummary | null): DocumentViewApi {
  const [pagesOn, setPagesOn] = useState(loadPagesOn);
  const [zoom, setZoom] = useState(1);
  const [fitWidth, setFitWidth] = useState(800);
  const [currentPage, setCurrentPage] = useState(0);
  const currentPageRef = useRef(0);
  const scrollEl = useRef<HTMLDivElement | null>(null);
  const pageEls = useRef(new Map<number, HTMLDivElement>());
  const imgEls = useRef(new Map<number, HTMLImageElement>());
  const scrollFrame = useRef<number | null>(null);
  const docRef = useRef(doc);
  docRef.current = doc;
  currentPageRef.current = currentPage;

  useEffect(() => saveStored(KEYS.pages, { on: pagesOn }), [pagesOn]);

  const ppp = pixelsPerPoint(fitWidth, zoom, doc);

  const goToPage = (index: number) => {
    pageEls.current.get(index)?.scrollIntoView({ block: "start", behavior: "smooth" });
    setCurrentPage(index);
  };

  const onScroll = () => {
    if (scrollFrame.current !== null) return;
    scrollFrame.current = window.requestAnimationFrame(() => {
      scrollFrame.current = null;
      const view = scrollEl.current;
      if (!view) return;
      const box = view.getBoundingClientRect();
      const line = box.top + view.clientHeight * 0.4;
      let current = 0;
      for (const [index, el] of pageEls.current) {
        if (el.getBoundingClientRect().top <= line && index > current) current = index;
      }
      setCurrentPage(current);
    });
  };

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
    const measure = () => setFitWidth(fitWidthFor(view.clientWidth));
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
    currentPage,
    currentPageRef,
    setCurrentPage,
    scrollEl,
    pageEls,
    imgEls,
    onScroll,
    goToPage,
    visiblePageCentre,
  };
}
