import { memo, useRef, type DragEvent } from "react";
import type { DocSummary, PageInfo, PageTool } from "../lib/records";
import { Icon } from "../widgets/Icon";
import { IconButton, Spinner } from "../widgets/controls";
import { useNearView, usePagePicture, type PictureStore } from "../page/pagePicture";
import { thumbSize } from "./thumbs";

export const THUMB_WAIT_MS = 60;
export const THUMB_EAGER = 8;
export const THUMB_MARGIN_PX = 600;
export const THUMB_MARGIN = `${THUMB_MARGIN_PX}px 0px ${THUMB_MARGIN_PX}px 0px`;

export interface PageThumbProps {
  doc: DocSummary;
  index: number;
  page: PageInfo;
  current: boolean;
  busy: boolean;
  dragging: boolean;
  marker: "before" | "after" | null;
  onGo: (index: number) => void;
  onTool: (tool: PageTool) => void;
  onDragStart: (index: number) => void;
  onDragEnd: () => void;
  onDragOverThumb: (index: number, after: boolean) => void;
  /** Where the panel keeps its thumbnails' pictures across scrolling. */
  store?: PictureStore;
}

function PageThumbImpl(props: PageThumbProps) {
  const { doc, index, page, current, busy, dragging, marker, onGo, onTool } = props;
  const { width, height } = thumbSize(page);
  const el = useRef<HTMLDivElement | null>(null);
  // Thumbnails hold on to their picture once scrolled out of sight; document pages drop theirs.
  const visible = useNearView(el, ".pages__list", THUMB_MARGIN, index < THUMB_EAGER);
  const picture = usePagePicture({
    id: doc.id,
    index,
    version: page.version,
    pixels: width * (window.devicePixelRatio || 1),
    wanted: visible,
    keep: true,
    wait: () => THUMB_WAIT_MS,
    store: props.store,
  });

  const last = doc.pages.length - 1;
  const classes = ["thumb"];
  if (current) classes.push("thumb--current");
  if (dragging) classes.push("thumb--dragging");
  if (marker === "before") classes.push("thumb--before");
  if (marker === "after") classes.push("thumb--after");

  const onDragStart = (e: DragEvent<HTMLDivElement>) => {
    if (busy) {
      e.preventDefault();
      return;
    }
    e.dataTransfer.effectAllowed = "move";
    e.dataTransfer.setData("text/plain", String(index));
    props.onDragStart(index);
  };

  const onDragOver = (e: DragEvent<HTMLDivElement>) => {
    const box = e.currentTarget.getBoundingClientRect();
    props.onDragOverThumb(index, e.clientY > box.top + box.height / 2);
  };

  return (
    <div
      ref={el}
      className={classes.join(" ")}
      data-thumb={index}
      draggable={!busy}
      onDragStart={onDragStart}
      onDragEnd={props.onDragEnd}
      onDragOver={onDragOver}
    >
      <span className="thumb__grip" aria-hidden="true">
        <Icon name="menu" size={12} />
      </span>
      <button
        type="button"
        className="thumb__page"
        style={{ width, height }}
        aria-label={`Go to page ${index + 1}`}
        onClick={() => onGo(index)}
      >
        {picture ? <img src={picture} alt="" draggable={false} /> : <Spinner size={14} />}
      </button>
      <div className="thumb__foot">
        <span className="thumb__n">{index + 1}</span>
        <span className="thumb__tools">
          <IconButton
            icon="rotate-ccw"
            label="Turn left"
            size={24}
            disabled={busy}
            onClick={() => onTool({ kind: "rotate", page: index, quarters: -1 })}
          />
          <IconButton
            icon="rotate-cw"
            label="Turn right"
            size={24}
            disabled={busy}
            onClick={() => onTool({ kind: "rotate", page: index, quarters: 1 })}
          />
          <IconButton
            icon="up"
            label="Move up"
            size={24}
            disabled={busy || index === 0}
            onClick={() => onTool({ kind: "move", page: index, to: index - 1 })}
          />
          <IconButton
            icon="down"
            label="Move down"
            size={24}
            disabled={busy || index === last}
            onClick={() => onTool({ kind: "move", page: index, to: index + 1 })}
          />
          <IconButton
            icon="trash"
            label="Remove page"
            size={24}
            disabled={busy || doc.pages.length <= 1}
            onClick={() => onTool({ kind: "delete", page: index })}
          />
        </span>
      </div>
    </div>
  );
}

export const PageThumb = memo(PageThumbImpl);
