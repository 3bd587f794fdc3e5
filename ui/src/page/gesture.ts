// What one press-and-release on a page asks for, by tool: a click and a drag differ only here.
import type { ToolId } from "../lib/constants";
import type { Area, Rect } from "../lib/records";
import { dragRect, isClick, toPagePoint, type PageDrag } from "./geometry";
import type { Anchor } from "./types";

export type PageAction =
  | { kind: "pick"; area: Area; anchor: Anchor }
  | { kind: "add"; x: number; y: number }
  | { kind: "hint"; anchor: Anchor; text: string }
  | { kind: "mark"; rect: Rect; anchor: Anchor };

export const MARK_HINT = "Drag across the part to mark.";
export const BOX_HINT = "Drag to draw the box.";

/** The action of a finished drag (CSS pixels from the page's top-left corner) on a page of that scale and height. */
export function gestureAction(tool: ToolId, drag: PageDrag, scale: number, pageHeight: number): PageAction {
  const press = toPagePoint(drag.x0, drag.y0, scale, pageHeight);
  // New text starts at the press point whether the pointer moved or not.
  if (tool === "text") return { kind: "add", x: press.x, y: press.y };
  if (isClick(drag)) {
    const anchor = { x: drag.x0, y: drag.y0 };
    if (tool === "edit") return { kind: "pick", area: { kind: "point", x: press.x, y: press.y }, anchor };
    return { kind: "hint", anchor, text: tool === "box" ? BOX_HINT : MARK_HINT };
  }
  const rect = dragRect(drag, scale, pageHeight);
  const anchor = { x: drag.x1, y: drag.y1 };
  if (tool === "edit") return { kind: "pick", area: { kind: "rect", rect }, anchor };
  return { kind: "mark", rect, anchor };
}
