import { memo, useCallback, useEffect, useRef, useState, type CSSProperties, type PointerEvent } from "react";
import type { Area, DocSummary, PageInfo, Rect } from "../lib/records";
import type { ToolId } from "../lib/constants";
import { Spinner } from "../widgets/controls";
import { AddTextBox } from "./AddTextBox";
import { EditBox } from "./EditBox";
import { PlaceBox } from "./PlaceBox";
import { clampToPage, hintLeft, renderWidth, type PageDrag } from "./geometry";
import { gestureAction } from "./gesture";
import { useNearView, usePagePicture } from "./pagePicture";
import type { Anchor, EditState, NewTextState, PageHint, PlacingState } from "./types";

export const RENDER_WAIT_MS = 120;
export const HINT_LIFETIME_MS = 3800;
export const OBSERVER_MARGIN = "1200px 0px 1200px 0px";

export interface PageCallbacks {
  onPick: (page: number, area: Area, anchor: Anchor) => void;
  onMark: (page: number, rect: Rect, anchor: Anchor) => void;
  onAddAt: (page: number, x: number, y: number) => void;
  onHint: (page: number, x: number, y: number, text: string) => void;
  onHintDone: () => void;
  onImage: (page: number, element: HTMLImageElement | null) => void;
  pageRef: (page: number, element: HTMLDivElement | null) => void;
  onEdit: (change: Partial<EditState>) => void;
  onEditCancel: () => void;
  onReplace: () => void;
  onAdding: (change: Partial<NewTextState>) => void;
  onAddCommit: () => void;
  onAddCancel: () => void;
  onPlacing: (rect: Rect) => void;
  onPlaceCommit: () => void;
  onPlaceCancel: () => void;
}

export interface PageViewProps {
  doc: DocSummary;
  index: number;
  page: PageInfo;
  width: number;
  tool: ToolId;
  busy: boolean;
  markColor: string;
  editing: EditState | null;
  adding: NewTextState | null;
  placing: PlacingState | null;
  hint: PageHint | null;
  callbacks: PageCallbacks;
}

/** Whether any of the page shows in the document view now. */
function inSight(page: HTMLElement | null): boolean {
  const view = page?.closest(".doc-scroll");
  if (!page || !view) return true;
  const p = page.getBoundingClientRect();
  const v = view.getBoundingClientRect();
  return p.bottom > v.top && p.top < v.bottom;
}

function dragStyle(tool: ToolId, color: string, drag: PageDrag): CSSProperties {
  const base: CSSProperties = {
    left: Math.min(drag.x0, drag.x1),
    top: Math.min(drag.y0, drag.y1),
    width: Math.abs(drag.x1 - drag.x0),
    height: Math.abs(drag.y1 - drag.y0),
  };
  if (tool === "highlight") return { ...base, background: color, mixBlendMode: "multiply", opacity: 0.6, border: "none" };
  if (tool === "whiteout") return { ...base, background: color, border: "1px dashed var(--line-strong)" };
  if (tool === "box") return { ...base, background: "transparent", border: `2px solid ${color}` };
  return base;
}

function PageViewImpl(props: PageViewProps) {
  const { doc, index, page, width, tool, busy, markColor, editing, adding, placing, hint, callbacks } = props;
  const scale = width / page.width;
  const height = page.height * scale;
  const box = useRef<HTMLDivElement | null>(null);
  const [drag, setDrag] = useState<PageDrag | null>(null);
  const cb = useRef(callbacks);
  cb.current = callbacks;

  const setBox = useCallback(
    (el: HTMLDivElement | null) => {
      box.current = el;
      cb.current.pageRef(index, el);
    },
    [index],
  );
  const setImg = useCallback((el: HTMLImageElement | null) => cb.current.onImage(index, el), [index]);

  // Pages near the visible part of the document view, and pages holding an editor, keep a picture.
  const visible = useNearView(box, ".doc-scroll", OBSERVER_MARGIN, index < 2);
  const picture = usePagePicture({
    id: doc.id,
    index,
    version: page.version,
    pixels: renderWidth(width, window.devicePixelRatio),
    wanted: visible || editing !== null || adding !== null || placing !== null,
    keep: false,
    // Without a picture the request goes out at once, but after this commit's layout work, so a width
    // measured in the same commit replaces it instead of costing a second render.
    wait: (showing) => (showing ? RENDER_WAIT_MS : 0),
    inSight: () => inSight(box.current),
  });

  useEffect(() => {
    if (!hint) return;
    const timer = window.setTimeout(() => cb.current.onHintDone(), HINT_LIFETIME_MS);
    return () => window.clearTimeout(timer);
  }, [hint]);

  const pointerOnPage = (e: PointerEvent) => {
    const r = box.current!.getBoundingClientRect();
    return clampToPage(e.clientX - r.left, e.clientY - r.top, width, height);
  };

  const onPointerDown = (e: PointerEvent<HTMLDivElement>) => {
    if (e.button !== 0 || busy || placing) return;
    if (adding) {
      cb.current.onAddCommit();
      return;
    }
    if (editing) cb.current.onEditCancel();
    e.currentTarget.setPointerCapture?.(e.pointerId);
    const p = pointerOnPage(e);
    setDrag({ x0: p.x, y0: p.y, x1: p.x, y1: p.y });
  };

  const onPointerMove = (e: PointerEvent<HTMLDivElement>) => {
    if (!drag) return;
    const p = pointerOnPage(e);
    setDrag({ ...drag, x1: p.x, y1: p.y });
  };

  const onPointerUp = (e: PointerEvent<HTMLDivElement>) => {
    if (!drag) return;
    const p = pointerOnPage(e);
    setDrag(null);
    const action = gestureAction(tool, { ...drag, x1: p.x, y1: p.y }, scale, page.height);
    const c = cb.current;
    if (action.kind === "pick") c.onPick(index, action.area, action.anchor);
    else if (action.kind === "add") c.onAddAt(index, action.x, action.y);
    else if (action.kind === "hint") c.onHint(index, action.anchor.x, action.anchor.y, action.text);
    else c.onMark(index, action.rect, action.anchor);
  };

  return (
    <div ref={setBox} className="page" data-page={index} style={{ width, height }}>
      {picture ? (
        <img ref={setImg} className="page__img" src={picture} alt={`Page ${index + 1}`} draggable={false} />
      ) : (
        <div className="page__wait">
          <Spinner size={18} />
        </div>
      )}
      <div
        className={`page__layer page__layer--${tool}`}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={() => setDrag(null)}
      >
        {drag && tool !== "text" && <div className="page__drag" style={dragStyle(tool, markColor, drag)} />}
      </div>
      {hint && (
        <div className="page__hint" style={{ left: hintLeft(hint.x, width), top: hint.y + 14 }}>
          {hint.text}
        </div>
      )}
      {editing && (
        <EditBox
          editing={editing}
          page={page}
          scale={scale}
          busy={busy}
          onEdit={callbacks.onEdit}
          onCancel={callbacks.onEditCancel}
          onReplace={callbacks.onReplace}
        />
      )}
      {adding && (
        <AddTextBox
          adding={adding}
          page={page}
          scale={scale}
          busy={busy}
          onChange={callbacks.onAdding}
          onCommit={callbacks.onAddCommit}
          onCancel={callbacks.onAddCancel}
        />
      )}
      {placing && (
        <PlaceBox
          placing={placing}
          page={page}
          scale={scale}
          busy={busy}
          onChange={callbacks.onPlacing}
          onCommit={callbacks.onPlaceCommit}
          onCancel={callbacks.onPlaceCancel}
        />
      )}
      <span className="page__number">{index + 1}</span>
    </div>
  );
}

export const PageView = memo(PageViewImpl);
