// A page's picture as an object URL, and whether the page lies near the visible part of its list:
// the same rules serve the page views and the thumbnails, with their own waits and margins.
import { useEffect, useRef, useState, type RefObject } from "react";
import { renderPageUrl } from "../lib/api";

export const PICTURE_RELEASE_MS = 1000;
/** How much later than the pages in sight the pages only near the view ask for their pictures. */
export const OUT_OF_SIGHT_LAG_MS = 4;

/** Releases a replaced picture a little later, so the browser has drawn its successor first. */
export function releaseLater(url: string | null): void {
  if (url) window.setTimeout(() => URL.revokeObjectURL(url), PICTURE_RELEASE_MS);
}

/**
 * Whether the element lies within `margin` (a root margin) of the visible part of its nearest
 * enclosing `rootSelector` element; `initial` until the observer first reports.
 */
export function useNearView(
  element: RefObject<HTMLElement | null>,
  rootSelector: string,
  margin: string,
  initial: boolean,
): boolean {
  const [near, setNear] = useState(initial);
  useEffect(() => {
    const el = element.current;
    if (!el || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver(
      (entries) => {
        const entry = entries[entries.length - 1];
        if (entry) setNear(entry.isIntersecting);
      },
      { root: el.closest(rootSelector), rootMargin: margin },
    );
    observer.observe(el);
    return () => observer.disconnect();
  }, [element, rootSelector, margin]);
  return near;
}

/** Pictures kept beyond the life of the component that shows them, by page, version and width. */
export interface PictureStore {
  get(index: number, version: number, pixels: number): string | null;
  /** Takes the picture over: the store releases it, and whatever it replaces. */
  put(index: number, version: number, pixels: number, url: string): void;
}

export interface PictureRequest {
  id: string;
  index: number;
  version: number;
  /** The picture's width in device pixels (rounded by the render call). */
  pixels: number;
  /** Whether the page wants a picture now. */
  wanted: boolean;
  /** Whether the page keeps its picture when it stops wanting one; otherwise it is dropped at once. */
  keep: boolean;
  /** How long to wait before asking, given whether a picture shows already; a change meanwhile restarts it. */
  wait: (showing: boolean) => number;
  /** Where pictures are kept and first looked for; without one, the component owns its pictures. */
  store?: PictureStore;
  /**
   * Whether the page is in sight when its request is due. Pages out of sight then ask a moment
   * after those in sight, so the page the reader looks at is the first one the back end draws.
   */
  inSight?: () => boolean;
}

/**
 * The page's current picture. Only the latest request counts: a superseded reply is released unseen;
 * a failed render leaves whatever shows. The last picture is released when the component goes away.
 */
export function usePagePicture({ id, index, version, pixels, wanted, keep, wait, store, inSight }: PictureRequest): string | null {
  const [picture, setPicture] = useState<string | null>(() => store?.get(index, version, pixels) ?? null);
  const shown = useRef<string | null>(picture);
  const latest = useRef(0);
  const waitFor = useRef(wait);
  waitFor.current = wait;
  const sighted = useRef(inSight);
  sighted.current = inSight;

  useEffect(() => {
    if (!wanted) {
      if (keep) return;
      latest.current++;
      if (shown.current) {
        releaseLater(shown.current);
        shown.current = null;
        setPicture(null);
      }
      return;
    }
    const request = ++latest.current;
    const kept = store?.get(index, version, pixels);
    if (kept) {
      shown.current = kept;
      setPicture(kept);
      return;
    }
    let timer = 0;
    const ask = () => {
      renderPageUrl(id, index, pixels).then(
        (url) => {
          if (request !== latest.current) {
            URL.revokeObjectURL(url);
            return;
          }
          if (store) store.put(index, version, pixels, url);
          else releaseLater(shown.current);
          shown.current = url;
          setPicture(url);
        },
        () => {
          // A failed render leaves the page as it is.
        },
      );
    };
    timer = window.setTimeout(() => {
      const look = sighted.current;
      if (look && !look()) timer = window.setTimeout(ask, OUT_OF_SIGHT_LAG_MS);
      else ask();
    }, waitFor.current(shown.current !== null));
    return () => window.clearTimeout(timer);
  }, [wanted, keep, id, index, version, pixels, store]);

  useEffect(
    () => () => {
      latest.current++;
      if (shown.current && !store) URL.revokeObjectURL(shown.current);
      shown.current = null;
    },
    [store],
  );

  return picture;
}
