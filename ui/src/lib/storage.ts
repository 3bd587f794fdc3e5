// Stored preferences: JSON text in local storage under keys that begin "vxr.".
import { BOX_WIDTHS, DEFAULT_OPTIONS, MAX_TEXT_SIZE, MIN_TEXT_SIZE, type ToolOptions } from "./constants";

export const KEYS = {
  options: "vxr.options",
  pages: "vxr.pages",
  recent: "vxr.recent",
  signature: "vxr.signature",
  updateChecked: "vxr.updateChecked",
} as const;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The defaults with the stored record's top-level fields laid over them. */
export function loadStored<T extends object>(key: string, defaults: T): T {
  try {
    const text = window.localStorage.getItem(key);
    if (!text) return defaults;
    const parsed: unknown = JSON.parse(text);
    if (!isRecord(parsed)) return { ...defaults };
    return { ...defaults, ...parsed } as T;
  } catch {
    return defaults;
  }
}

/** The stored list, keeping only its string entries. */
export function loadStoredList(key: string): string[] {
  try {
    const text = window.localStorage.getItem(key);
    if (!text) return [];
    const parsed: unknown = JSON.parse(text);
    if (!Array.isArray(parsed)) return [];
    return parsed.filter((v): v is string => typeof v === "string");
  } catch {
    return [];
  }
}

export function saveStored(key: string, value: unknown): void {
  try {
    window.localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // Storage full or not available: the screen goes on with the value it holds.
  }
}

const COLOUR = /^#[0-9a-fA-F]{6}$/;

function colour(value: unknown, fallback: string): string {
  return typeof value === "string" && COLOUR.test(value) ? value.toLowerCase() : fallback;
}

function flag(value: unknown, fallback: boolean): boolean {
  return typeof value === "boolean" ? value : fallback;
}

function numberIn(value: unknown, min: number, max: number, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) && value >= min && value <= max ? value : fallback;
}

/** The tool options, nested parts merged over the defaults and every value checked. */
export function loadOptions(): ToolOptions {
  const stored = loadStored<Record<string, unknown>>(KEYS.options, { ...DEFAULT_OPTIONS });
  const d = DEFAULT_OPTIONS;
  const text = isRecord(stored.text) ? stored.text : {};
  const box = isRecord(stored.box) ? stored.box : {};
  return {
    text: {
      family: typeof text.family === "string" && text.family.trim() !== "" ? text.family : d.text.family,
      size: numberIn(text.size, MIN_TEXT_SIZE, MAX_TEXT_SIZE, d.text.size),
      color: colour(text.color, d.text.color),
      bold: flag(text.bold, d.text.bold),
      italic: flag(text.italic, d.text.italic),
    },
    highlight: colour(stored.highlight, d.highlight),
    whiteout: colour(stored.whiteout, d.whiteout),
    box: {
      color: colour(box.color, d.box.color),
      width:
        typeof box.width === "number" && BOX_WIDTHS.includes(box.width) ? box.width : d.box.width,
    },
  };
}

export function loadPagesOn(): boolean {
  return flag(loadStored<{ on: unknown }>(KEYS.pages, { on: true }).on, true);
}

/** The time of the last successful update check, 0 when unknown. */
export function loadUpdateCheckedAt(): number {
  const at = loadStored<{ at: unknown }>(KEYS.updateChecked, { at: 0 }).at;
  return typeof at === "number" && Number.isFinite(at) && at >= 0 ? at : 0;
}

export interface StoredSignature {
  png: string;
  aspect: number;
}

export function loadSignature(): StoredSignature {
  const s = loadStored<{ png: unknown; aspect: unknown }>(KEYS.signature, { png: "", aspect: 3 });
  const png = typeof s.png === "string" && s.png.startsWith("data:image/png;base64,") ? s.png : "";
  const aspect = typeof s.aspect === "number" && Number.isFinite(s.aspect) && s.aspect > 0 ? s.aspect : 3;
  return { png, aspect: png === "" ? 3 : aspect };
}
