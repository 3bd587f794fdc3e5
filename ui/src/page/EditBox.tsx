import { useLayoutEffect, useEffect, useRef, useState, type CSSProperties } from "react";
import type { Align, PageInfo } from "../lib/records";
import { Button } from "../widgets/controls";
import { AlignIcon } from "./AlignIcon";
import { edgeShift, editGeometry, lineCount, sizeLabel } from "./geometry";
import type { EditState } from "./types";

export interface EditBoxProps {
  editing: EditState;
  page: PageInfo;
  scale: number;
  busy: boolean;
  onEdit: (change: Partial<EditState>) => void;
  onCancel: () => void;
  onReplace: () => void;
}

const EDGES: { value: Align; title: string }[] = [
  { value: "LEFT", title: "Keep the left edge" },
  { value: "CENTER", title: "Keep the middle" },
  { value: "RIGHT", title: "Keep the right edge" },
];

export function fontLabel(font: { family: string; name: string; bold: boolean; italic: boolean }): string {
  return `${font.family || font.name}${font.bold ? " Bold" : ""}${font.italic ? " Italic" : ""}`;
}

/**
 * What the letters group calls the font a scanned line will be set in: the installed family that
 * sets it, saying which family it stands in for when the closest one is not on this computer.
 */
export function setInLabel(matched: string, setIn: string | undefined): { label: string; title: string } {
  const sharp = "sharp, and it can be changed again";
  if (!setIn || setIn === matched) {
    return { label: matched, title: `Set as text in ${matched}, the closest font on this computer: ${sharp}` };
  }
  return { label: setIn, title: `Set as text, closest to ${matched}: set in ${setIn}; ${sharp}` };
}

export function fieldFontFamily(font: { family: string; mono: boolean; serif: boolean }): string {
  const generic = font.mono ? "monospace" : font.serif ? "serif" : "sans-serif";
  return `"${font.family || "Arial"}", ${generic}`;
}

/** Widest line of a text in the measuring element's font, an empty line measured as one space. */
export function widestLine(measure: HTMLElement, text: string): number {
  let widest = 0;
  for (const line of text.split("\n")) {
    measure.textContent = line === "" ? " " : line;
    widest = Math.max(widest, measure.getBoundingClientRect().width);
  }
  return widest;
}

export function EditBox({ editing, page, scale, busy, onEdit, onCancel, onReplace }: EditBoxProps) {
  const { block, text, align } = editing;
  const { font } = block;
  const g = editGeometry(block, page.height, scale);
  const rows = lineCount(text);
  const height = rows * g.pitch + 2 * g.pad;
  const [width, setWidth] = useState(g.width0);
  const field = useRef<HTMLTextAreaElement>(null);
  const measure = useRef<HTMLSpanElement>(null);

  const fontStyle: CSSProperties = {
    fontFamily: fieldFontFamily(font),
    fontSize: g.size,
    fontWeight: font.bold ? 700 : 400,
    fontStyle: font.italic ? "italic" : "normal",
  };

  // Measured before the screen is painted, after every change of the text or the scale.
  useLayoutEffect(() => {
    if (!measure.current) return;
    setWidth(Math.max(g.width0, widestLine(measure.current, text) + 2 * g.pad + 2));
  }, [text, scale, g.width0, g.pad, font.family, font.bold, font.italic]);

  useEffect(() => {
    const el = field.current;
    if (!el) return;
    el.focus();
    el.setSelectionRange(el.value.length, el.value.length);
    // Only when the box opens on a block.
  }, [block]);

  const left = g.left0 + edgeShift(align, g.width0, width);
  const pageWidth = page.width * scale;
  const pageHeight = page.height * scale;
  const barClasses = ["float-bar"];
  if (!(g.top + height + 52 < pageHeight)) barClasses.push("float-bar--above");
  if (left + (block.drawn ? 560 : 420) > pageWidth) barClasses.push("float-bar--end");
  const label = fontLabel(font);
  const setIn = setInLabel(label, block.drawn?.setIn);

  return (
    <div
      className="edit"
      style={{ left, top: g.top, width }}
      onPointerDown={(e) => e.stopPropagation()}
    >
      <span ref={measure} className="edit__measure" style={fontStyle} aria-hidden="true" />
      <textarea
        ref={field}
        className="edit__field"
        aria-label="New text"
        value={text}
        spellCheck={false}
        wrap="off"
        disabled={busy}
        style={{
          ...fontStyle,
          width,
          height,
          lineHeight: `${g.pitch}px`,
          padding: g.pad,
          color: font.color,
          background: editing.background,
          textAlign: align === "RIGHT" ? "right" : align === "CENTER" ? "center" : "left",
        }}
        onChange={(e) => onEdit({ text: e.target.value })}
        onKeyDown={(e) => {
          if (e.key === "Escape") {
            e.preventDefault();
            onCancel();
          } else if (e.key === "Enter" && !e.shiftKey && !e.nativeEvent.isComposing) {
            e.preventDefault();
            onReplace();
          }
        }}
      />
      <div className={barClasses.join(" ")}>
        <div className="seg" role="group" aria-label="Keep this edge">
          {EDGES.map((edge) => (
            <button
              key={edge.value}
              type="button"
              className={edge.value === align ? "seg__btn seg__btn--on" : "seg__btn"}
              title={edge.title}
              aria-pressed={edge.value === align}
              onClick={() => onEdit({ align: edge.value })}
            >
              <AlignIcon align={edge.value} />
            </button>
          ))}
        </div>
        {block.drawn ? (
          <div className="seg" role="group" aria-label="Letters">
            <button
              type="button"
              className={!editing.fromPage ? "seg__btn seg__btn--on" : "seg__btn"}
              title={setIn.title}
              aria-pressed={!editing.fromPage}
              onClick={() => onEdit({ fromPage: false })}
            >
              <span className="float-bar__font">{setIn.label}</span>
            </button>
            <button
              type="button"
              className={editing.fromPage ? "seg__btn seg__btn--on" : "seg__btn"}
              title={`Made of letters cut from this page, so it looks like the scan itself; any the page does not have are drawn in ${setIn.label}`}
              aria-pressed={editing.fromPage}
              onClick={() => onEdit({ fromPage: true })}
            >
              Page letters
            </button>
          </div>
        ) : (
          <span className="muted" title={font.name}>
            <span className="float-bar__font">{label}</span> · {sizeLabel(block.lines[0]?.size ?? 0)} pt
          </span>
        )}
        <span className="spacer" />
        <Button size="small" variant="ghost" onClick={onCancel}>
          Cancel
        </Button>
        <Button size="small" variant="primary" disabled={busy} onClick={onReplace}>
          {busy ? "Changing…" : "Replace"}
        </Button>
      </div>
    </div>
  );
}
