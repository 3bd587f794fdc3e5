// The page tools, their settings and the shared drawing constants.

export type ToolId = "edit" | "text" | "highlight" | "whiteout" | "box";

export interface ToolEntry {
  id: ToolId;
  label: string;
  icon: string;
  key: string;
  hint: string;
}

export const TOOLS: readonly ToolEntry[] = [
  {
    id: "edit",
    label: "Edit text",
    icon: "edit",
    key: "E",
    hint: "Click a line or drag across words to change them. The font, size and colour stay the same. Scanned text too.",
  },
  {
    id: "text",
    label: "Add text",
    icon: "text",
    key: "T",
    hint: "Click where the new text goes, type, then click outside or press Ctrl+Enter.",
  },
  { id: "highlight", label: "Highlight", icon: "highlight", key: "H", hint: "Drag across what to highlight." },
  {
    id: "whiteout",
    label: "White-out",
    icon: "whiteout",
    key: "W",
    hint: "Drag across what to cover. It hides it on the page; it is not a redaction.",
  },
  { id: "box", label: "Box", icon: "box", key: "B", hint: "Drag to draw a box." },
];

export interface TextStyle {
  family: string;
  size: number;
  color: string;
  bold: boolean;
  italic: boolean;
}

export interface ToolOptions {
  text: TextStyle;
  highlight: string;
  whiteout: string;
  box: { color: string; width: number };
}

export const DEFAULT_OPTIONS: ToolOptions = {
  text: { family: "Helvetica", size: 12, color: "#111111", bold: false, italic: false },
  highlight: "#ffe14d",
  whiteout: "#ffffff",
  box: { color: "#d63a22", width: 1.5 },
};

export const TEXT_COLOURS = ["#111111", "#1f4e79", "#c0392b", "#1e7e34", "#6b7280"];
export const HIGHLIGHT_COLOURS = ["#ffe14d", "#7ee081", "#7cc8ff", "#ff9ecb", "#ffb561"];
export const WHITEOUT_COLOURS = ["#ffffff", "#fbf8f0", "#f1f1f1"];
export const BOX_COLOURS = ["#d63a22", "#111111", "#1f4e79", "#1e7e34"];
export const BOX_WIDTHS = [0.75, 1.5, 3, 5];

export const MIN_TEXT_SIZE = 4;
export const MAX_TEXT_SIZE = 144;

/** New text's line spacing, as a factor of its font size. */
export const LINE_HEIGHT = 1.2;

export const PDF_FILTER = { name: "PDF", extensions: ["pdf"] };
export const PICTURE_FILTER = {
  name: "Pictures",
  extensions: ["png", "jpg", "jpeg", "webp", "bmp", "gif", "tif", "tiff"],
};

/** The CSS font-family list used to display a family on screen. */
export function screenFontFamily(family: string): string {
  switch (family) {
    case "Helvetica":
      return "Arial, Helvetica, sans-serif";
    case "Times":
      return '"Times New Roman", Times, serif';
    case "Courier":
      return '"Courier New", Courier, monospace';
    default:
      return `"${family}", Arial, sans-serif`;
  }
}

let measure: CanvasRenderingContext2D | null | undefined;

/** How far (CSS pixels) the first baseline lies below the top of a LINE_HEIGHT × px line box. */
export function baselineOffset(style: Pick<TextStyle, "family" | "bold" | "italic">, px: number): number {
  if (measure === undefined) {
    try {
      measure = typeof document === "undefined" ? null : document.createElement("canvas").getContext("2d");
    } catch {
      measure = null;
    }
  }
  if (!measure) return px * 0.93;
  measure.font = `${style.italic ? "italic " : ""}${style.bold ? "700 " : "400 "}${px}px ${screenFontFamily(style.family)}`;
  const m = measure.measureText("Hg");
  const ascent = Number.isFinite(m.fontBoundingBoxAscent) ? m.fontBoundingBoxAscent : px * 0.9;
  const descent = Number.isFinite(m.fontBoundingBoxDescent) ? m.fontBoundingBoxDescent : px * 0.22;
  return (LINE_HEIGHT * px - (ascent + descent)) / 2 + ascent;
}
