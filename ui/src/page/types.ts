import type { Align, Block, Rect } from "../lib/records";
import type { TextStyle } from "../lib/constants";

/** The one edit box of the screen, over a picked block. */
export interface EditState {
  block: Block;
  text: string;
  align: Align;
  background: string;
  fromPage: boolean;
}

/** The one new-text box of the screen. */
export interface NewTextState {
  page: number;
  x: number;
  top: number;
  text: string;
  style: TextStyle;
}

/** The one placing frame of the screen, for a picture or a signature. */
export interface PlacingState {
  src: string;
  source: { path: string } | { png: string };
  aspect: number;
  what: "picture" | "signature";
  page: number;
  rect: Rect;
}

/** A short message shown on one page at a point in CSS pixels from its top-left corner. */
export interface PageHint {
  page: number;
  x: number;
  y: number;
  text: string;
}

export interface Anchor {
  x: number;
  y: number;
}
