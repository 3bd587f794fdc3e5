// The shell bridge: dialogs, the opener, the window, dropped files and open requests,
// each with its form inside the shell and its development-mode form.
import { isAppShell, type Unlisten } from "./host";
import { lateSubscription } from "./subscribe";
import { PDF_FILTER, PICTURE_FILTER } from "./constants";
import type { DragDropEvent, FileFilter } from "./shellCommands";

export type { FileFilter } from "./shellCommands";

let facilities: Promise<typeof import("./shellCommands")> | null = null;
function shell() {
  facilities ??= import("./shellCommands");
  return facilities;
}

/** The browser's prompt; the trimmed answer, or null for an empty or cancelled one. */
export function promptForPath(message: string, example: string): string | null {
  const answer = window.prompt(message, example);
  if (answer === null) return null;
  const trimmed = answer.trim();
  return trimmed === "" ? null : trimmed;
}

/** A single path, or null when the shell returned anything else. */
function singlePath(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}

export async function askOpenPdf(title = "Open a PDF"): Promise<string | null> {
  if (!isAppShell) return promptForPath(title, "/home/you/Documents/document.pdf");
  const s = await shell();
  return singlePath(await s.dialogOpen({ title, multiple: false, directory: false, filters: [PDF_FILTER] }));
}

export async function askPicture(title = "Choose a picture"): Promise<string | null> {
  if (!isAppShell) return promptForPath(title, "/home/you/Pictures/photo.jpg");
  const s = await shell();
  return singlePath(await s.dialogOpen({ title, multiple: false, directory: false, filters: [PICTURE_FILTER] }));
}

/** Splits a development-mode answer for several paths. */
export function splitPathList(answer: string | null): string[] {
  if (answer === null) return [];
  return answer
    .split("|")
    .map((part) => part.trim())
    .filter((part) => part !== "");
}

export async function askPictures(title = "Choose pictures for the pages"): Promise<string[]> {
  if (!isAppShell) {
    return splitPathList(promptForPath(`${title} (separate paths with |)`, "/home/you/Pictures/scan 1.jpg"));
  }
  const s = await shell();
  const value = await s.dialogOpen({ title, multiple: true, directory: false, filters: [PICTURE_FILTER] });
  if (typeof value === "string") return [value];
  if (Array.isArray(value)) return value.filter((v): v is string => typeof v === "string");
  return [];
}

export async function askSavePath(
  defaultPath: string,
  title = "Save the PDF",
  filters: FileFilter[] = [PDF_FILTER],
): Promise<string | null> {
  if (!isAppShell) return promptForPath(title, defaultPath);
  const s = await shell();
  return singlePath(await s.dialogSave({ title, defaultPath, filters }));
}

export async function askFolder(title: string, defaultPath?: string): Promise<string | null> {
  if (!isAppShell) return promptForPath(title, defaultPath || "/home/you/Pictures");
  const s = await shell();
  return singlePath(await s.dialogOpen({ title, multiple: false, directory: true, defaultPath }));
}

export async function openExternal(url: string): Promise<void> {
  if (!isAppShell) {
    window.open(url, "_blank", "noopener,noreferrer");
    return;
  }
  await (await shell()).openUrl(url);
}

export async function revealInFolder(path: string): Promise<void> {
  if (!isAppShell) return;
  await (await shell()).revealItemInDir(path);
}

export async function openFolder(path: string): Promise<void> {
  if (!isAppShell) return;
  await (await shell()).openPath(path);
}

/** Routes one drag-and-drop event to the hover and drop callbacks. */
export function routeDragDrop(
  event: DragDropEvent,
  onDrop: (paths: string[]) => void,
  onHover: (on: boolean) => void,
): void {
  switch (event.type) {
    case "enter":
    case "over":
      onHover(true);
      break;
    case "leave":
      onHover(false);
      break;
    case "drop":
      onHover(false);
      if (event.paths && event.paths.length > 0) onDrop([...event.paths]);
      break;
  }
}

export function watchDragDrop(onDrop: (paths: string[]) => void, onHover: (on: boolean) => void): Unlisten {
  if (!isAppShell) return () => {};
  return lateSubscription(async () => {
    const s = await shell();
    return s.listen(s.EVENTS.dragDrop, (payload) => {
      if (payload && typeof payload === "object") routeDragDrop(payload as DragDropEvent, onDrop, onHover);
    });
  });
}

/**
 * Every close request is held; the window is destroyed only when `guard` answers yes.
 * The shell holds the close itself and tells the page through the event.
 */
export function guardClose(guard: () => Promise<boolean>): Unlisten {
  if (!isAppShell) {
    // Development mode keeps no hold on the page.
    return () => {};
  }
  return lateSubscription(async () => {
    const s = await shell();
    return s.listen(s.EVENTS.closeRequested, () => {
      void (async () => {
        let leave = false;
        try {
          leave = await guard();
        } catch {
          leave = false;
        }
        if (leave) await s.windowDestroy().catch(() => {});
      })();
    });
  });
}

export function watchOpenRequests(callback: () => void): Unlisten {
  if (!isAppShell) return () => {};
  return lateSubscription(async () => {
    const s = await shell();
    return s.listen(s.EVENTS.openRequested, () => callback());
  });
}

export async function showMainWindow(): Promise<void> {
  if (!isAppShell) return;
  const s = await shell();
  await s.windowShow();
  await s.windowSetFocus();
}

export async function setWindowTitle(title: string): Promise<void> {
  document.title = title;
  if (!isAppShell) return;
  await (await shell()).windowSetTitle(title);
}
