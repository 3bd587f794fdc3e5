import { useEffect, useRef, type PointerEvent } from "react";
import type { PageInfo, Rect } from "../lib/records";
import { Button } from "../widgets/controls";
import { movedRect, resizedRect } from "./placing";
import type { PlacingState } from "./types";

export interface PlaceBoxProps {
  placing: PlacingState;
  page: PageInfo;
  scale: number;
  busy: boolean;
  onChange: (rect: Rect) => void;
  onCommit: () => void;
  onCancel: () => void;
}

interface Gesture {
  mode: "move" | "size";
  x: number;
  y: number;
  rect: Rect;
}

export function PlaceBox({ placing, page, scale, busy, onChange, onCommit, onCancel }: PlaceBoxProps) {
  const frame = useRef<HTMLDivElement>(null);
  const gesture = useRef<Gesture | null>(null);
  const { rect } = placing;
  const left = rect.left * scale;
  const top = (page.height - rect.top) * scale;
  const width = (rect.right - rect.left) * scale;
  const height = (rect.top - rect.bottom) * scale;

  useEffect(() => {
    frame.current?.focus();
  }, [placing.src]);

  const press = (mode: Gesture["mode"]) => (e: PointerEvent<HTMLElement>) => {
    e.stopPropagation();
    if (e.button !== 0) return;
    frame.current?.setPointerCapture?.(e.pointerId);
    gesture.current = { mode, x: e.clientX, y: e.clientY, rect };
  };
  const move = (e: PointerEvent<HTMLElement>) => {
    const g = gesture.current;
    if (!g) return;
    const dx = (e.clientX - g.x) / scale;
    const dy = (e.clientY - g.y) / scale;
    onChange(g.mode === "move" ? movedRect(g.rect, dx, dy, page) : resizedRect(g.rect, dx, placing.aspect));
  };
  const end = () => {
    gesture.current = null;
  };

  const barClasses = ["float-bar"];
  if (!(top + height + 52 < page.height * scale)) barClasses.push("float-bar--above");

  return (
    <div
      ref={frame}
      className="place"
      tabIndex={-1}
      style={{ left, top, width, height }}
      onPointerDown={press("move")}
      onPointerMove={move}
      onPointerUp={end}
      onPointerCancel={end}
      onKeyDown={(e) => {
        if (e.key === "Enter") {
          e.preventDefault();
          onCommit();
        } else if (e.key === "Escape") {
          e.preventDefault();
          onCancel();
        }
      }}
    >
      <img src={placing.src} alt="" draggable={false} />
      <span className="place__handle" title="Drag to resize" onPointerDown={press("size")} />
      <div className={barClasses.join(" ")} style={{ minWidth: 300 }} onPointerDown={(e) => e.stopPropagation()}>
        <span className="small muted">Drag to move · corner to resize</span>
        <span className="spacer" />
        <Button size="small" variant="ghost" onClick={onCancel}>
          Cancel
        </Button>
        <Button size="small" variant="primary" disabled={busy} onClick={onCommit}>
          {busy ? "Placing…" : `Place ${placing.what}`}
        </Button>
      </div>
    </div>
  );
}
