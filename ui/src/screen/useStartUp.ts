// What the screen does once at its start and keeps up for its whole life: showing the window, the
// program's facts and fonts, the shell's open requests, drops and close guard, the daily update check.
import { useEffect, useRef, useState } from "react";
import { appInfo, listFonts, openRequests, updateCheck } from "../lib/api";
import type { AppInfo, FontEntry, UpdateInfo } from "../lib/records";
import { guardClose, showMainWindow, watchDragDrop, watchOpenRequests } from "../lib/shell";
import { KEYS, loadUpdateCheckedAt, saveStored } from "../lib/storage";
import { shouldCheckUpdate, UPDATE_DELAY_MS } from "./logic";

const DEFAULT_FONTS: FontEntry[] = [
  { family: "Helvetica", standard: true },
  { family: "Times", standard: true },
  { family: "Courier", standard: true },
];

export interface ShellHandlers {
  requestOpen: (path: string) => void;
  routeDropped: (paths: string[]) => void;
  /** Whether the window may close now; may ask the user first. */
  closeGuard: () => Promise<boolean>;
}

export interface StartUpApi {
  info: AppInfo | null;
  fonts: FontEntry[];
  update: UpdateInfo | null;
  dismissUpdate: () => void;
  dragHover: boolean;
  checkUpdatesNow: () => void;
}

export function useStartUp(
  handlers: ShellHandlers,
  pushToast: (text: string) => void,
  showError: (error: unknown) => void,
): StartUpApi {
  const [info, setInfo] = useState<AppInfo | null>(null);
  const [fonts, setFonts] = useState<FontEntry[]>(DEFAULT_FONTS);
  const [update, setUpdate] = useState<UpdateInfo | null>(null);
  const [dragHover, setDragHover] = useState(false);
  const act = useRef(handlers);
  act.current = handlers;

  useEffect(() => {
    // The window starts hidden: show it once the first render is committed.
    showMainWindow().catch(() => {});
    appInfo().then(setInfo, showError);
    listFonts().then(
      (list) => {
        if (Array.isArray(list) && list.length > 0) setFonts(list);
      },
      () => {},
    );
    const endGuard = guardClose(() => act.current.closeGuard());
    const takeOpenRequests = () => {
      openRequests().then(
        (paths) => {
          if (Array.isArray(paths) && paths.length > 0) act.current.requestOpen(paths[paths.length - 1]);
        },
        () => {},
      );
    };
    takeOpenRequests();
    const endRequests = watchOpenRequests(takeOpenRequests);
    const endDrops = watchDragDrop(
      (paths) => act.current.routeDropped(paths),
      (on) => setDragHover(on),
    );
    let updateTimer: number | undefined;
    if (shouldCheckUpdate(loadUpdateCheckedAt(), Date.now())) {
      updateTimer = window.setTimeout(() => {
        updateCheck().then(
          (reply) => {
            saveStored(KEYS.updateChecked, { at: Date.now() });
            if (reply?.available) setUpdate(reply);
          },
          () => {},
        );
      }, UPDATE_DELAY_MS);
    }
    return () => {
      endGuard();
      endRequests();
      endDrops();
      window.clearTimeout(updateTimer);
    };
  }, [showError]);

  const checkUpdatesNow = () => {
    updateCheck().then((reply) => {
      saveStored(KEYS.updateChecked, { at: Date.now() });
      if (reply?.available) setUpdate(reply);
      else pushToast("You have the newest version.");
    }, showError);
  };

  return { info, fonts, update, dismissUpdate: () => setUpdate(null), dragHover, checkUpdatesNow };
}
