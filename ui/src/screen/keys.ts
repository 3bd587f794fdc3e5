// The window's keys: what a key press does is decided by keyAction; this runs it.
import { useEffect, useRef } from "react";
import type { ToolId } from "../lib/constants";
import { keyAction } from "./logic";

export interface KeyHandlers {
  hasDoc: () => boolean;
  dialogOpen: () => boolean;
  chooseTool: (tool: ToolId) => void;
  open: () => void;
  save: (asNew: boolean) => void;
  undo: () => void;
  zoomIn: () => void;
  zoomOut: () => void;
  zoomFit: () => void;
  escape: () => void;
  picture: () => void;
  sign: () => void;
}

export function isTextField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  if (target instanceof HTMLTextAreaElement) return true;
  if (target instanceof HTMLInputElement) {
    return !["checkbox", "radio", "button", "submit", "reset", "range", "color", "file"].includes(target.type);
  }
  return false;
}

export function runKey(e: KeyboardEvent, h: KeyHandlers): void {
  const action = keyAction({
    key: e.key,
    ctrl: e.ctrlKey || e.metaKey,
    shift: e.shiftKey,
    alt: e.altKey,
    inField: isTextField(e.target),
    hasDoc: h.hasDoc(),
    dialogOpen: h.dialogOpen(),
  });
  if (action === null) return;
  if (typeof action === "object") {
    h.chooseTool(action.tool);
    return;
  }
  switch (action) {
    case "open":
      e.preventDefault();
      h.open();
      break;
    case "save":
      e.preventDefault();
      h.save(false);
      break;
    case "saveAs":
      e.preventDefault();
      h.save(true);
      break;
    case "undo":
      e.preventDefault();
      h.undo();
      break;
    case "zoomIn":
      e.preventDefault();
      h.zoomIn();
      break;
    case "zoomOut":
      e.preventDefault();
      h.zoomOut();
      break;
    case "zoomFit":
      e.preventDefault();
      h.zoomFit();
      break;
    case "escape":
      h.escape();
      break;
    case "picture":
      h.picture();
      break;
    case "sign":
      h.sign();
      break;
  }
}

/** Listens to the window's keys for the whole life of the screen, with the latest handlers. */
export function useWindowKeys(handlers: KeyHandlers): void {
  const latest = useRef(handlers);
  latest.current = handlers;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => runKey(e, latest.current);
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}
