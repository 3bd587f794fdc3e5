import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { LINE_HEIGHT, screenFontFamily } from "../lib/constants";
import type { PageInfo } from "../lib/records";
import { Button } from "../widgets/controls";
import { widestLine } from "./EditBox";
import { lineCount } from "./geometry";
import type { NewTextState } from "./types";

const PLACEHOLDER = "Type here";

export interface AddTextBoxProps {
  adding: NewTextState;
  page: PageInfo;
  scale: number;
  busy: boolean;
  onChange: (change: Partial<NewTextState>) => void;
  onCommit: () => void;
  onCancel: () => void;
}

export function AddTextBox({ adding, page, scale, busy, onChange, onCommit, onCancel }: AddTextBoxProps) {
  const { style, text } = adding;
  const size = style.size * scale;
  const rows = lineCount(text);
  const [width, setWidth] = useState(4 * size);
  const field = useRef<HTMLTextAreaElement>(null);
  const measure = useRef<HTMLSpanElement>(null);
  const font = {
    fontFamily: screenFontFamily(style.family),
    fontSize: size,
    fontWeight: style.bold ? 700 : 400,
    fontStyle: style.italic ? "italic" : "normal",
  } as const;

  useLayoutEffect(() => {
    if (!measure.current) return;
    // While the field is empty it shows its placeholder, which must fit: at the start 4 sizes are
    // not always enough for it in a wide font.
    if (text === "") setWidth(Math.max(4 * size, widestLine(measure.current, PLACEHOLDER) + 4));
    else setWidth(Math.max(2 * size, widestLine(measure.current, text) + 4));
  }, [text, size, style.family, style.bold, style.italic]);

  useEffect(() => {
    field.current?.focus();
  }, [adding.page, adding.x, adding.top]);

  const left = adding.x * scale;
  const top = (page.height - adding.top) * scale;
  const height = rows * size * LINE_HEIGHT + 2;
  const barClasses = ["float-bar"];
  if (!(top + rows * size * LINE_HEIGHT + 52 < page.height * scale)) barClasses.push("float-bar--above");
  if (left + 330 > page.width * scale) barClasses.push("float-bar--end");
  const blank = text.trim() === "";

  return (
    <div className="add" style={{ left, top }} onPointerDown={(e) => e.stopPropagation()}>
      <span ref={measure} className="edit__measure" style={font} aria-hidden="true" />
      <textarea
        ref={field}
        className="add__field"
        aria-label="New text"
        placeholder={PLACEHOLDER}
        value={text}
        spellCheck
        wrap="off"
        disabled={busy}
        style={{ ...font, color: style.color, lineHeight: `${size * LINE_HEIGHT}px`, width, height }}
        onChange={(e) => onChange({ text: e.target.value })}
        onKeyDown={(e) => {
          if (e.key === "Escape") {
            e.preventDefault();
            onCancel();
          } else if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) {
            e.preventDefault();
            onCommit();
          }
        }}
      />
      <div className={barClasses.join(" ")}>
        <span className="small muted">Enter for a new line</span>
        <span className="spacer" />
        <Button size="small" variant="ghost" onClick={onCancel}>
          Cancel
        </Button>
        <Button size="small" variant="primary" disabled={busy || blank} onClick={onCommit}>
          {busy ? "Adding…" : "Add text"}
        </Button>
      </div>
    </div>
  );
}
