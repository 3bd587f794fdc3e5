import { useCallback, useEffect, useRef, useState, type DragEvent } from "react";
import type { DocSummary, PageTool } from "../lib/records";
import { Icon } from "../widgets/Icon";
import { PageThumb } from "./PageThumb";
import { dropMove, type DropMarker } from "./thumbs";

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
  const draggedRef = useRef<number | null>(null);
  const markerRef = useRef<DropMarker | null>(null);
  const count = doc.pages.length;

  useEffect(() => {
    // Within the list only, and only as far as needed.
    const box = list.current;
    const thumb = box?.querySelector<HTMLElement>(`[data-thumb="${current}"]`);
    if (!box || !thumb) return;
    const b = box.getBoundingClientRect();
    const t = thumb.getBoundingClientRect();
    if (t.top < b.top) box.scrollTop -= b.top - t.top;
    else if (t.bottom > b.bottom) box.scrollTop += Math.min(t.bottom - b.bottom, t.top - b.top);
  }, [current, count]);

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
      <div className="pages__list" ref={list} onDragOver={onListDragOver} onDrop={onDrop}>
        {doc.pages.map((page, index) => (
          <PageThumb
            key={index}
            doc={doc}
            index={index}
            page={page}
            current={index === current}
            busy={busy}
            dragging={dragged === index}
            marker={marker && marker.index === index ? (marker.after ? "after" : "before") : null}
            onGo={onGo}
            onTool={onTool}
            onDragStart={onDragStart}
            onDragEnd={clearDrag}
            onDragOverThumb={onDragOverThumb}
          />
        ))}
      </div>
    </aside>
  );
}
