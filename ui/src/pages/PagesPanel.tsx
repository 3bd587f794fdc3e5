import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type DragEvent } from "react";
import type { DocSummary, PageTool } from "../lib/records";
import { boxesIn, stackOf, widen } from "../lib/stack";
import { Icon } from "../widgets/Icon";
import { PageThumb, THUMB_MARGIN_PX } from "./PageThumb";
import { ThumbStore } from "./thumbStore";
import {
  dropMove,
  THUMB_CHROME,
  THUMB_GAP,
  THUMB_LIST_PAD_BOTTOM,
  THUMB_LIST_PAD_TOP,
  thumbSize,
  type DropMarker,
} from "./thumbs";

/** Thumbnails laid out beyond the near-view margin on either side, so a quick scroll finds them there. */
export const THUMB_OVERSCAN = 24;

export interface PagesPanelProps {
  doc: DocSummary;
  current: number;
  busy: boolean;
  onGo: (index: number) => void;
  onTool: (tool: PageTool) => void;
  onInsertPdf: (at: number) => void;
}

export function PagesPanel({ doc, current, busy, onGo, onTool, onInsertPdf }: PagesPanelProps) {
  const list = useRef<HTMLDivElement | null>(null);
  const [dragged, setDragged] = useState<number | null>(null);
  const [marker, setMarker] = useState<DropMarker | null>(null);
  const [band, setBand] = useState({ top: 0, height: 0 });
  const draggedRef = useRef<number | null>(null);
  const markerRef = useRef<DropMarker | null>(null);
  const frame = useRef<number | null>(null);
  const count = doc.pages.length;

  const store = useMemo(() => new ThumbStore(), []);
  store.follow(doc);
  useEffect(() => () => store.clear(), [store]);

  const stack = useMemo(
    () => stackOf(doc.pages.map((p) => thumbSize(p).height + THUMB_CHROME), THUMB_GAP, THUMB_LIST_PAD_TOP, THUMB_LIST_PAD_BOTTOM),
    [doc.pages],
  );

  const readBand = useCallback(() => {
    const box = list.current;
    if (!box) return;
    setBand((b) => (b.top === box.scrollTop && b.height === box.clientHeight ? b : { top: box.scrollTop, height: box.clientHeight }));
  }, []);

  useLayoutEffect(() => {
    const box = list.current;
    if (!box) return;
    readBand();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(readBand);
    observer.observe(box);
    return () => observer.disconnect();
  }, [readBand]);

  const onScroll = () => {
    if (frame.current !== null) return;
    frame.current = window.requestAnimationFrame(() => {
      frame.current = null;
      readBand();
    });
  };

  useEffect(() => {
    // Within the list only, and only as far as needed.
    const box = list.current;
    if (!box || current >= stack.tops.length) return;
    const top = stack.tops[current];
    const bottom = top + stack.heights[current];
    if (top < box.scrollTop) box.scrollTop = top;
    else if (bottom > box.scrollTop + box.clientHeight) {
      box.scrollTop += Math.min(bottom - (box.scrollTop + box.clientHeight), top - box.scrollTop);
    }
  }, [current, count, stack]);

  const clearDrag = useCallback(() => {
    draggedRef.current = null;
    markerRef.current = null;
    setDragged(null);
    setMarker(null);
  }, []);

  const onDragStart = useCallback((index: number) => {
    draggedRef.current = index;
    markerRef.current = null;
    setDragged(index);
    setMarker(null);
  }, []);

  const onDragOverThumb = useCallback((index: number, after: boolean) => {
    // Only drags that started on a thumbnail mark a place.
    if (draggedRef.current === null) return;
    const m = markerRef.current;
    if (!m || m.index !== index || m.after !== after) {
      markerRef.current = { index, after };
      setMarker({ index, after });
    }
  }, []);

  const onListDragOver = (e: DragEvent<HTMLDivElement>) => {
    if (draggedRef.current === null) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = "move";
  };

  const onDrop = (e: DragEvent<HTMLDivElement>) => {
    const from = draggedRef.current;
    const m = markerRef.current;
    if (from === null || m === null) return;
    e.preventDefault();
    clearDrag();
    const move = dropMove(from, m);
    if (move) onTool(move);
  };

  // The thumbnails near the list's view, and the one being dragged wherever it is.
  const near = boxesIn(stack, band.top - THUMB_MARGIN_PX, band.top + band.height + THUMB_MARGIN_PX);
  const shown: number[] = [];
  if (near) {
    const [first, last] = widen(near, THUMB_OVERSCAN, count);
    for (let i = first; i <= last; i++) shown.push(i);
  }
  if (dragged !== null && dragged < count && !shown.includes(dragged)) shown.push(dragged);

  return (
    <aside className="pages" aria-label="Pages">
      <div className="pages__head">
        <span className="pages__title">Pages</span>
        <span className="muted small">{count}</span>
      </div>
      <div className="pages__add">
        <button
          type="button"
          disabled={busy}
          title="Add a blank page after the page in view"
          onClick={() => onTool({ kind: "insertBlank", at: current + 1, like: current })}
        >
          <Icon name="file" size={16} />
          Blank page
        </button>
        <button
          type="button"
          disabled={busy}
          title="Add the pages of another PDF after the page in view"
          onClick={() => onInsertPdf(current + 1)}
        >
          <Icon name="file-plus" size={16} />
          Add PDF…
        </button>
      </div>
      <div className="pages__list" ref={list} onScroll={onScroll} onDragOver={onListDragOver} onDrop={onDrop}>
        <div className="pages__stack" style={{ height: stack.total }}>
          {shown.map((index) => (
            <div
              key={index}
              className="thumb-slot"
              style={{ top: stack.tops[index], height: stack.heights[index] }}
            >
              <PageThumb
                doc={doc}
                index={index}
                page={doc.pages[index]}
                current={index === current}
                busy={busy}
                dragging={dragged === index}
                marker={marker && marker.index === index ? (marker.after ? "after" : "before") : null}
                onGo={onGo}
                onTool={onTool}
                onDragStart={onDragStart}
                onDragEnd={clearDrag}
                onDragOverThumb={onDragOverThumb}
                store={store}
              />
            </div>
          ))}
        </div>
      </div>
    </aside>
  );
}
