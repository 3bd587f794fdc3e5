// The pages panel's rules: thumbnail sizes, where a dragged page lands, the page in view after a change.
import type { PageInfo, PageTool } from "../lib/records";

export const THUMB_WIDTH = 132;
export const THUMB_MAX_HEIGHT = 1.45 * THUMB_WIDTH;

/** A thumbnail's height beyond its page: borders, padding and the foot with its buttons. */
export const THUMB_CHROME = 45;
/** The space under each thumbnail, and the list's padding above and below. */
export const THUMB_GAP = 8;
export const THUMB_LIST_PAD_TOP = 12;
export const THUMB_LIST_PAD_BOTTOM = 30 + THUMB_GAP;

export function thumbSize(page: PageInfo): { width: number; height: number } {
  const scale = Math.min(THUMB_WIDTH / page.width, THUMB_MAX_HEIGHT / page.height);
  return { width: page.width * scale, height: page.height * scale };
}

export interface DropMarker {
  index: number;
  after: boolean;
}

/** The move a drop makes, or null when the page would stay where it is. */
export function dropMove(dragged: number, marker: DropMarker): PageTool | null {
  let to = marker.after ? marker.index + 1 : marker.index;
  // The dragged page leaves its old place first.
  if (to > dragged) to -= 1;
  return to === dragged ? null : { kind: "move", page: dragged, to };
}

/** The page counted as in view after a page tool succeeded. */
export function pageAfterTool(tool: PageTool, current: number, countBefore: number): number {
  switch (tool.kind) {
    case "move":
      return tool.to;
    case "insertBlank":
      return tool.at;
    case "delete":
      return Math.max(0, Math.min(current, countBefore - 2));
    default:
      return current;
  }
}
