import { useState } from "react";
import {
  BOX_COLOURS,
  BOX_WIDTHS,
  HIGHLIGHT_COLOURS,
  TEXT_COLOURS,
  WHITEOUT_COLOURS,
  type ToolId,
  type ToolOptions,
} from "../lib/constants";
import type { FontEntry } from "../lib/records";
import { Swatches } from "../widgets/controls";
import { clampTextSize } from "./logic";

export interface OptionsBarProps {
  tool: ToolId;
  options: ToolOptions;
  fonts: FontEntry[];
  hint: string;
  onChange: (options: ToolOptions) => void;
}

/**
 * The size field shows what is typed while it has the focus; each change is written at once, held in
 * range, so an open new-text box follows the typing. Blur or Enter shows the size written.
 */
function SizeField({ value, onChange }: { value: number; onChange: (size: number) => void }) {
  const [typed, setTyped] = useState<string | null>(null);
  const write = (text: string) => {
    const size = clampTextSize(text);
    if (size !== value) onChange(size);
  };
  return (
    <input
      className="input input--num"
      type="number"
      min={4}
      max={144}
      step={1}
      aria-label="Size in points"
      value={typed ?? String(value)}
      onChange={(e) => {
        setTyped(e.target.value);
        write(e.target.value);
      }}
      onBlur={() => setTyped(null)}
      onKeyDown={(e) => {
        if (e.key === "Enter") setTyped(null);
      }}
    />
  );
}

export function OptionsBar({ tool, options, fonts, hint, onChange }: OptionsBarProps) {
  const text = options.text;
  const setText = (change: Partial<ToolOptions["text"]>) => onChange({ ...options, text: { ...text, ...change } });
  return (
    <div className="options">
      {tool === "text" && (
        <>
          <select
            className="select"
            aria-label="Font"
            value={text.family}
            onChange={(e) => setText({ family: e.target.value })}
          >
            {fonts.some((f) => f.family === text.family) ? null : <option value={text.family}>{text.family}</option>}
            {fonts.map((f) => (
              <option key={f.family} value={f.family}>
                {f.family}
              </option>
            ))}
          </select>
          <SizeField value={text.size} onChange={(size) => setText({ size })} />
          <span className="muted">pt</span>
          <button
            type="button"
            className={text.bold ? "fmt fmt--on" : "fmt"}
            title="Bold"
            aria-pressed={text.bold}
            onClick={() => setText({ bold: !text.bold })}
          >
            B
          </button>
          <button
            type="button"
            className={text.italic ? "fmt fmt--on" : "fmt"}
            title="Italic"
            aria-pressed={text.italic}
            onClick={() => setText({ italic: !text.italic })}
            style={{ fontStyle: "italic" }}
          >
            I
          </button>
          <Swatches colors={TEXT_COLOURS} value={text.color} onChange={(color) => setText({ color })} />
        </>
      )}
      {tool === "highlight" && (
        <Swatches
          colors={HIGHLIGHT_COLOURS}
          value={options.highlight}
          onChange={(highlight) => onChange({ ...options, highlight })}
        />
      )}
      {tool === "whiteout" && (
        <Swatches
          colors={WHITEOUT_COLOURS}
          value={options.whiteout}
          onChange={(whiteout) => onChange({ ...options, whiteout })}
        />
      )}
      {tool === "box" && (
        <>
          <Swatches
            colors={BOX_COLOURS}
            value={options.box.color}
            onChange={(color) => onChange({ ...options, box: { ...options.box, color } })}
          />
          <select
            className="select"
            aria-label="Line width"
            value={String(options.box.width)}
            onChange={(e) => onChange({ ...options, box: { ...options.box, width: Number(e.target.value) } })}
          >
            {BOX_WIDTHS.map((w) => (
              <option key={w} value={String(w)}>
                {w} pt line
              </option>
            ))}
          </select>
        </>
      )}
      <span className="options__hint">{hint}</span>
    </div>
  );
}
