// The records that cross between the interface and the back end, as the back end writes and reads them.
// Coordinates are PDF points, counted from the visible box's lower-left corner with y growing up.

export interface Rect {
  left: number;
  bottom: number;
  right: number;
  top: number;
}

export interface PageInfo {
  width: number;
  height: number;
  version: number;
}

export interface DocSummary {
  id: string;
  name: string;
  path: string;
  pages: PageInfo[];
  edits: number;
  canUndo: boolean;
  dirty: boolean;
  savedTo: string | null;
  locked: boolean;
  fresh: boolean;
  /** Only when opening had to leave part of the file out. */
  note?: string;
}

export interface EditReply {
  doc: DocSummary;
  note: string | null;
}

export type Align = "LEFT" | "RIGHT" | "CENTER";

export interface BlockLine {
  objects: number[];
  text: string;
  rect: Rect;
  baseline: number;
  size: number;
}

export interface BlockFont {
  name: string;
  family: string;
  bold: boolean;
  italic: boolean;
  serif: boolean;
  mono: boolean;
  color: string;
}

export interface Drawn {
  paper: string;
  face: string;
  stretch: number;
  fromPage: boolean;
  /** The installed family the text will be set in; empty when the back end did not say. */
  setIn?: string;
}

export interface Block {
  page: number;
  version: number;
  lines: BlockLine[];
  rect: Rect;
  font: BlockFont;
  align: Align;
  drawn: Drawn | null;
}

export interface PickResult {
  block: Block | null;
  why: string | null;
}

export type Area = { kind: "rect"; rect: Rect } | { kind: "point"; x: number; y: number };

export interface Placement {
  page: number;
  rect: Rect;
}

export type Mark =
  | { kind: "highlight"; color: string }
  | { kind: "cover"; color: string }
  | { kind: "outline"; color: string; width: number };

export type PageTool =
  | { kind: "rotate"; page: number; quarters: number }
  | { kind: "delete"; page: number }
  | { kind: "move"; page: number; to: number }
  | { kind: "insertBlank"; at: number; like: number }
  | { kind: "insertPdf"; at: number; path: string; password: string | null };

export interface NewText {
  x: number;
  y: number;
  text: string;
  size: number;
  color: string;
  family: string;
  bold: boolean;
  italic: boolean;
}

export interface AppInfo {
  name: string;
  version: string;
  site: string;
  supportEmail: string;
  dataDir: string;
}

export interface UpdateInfo {
  available: boolean;
  version: string;
  url: string;
  notes?: string;
}

export interface FontEntry {
  family: string;
  standard: boolean;
  installed?: boolean;
}

export interface SaveReply {
  doc: DocSummary;
}

export interface ExportTextReply {
  path: string;
}

export interface ExportPicturesReply {
  files: string[];
}

export function isEditReply(reply: EditReply | DocSummary): reply is EditReply {
  return typeof reply === "object" && reply !== null && "doc" in reply;
}
