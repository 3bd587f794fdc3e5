import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import {
  appInfo,
  listFonts,
  messageOf,
  openRequests,
  pdfAddMark,
  pdfAddPicture,
  pdfAddText,
  pdfClose,
  pdfExportPictures,
  pdfExportText,
  pdfFromPictures,
  pdfOpen,
  pdfPages,
  pdfPick,
  pdfReplace,
  pdfSave,
  pdfUndo,
  previewPictureUrl,
  updateCheck,
} from "../lib/api";
import { baselineOffset, PDF_FILTER, TOOLS, type ToolId, type ToolOptions } from "../lib/constants";
import { fileName, joinPath, splitPath, stripExtension } from "../lib/paths";
import {
  isEditReply,
  type AppInfo,
  type DocSummary,
  type EditReply,
  type FontEntry,
  type Mark,
  type PageTool,
  type UpdateInfo,
} from "../lib/records";
import {
  askFolder,
  askOpenPdf,
  askPicture,
  askPictures,
  askSavePath,
  guardClose,
  openExternal,
  openFolder,
  revealInFolder,
  setWindowTitle,
  showMainWindow,
  watchDragDrop,
  watchOpenRequests,
} from "../lib/shell";
import { KEYS, loadOptions, loadPagesOn, loadStoredList, loadUpdateCheckedAt, saveStored } from "../lib/storage";
import { PageView, type PageCallbacks } from "../page/PageView";
import { sampleBackground } from "../page/sampleBackground";
import { pictureWidth, placingRect, visibleCentre } from "../page/placing";
import { replacementLines } from "../page/geometry";
import type { Anchor, EditState, NewTextState, PageHint, PlacingState } from "../page/types";
import { StartPage } from "../start/StartPage";
import { PasswordDialog } from "../dialogs/PasswordDialog";
import { SignatureDialog } from "../dialogs/SignatureDialog";
import { ExportPicturesDialog, type PictureFormat } from "../dialogs/ExportPicturesDialog";
import { AboutDialog } from "../dialogs/AboutDialog";
import type { SignatureImage } from "../dialogs/signature";
import { PagesPanel } from "../pages/PagesPanel";
import { pageAfterTool } from "../pages/thumbs";
import { Button, IconButton } from "../widgets/controls";
import { Icon, Logo } from "../widgets/Icon";
import { Menu, type MenuItem } from "../widgets/Menu";
import { Toasts, type ToastAction, type ToastData } from "../widgets/Toasts";
import { LeaveDialog } from "./LeaveDialog";
import { OptionsBar } from "./OptionsBar";
import {
  addRecent,
  fitWidthFor,
  forgetRecent,
  keyAction,
  LOCKED,
  markColorFor,
  metaLine,
  PDF_NAME,
  pixelsPerPoint as pixelsPerPointFor,
  routeDrop,
  shouldCheckUpdate,
  UPDATE_DELAY_MS,
  windowTitle,
  WRONG_PASSWORD,
  zoomIn,
  zoomOut,
} from "./logic";

export type DialogRequest =
  | { kind: "leave"; go: () => void; stay?: () => void }
  | { kind: "password"; name: string; error: string | null; then: (password: string) => void }
  | { kind: "signature" }
  | { kind: "export" }
  | { kind: "about" };

const DEFAULT_FONTS: FontEntry[] = [
  { family: "Helvetica", standard: true },
  { family: "Times", standard: true },
  { family: "Courier", standard: true },
];

const TEXT_FILTER = { name: "Text", extensions: ["txt"] };

function plural(n: number, one: string, many: string) {
  return `${n} ${n === 1 ? one : many}`;
}

function isTextField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  if (target instanceof HTMLTextAreaElement) return true;
  if (target instanceof HTMLInputElement) {
    return !["checkbox", "radio", "button", "submit", "reset", "range", "color", "file"].includes(target.type);
  }
  return false;
}

export default function App() {
  const [info, setInfo] = useState<AppInfo | null>(null);
  const [doc, setDocState] = useState<DocSummary | null>(null);
  const [tool, setTool] = useState<ToolId>("edit");
  const [options, setOptions] = useState<ToolOptions>(loadOptions);
  const [editing, setEditing] = useState<EditState | null>(null);
  const [adding, setAdding] = useState<NewTextState | null>(null);
  const [placing, setPlacing] = useState<PlacingState | null>(null);
  const [hint, setHint] = useState<PageHint | null>(null);
  const [busy, setBusyState] = useState(false);
  const [zoom, setZoom] = useState(1);
  const [fitWidth, setFitWidth] = useState(800);
  const [toasts, setToasts] = useState<ToastData[]>([]);
  const [dialog, setDialog] = useState<DialogRequest | null>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const [pagesOn, setPagesOn] = useState(loadPagesOn);
  const [currentPage, setCurrentPage] = useState(0);
  const [dragHover, setDragHover] = useState(false);
  const [opening, setOpening] = useState<string | null>(null);
  const [recent, setRecent] = useState<string[]>(() => loadStoredList(KEYS.recent));
  const [update, setUpdate] = useState<UpdateInfo | null>(null);
  const [fonts, setFonts] = useState<FontEntry[]>(DEFAULT_FONTS);

  // Handlers that run after an await read these, never the values of the redraw that started them.
  const docRef = useRef<DocSummary | null>(null);
  const busyRef = useRef(false);
  const pageEls = useRef(new Map<number, HTMLDivElement>());
  const imgEls = useRef(new Map<number, HTMLImageElement>());
  const scrollEl = useRef<HTMLDivElement | null>(null);
  const nextToast = useRef(1);
  const scrollFrame = useRef<number | null>(null);
  const pickSeq = useRef(0);
  const currentPageRef = useRef(0);

  const setDoc = useCallback((next: DocSummary | null) => {
    docRef.current = next;
    setDocState(next);
  }, []);
  const setBusy = useCallback((on: boolean) => {
    busyRef.current = on;
    setBusyState(on);
  }, []);

  currentPageRef.current = currentPage;
  const ppp = pixelsPerPointFor(fitWidth, zoom, doc);
  const markColor = markColorFor(tool, options);
  const toolEntry = TOOLS.find((t) => t.id === tool)!;

  const hasUnfinishedWork =
    (editing !== null && editing.text !== editing.block.lines.map((l) => l.text).join("\n")) ||
    (adding !== null && adding.text.trim() !== "") ||
    placing !== null;

  // Everything the long-lived handlers need, refreshed on every redraw.
  const S = useRef({ info, tool, options, editing, adding, placing, dialog, ppp, hasUnfinishedWork, zoom, currentPage });
  S.current = { info, tool, options, editing, adding, placing, dialog, ppp, hasUnfinishedWork, zoom, currentPage };

  // ---- toasts ----
  const pushToast = useCallback((text: string, kind: "info" | "error" = "info", action?: ToastAction) => {
    const id = nextToast.current++;
    setToasts((list) => [...list.slice(-2), { id, text, kind, action }]);
  }, []);
  const showError = useCallback((error: unknown) => pushToast(messageOf(error), "error"), [pushToast]);
  const dropToast = useCallback((id: number) => setToasts((list) => list.filter((t) => t.id !== id)), []);

  // ---- floating editors ----
  const releasePlacing = (p: PlacingState | null) => {
    if (p && p.src.startsWith("blob:")) URL.revokeObjectURL(p.src);
  };
  const clearFloating = () => {
    setEditing(null);
    setAdding(null);
    setPlacing((p) => {
      releasePlacing(p);
      return null;
    });
    setHint(null);
  };

  // ---- changes ----
  /** Runs one change; its reply is applied only while the document it started on is still open. */
  const runEdit = async (action: () => Promise<EditReply | DocSummary>, after?: () => void) => {
    const startedOn = docRef.current?.id;
    setBusy(true);
    try {
      const reply = await action();
      if (docRef.current?.id !== startedOn) return;
      setDoc(isEditReply(reply) ? reply.doc : reply);
      after?.();
      if (isEditReply(reply) && typeof reply.note === "string" && reply.note !== "") pushToast(reply.note);
    } catch (error) {
      // The document it failed on is gone (closed, or another opened): its failure is no news.
      if (docRef.current?.id !== startedOn) return;
      showError(error);
    } finally {
      setBusy(false);
    }
  };

  const addRecentPath = (path: string) => setRecent((list) => addRecent(list, path));

  const guardLeave = (go: () => void, stay?: () => void) => {
    if (docRef.current?.dirty || S.current.hasUnfinishedWork) setDialog({ kind: "leave", go, stay });
    else go();
  };

  const showDocument = (next: DocSummary) => {
    const old = docRef.current;
    if (old && old.id !== next.id) pdfClose(old.id).catch(() => {});
    clearFloating();
    setTool("edit");
    setZoom(1);
    setCurrentPage(0);
    setDoc(next);
  };

  const openDocument = async (path: string, password: string | null) => {
    if (!PDF_NAME.test(path)) {
      pushToast("That is not a PDF.", "error");
      return;
    }
    setOpening(`Opening ${fileName(path)}…`);
    try {
      const next = await pdfOpen(path, password);
      showDocument(next);
      addRecentPath(path);
      if (next.locked) pushToast("Opened with its password. The edited copy is saved without one.");
    } catch (error) {
      const message = messageOf(error);
      if (message === LOCKED || message === WRONG_PASSWORD) {
        setDialog({
          kind: "password",
          name: fileName(path),
          error: password !== null ? message : null,
          then: (pw) => void openDocument(path, pw),
        });
      } else {
        showError(error);
        if (message.includes("Could not read")) setRecent((list) => forgetRecent(list, path));
      }
    } finally {
      setOpening(null);
    }
  };

  const requestOpen = (path: string) => guardLeave(() => void openDocument(path, null));

  const chooseAndOpen = () => {
    askOpenPdf().then((path) => {
      if (path) requestOpen(path);
    }, showError);
  };

  const makePdfFromPictures = (paths: string[]) => {
    if (paths.length === 0) return;
    guardLeave(async () => {
      const n = paths.length;
      setOpening(`Making a PDF of ${plural(n, "picture", "pictures")}…`);
      try {
        const next = await pdfFromPictures(paths);
        showDocument(next);
        pushToast(`Made a PDF of ${plural(n, "page", "pages")}. Save it when it is ready.`);
      } catch (error) {
        showError(error);
      } finally {
        setOpening(null);
      }
    });
  };

  const choosePictures = () => {
    askPictures().then(makePdfFromPictures, showError);
  };

  const saveDocument = async (asNew: boolean) => {
    const d = docRef.current;
    if (!d || busyRef.current) return;
    let path: string | null = null;
    if (asNew || d.fresh) {
      const suggestion = d.fresh
        ? d.path
        : joinPath(splitPath(d.path).folder, `${stripExtension(d.name)} (edited).pdf`);
      try {
        path = await askSavePath(suggestion, "Save the PDF", [PDF_FILTER]);
      } catch (error) {
        showError(error);
        return;
      }
      if (!path) return;
    }
    setBusy(true);
    try {
      const reply = await pdfSave(d.id, path);
      if (docRef.current?.id === d.id) setDoc(reply.doc);
      const savedTo = reply.doc.savedTo ?? path ?? reply.doc.path;
      addRecentPath(savedTo);
      pushToast(`Saved as ${fileName(savedTo)}.`, "info", {
        label: "Show in folder",
        onClick: () => void revealInFolder(savedTo).catch(() => {}),
      });
    } catch (error) {
      showError(error);
    } finally {
      setBusy(false);
    }
  };

  const saveText = async () => {
    const d = docRef.current;
    if (!d) return;
    let path: string | null;
    try {
      path = await askSavePath(joinPath(splitPath(d.path).folder, `${stripExtension(d.name)}.txt`), "Save the text", [
        TEXT_FILTER,
      ]);
    } catch (error) {
      showError(error);
      return;
    }
    if (!path) return;
    setBusy(true);
    try {
      const reply = await pdfExportText(d.id, path);
      pushToast(`Saved the text as ${fileName(reply.path)}.`, "info", {
        label: "Show in folder",
        onClick: () => void revealInFolder(reply.path).catch(() => {}),
      });
    } catch (error) {
      showError(error);
    } finally {
      setBusy(false);
    }
  };

  const closeDocument = () => {
    const d = docRef.current;
    if (!d) return;
    guardLeave(() => {
      const open = docRef.current;
      if (open) pdfClose(open.id).catch(() => {});
      clearFloating();
      setDoc(null);
    });
  };

  const undoLast = () => {
    const d = docRef.current;
    if (!d || !d.canUndo || busyRef.current) return;
    clearFloating();
    void runEdit(() => pdfUndo(d.id));
  };

  const chooseTool = (id: ToolId) => {
    clearFloating();
    setTool(id);
  };

  // ---- placing pictures and signatures: a frame over the page in view, then pdf_add_picture ----
  const visiblePageCentre = (index: number): number => {
    const info = docRef.current?.pages[index];
    if (!info) return 0;
    const el = pageEls.current.get(index);
    const view = scrollEl.current;
    return visibleCentre(info, el?.getBoundingClientRect() ?? null, view?.getBoundingClientRect() ?? null);
  };

  const startPlacing = (item: Omit<PlacingState, "page" | "rect">, wanted: number) => {
    const d = docRef.current;
    if (!d || d.pages.length === 0) return;
    const index = Math.min(currentPageRef.current, d.pages.length - 1);
    const info = d.pages[index];
    const rect = placingRect(info, item.aspect, wanted, visiblePageCentre(index));
    clearFloating();
    setPlacing({ ...item, page: index, rect });
  };

  const placePicture = async (given?: string) => {
    if (!docRef.current) return;
    let path: string | null | undefined = given;
    try {
      if (!path) path = await askPicture();
      if (!path) return;
      const src = await previewPictureUrl(path);
      let img: HTMLImageElement;
      try {
        img = new Image();
        img.src = src;
        await img.decode();
      } catch (error) {
        URL.revokeObjectURL(src);
        throw error instanceof Error && error.message ? error : new Error("The picture could not be shown.");
      }
      const d = docRef.current;
      if (!d) {
        URL.revokeObjectURL(src);
        return;
      }
      const aspect = img.naturalWidth / Math.max(1, img.naturalHeight);
      const pageWidth = d.pages[Math.min(currentPageRef.current, d.pages.length - 1)]?.width;
      startPlacing({ src, source: { path }, aspect, what: "picture" }, pictureWidth(img.naturalWidth, pageWidth));
    } catch (error) {
      showError(error);
    }
  };

  const placeSignature = (image: SignatureImage) => {
    setDialog(null);
    startPlacing({ src: image.png, source: { png: image.png }, aspect: image.aspect, what: "signature" }, 170);
  };

  const commitPlacing = () => {
    const d = docRef.current;
    const p = S.current.placing;
    if (!d || !p || busyRef.current) return;
    void runEdit(
      () => pdfAddPicture(d.id, p.page, p.rect, p.source),
      () =>
        setPlacing((cur) => {
          if (cur && cur.src === p.src) {
            releasePlacing(cur);
            return null;
          }
          return cur;
        }),
    );
  };

  const openSignature = () => setDialog({ kind: "signature" });

  // ---- pages ----
  const runPageTool = (tool: PageTool) => {
    const d = docRef.current;
    if (!d || busyRef.current) return;
    clearFloating();
    const before = d.pages.length;
    void runEdit(
      () => pdfPages(d.id, tool),
      () => setCurrentPage((current) => pageAfterTool(tool, current, before)),
    );
  };

  const insertPdfPages = async (at: number) => {
    if (!docRef.current) return;
    let path: string | null;
    try {
      path = await askOpenPdf("Add the pages of a PDF");
    } catch (error) {
      showError(error);
      return;
    }
    if (!path) return;
    const chosen = path;
    const attempt = async (password: string | null) => {
      const d = docRef.current;
      if (!d) return;
      setBusy(true);
      try {
        const reply = await pdfPages(d.id, { kind: "insertPdf", at, path: chosen, password });
        if (docRef.current?.id !== d.id) return;
        setDoc(reply.doc);
        if (typeof reply.note === "string" && reply.note !== "") pushToast(reply.note);
      } catch (error) {
        const message = messageOf(error);
        if (message === LOCKED || (password !== null && message === WRONG_PASSWORD)) {
          setDialog({
            kind: "password",
            name: fileName(chosen),
            error: password !== null ? WRONG_PASSWORD : null,
            then: (pw) => void attempt(pw),
          });
        } else {
          showError(error);
        }
      } finally {
        setBusy(false);
      }
    };
    await attempt(null);
  };

  // ---- pages as pictures ----
  const savePictures = async (format: PictureFormat, dpi: number) => {
    setDialog(null);
    const d = docRef.current;
    if (!d) return;
    let dir: string | null;
    try {
      dir = await askFolder("Choose a folder for the pictures", splitPath(d.path).folder);
    } catch (error) {
      showError(error);
      return;
    }
    if (!dir) return;
    const folder = dir;
    setBusy(true);
    try {
      const reply = await pdfExportPictures(
        d.id,
        format,
        dpi,
        joinPath(folder, `${stripExtension(d.name)}.${format}`),
        folder,
      );
      const n = Array.isArray(reply?.files) ? reply.files.length : 0;
      pushToast(`Saved ${plural(n, "picture", "pictures")}.`, "info", {
        label: "Open folder",
        onClick: () => void openFolder(folder).catch(() => {}),
      });
    } catch (error) {
      showError(error);
    } finally {
      setBusy(false);
    }
  };

  // ---- picking, marks and editors ----
  const requestPick = (page: number, area: Parameters<typeof pdfPick>[2], anchor: Anchor) => {
    const d = docRef.current;
    if (!d) return;
    setHint(null);
    const seq = ++pickSeq.current;
    const version = d.pages[page]?.version;
    // A reply counts only when it is the latest pick, on the same document and page version.
    const current = () => {
      const now = docRef.current;
      return seq === pickSeq.current && now?.id === d.id && now.pages[page]?.version === version;
    };
    const slow = window.setTimeout(() => {
      if (current()) setHint({ page, x: anchor.x, y: anchor.y, text: "Reading the text…" });
    }, 300);
    pdfPick(d.id, page, area).then(
      (result) => {
        window.clearTimeout(slow);
        if (!current()) return;
        const block = result?.block;
        if (!block) {
          setHint({ page, x: anchor.x, y: anchor.y, text: result?.why ?? "There is no text there." });
          return;
        }
        setHint(null);
        const info = docRef.current!.pages[page];
        setEditing({
          block,
          text: block.lines.map((l) => l.text).join("\n"),
          align: block.align,
          background: block.drawn ? block.drawn.paper : sampleBackground(imgEls.current.get(page), info, block),
          fromPage: false,
        });
      },
      (error) => {
        window.clearTimeout(slow);
        if (!current()) return;
        setHint(null);
        showError(error);
      },
    );
  };

  const sendMark = (page: number, rect: Parameters<typeof pdfAddMark>[2]) => {
    const d = docRef.current;
    if (!d || busyRef.current) return;
    const o = S.current.options;
    const t = S.current.tool;
    const mark: Mark =
      t === "highlight"
        ? { kind: "highlight", color: o.highlight }
        : t === "whiteout"
          ? { kind: "cover", color: o.whiteout }
          : { kind: "outline", color: o.box.color, width: o.box.width };
    void runEdit(() => pdfAddMark(d.id, page, rect, mark));
  };

  const commitReplace = () => {
    const d = docRef.current;
    const e = S.current.editing;
    if (!d || !e || busyRef.current) return;
    const lines = replacementLines(e.text);
    if (lines.join("\n") === e.block.lines.map((l) => l.text).join("\n")) {
      setEditing(null);
      return;
    }
    const block = e.block.drawn ? { ...e.block, drawn: { ...e.block.drawn, fromPage: e.fromPage } } : e.block;
    void runEdit(
      () => pdfReplace(d.id, block, lines, e.align),
      () => setEditing((cur) => (cur && cur.block === e.block ? null : cur)),
    );
  };

  const commitNewText = () => {
    const d = docRef.current;
    const a = S.current.adding;
    if (!d || !a || busyRef.current) return;
    if (a.text.trim() === "") {
      setAdding(null);
      return;
    }
    const style = S.current.options.text;
    const s = S.current.ppp;
    const y = a.top - baselineOffset(style, style.size * s) / s;
    const same = (cur: NewTextState | null) => cur !== null && cur.page === a.page && cur.x === a.x && cur.top === a.top;
    void runEdit(
      () =>
        pdfAddText(d.id, a.page, {
          x: a.x,
          y,
          text: a.text.replace(/\r/g, ""),
          size: style.size,
          color: style.color,
          family: style.family,
          bold: style.bold,
          italic: style.italic,
        }),
      () => setAdding((cur) => (same(cur) ? null : cur)),
    );
  };

  const startNewText = (page: number, x: number, y: number) => {
    if (!docRef.current) return;
    setEditing(null);
    // Text typed into an open box is committed rather than dropped.
    const open = S.current.adding;
    if (open && open.text.trim() !== "" && !busyRef.current) commitNewText();
    setAdding({ page, x, top: y, text: "", style: S.current.options.text });
  };

  // ---- zoom and the current page ----
  const goToPage = (index: number) => {
    pageEls.current.get(index)?.scrollIntoView({ block: "start", behavior: "smooth" });
    setCurrentPage(index);
  };

  const onScroll = () => {
    if (scrollFrame.current !== null) return;
    scrollFrame.current = window.requestAnimationFrame(() => {
      scrollFrame.current = null;
      const view = scrollEl.current;
      if (!view) return;
      const box = view.getBoundingClientRect();
      const line = box.top + view.clientHeight * 0.4;
      let current = 0;
      for (const [index, el] of pageEls.current) {
        if (el.getBoundingClientRect().top <= line && index > current) current = index;
      }
      setCurrentPage(current);
    });
  };

  const docId = doc?.id;
  useLayoutEffect(() => {
    const view = scrollEl.current;
    if (!view) return;
    const measure = () => setFitWidth(fitWidthFor(view.clientWidth));
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(view);
    return () => observer.disconnect();
  }, [docId, pagesOn]);

  const pageCount = doc?.pages.length ?? 0;
  useEffect(() => {
    if (pageCount > 0) setCurrentPage((c) => Math.min(c, pageCount - 1));
  }, [pageCount]);

  // ---- the update check ----
  const checkUpdatesNow = () => {
    updateCheck().then((reply) => {
      saveStored(KEYS.updateChecked, { at: Date.now() });
      if (reply?.available) setUpdate(reply);
      else pushToast("You have the newest version.");
    }, showError);
  };

  // ---- stored preferences, written at start and after every change ----
  useEffect(() => saveStored(KEYS.options, options), [options]);
  useEffect(() => saveStored(KEYS.pages, { on: pagesOn }), [pagesOn]);
  useEffect(() => saveStored(KEYS.recent, recent), [recent]);

  useEffect(() => {
    setWindowTitle(windowTitle(doc)).catch(() => {});
  }, [doc]);

  // ---- long-lived subscriptions call the latest handlers through this ----
  const act = useRef({
    requestOpen,
    routeDropped: (_paths: string[]) => {},
    onKey: (_e: KeyboardEvent) => {},
    closeGuard: async () => true,
  });
  act.current.requestOpen = requestOpen;
  act.current.routeDropped = (paths: string[]) => {
    const action = routeDrop(paths, docRef.current !== null);
    if (action.kind === "open") requestOpen(action.path);
    else if (action.kind === "place") void placePicture(action.path);
    else if (action.kind === "make") makePdfFromPictures(action.paths);
    else pushToast("Drop a PDF, or pictures.", "error");
  };
  act.current.closeGuard = () => {
    if (!docRef.current?.dirty) return Promise.resolve(true);
    return new Promise<boolean>((resolve) =>
      setDialog({ kind: "leave", go: () => resolve(true), stay: () => resolve(false) }),
    );
  };
  act.current.onKey = (e: KeyboardEvent) => {
    const action = keyAction({
      key: e.key,
      ctrl: e.ctrlKey || e.metaKey,
      shift: e.shiftKey,
      alt: e.altKey,
      inField: isTextField(e.target),
      hasDoc: docRef.current !== null,
      dialogOpen: S.current.dialog !== null,
    });
    if (action === null) return;
    if (typeof action === "object") {
      chooseTool(action.tool);
      return;
    }
    switch (action) {
      case "open":
        e.preventDefault();
        chooseAndOpen();
        break;
      case "save":
        e.preventDefault();
        void saveDocument(false);
        break;
      case "saveAs":
        e.preventDefault();
        void saveDocument(true);
        break;
      case "undo":
        e.preventDefault();
        undoLast();
        break;
      case "zoomIn":
        e.preventDefault();
        setZoom(zoomIn);
        break;
      case "zoomOut":
        e.preventDefault();
        setZoom(zoomOut);
        break;
      case "zoomFit":
        e.preventDefault();
        setZoom(1);
        break;
      case "escape":
        clearFloating();
        break;
      case "picture":
        void placePicture();
        break;
      case "sign":
        openSignature();
        break;
    }
  };

  // ---- start-up ----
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
    const onKey = (e: KeyboardEvent) => act.current.onKey(e);
    window.addEventListener("keydown", onKey);
    return () => {
      endGuard();
      endRequests();
      endDrops();
      window.clearTimeout(updateTimer);
      window.removeEventListener("keydown", onKey);
    };
  }, [showError]);

  // ---- page callbacks: stable, they call the latest handlers ----
  const pageAct = useRef<PageCallbacks | null>(null);
  pageAct.current = {
    onPick: requestPick,
    onMark: (page, rect) => sendMark(page, rect),
    onAddAt: startNewText,
    onHint: (page, x, y, text) => setHint({ page, x, y, text }),
    onHintDone: () => setHint(null),
    onImage: (page, el) => {
      if (el) imgEls.current.set(page, el);
      else imgEls.current.delete(page);
    },
    pageRef: (page, el) => {
      if (el) pageEls.current.set(page, el);
      else pageEls.current.delete(page);
    },
    onEdit: (change) => setEditing((cur) => (cur ? { ...cur, ...change } : cur)),
    onEditCancel: () => setEditing(null),
    onReplace: commitReplace,
    onAdding: (change) => setAdding((cur) => (cur ? { ...cur, ...change } : cur)),
    onAddCommit: commitNewText,
    onAddCancel: () => setAdding(null),
    onPlacing: (rect) => setPlacing((cur) => (cur ? { ...cur, rect } : cur)),
    onPlaceCommit: commitPlacing,
    onPlaceCancel: () =>
      setPlacing((p) => {
        releasePlacing(p);
        return null;
      }),
  };
  const pageCallbacks = useMemo<PageCallbacks>(() => {
    const call =
      <K extends keyof PageCallbacks>(key: K) =>
      (...args: Parameters<PageCallbacks[K]>) =>
        (pageAct.current![key] as (...a: Parameters<PageCallbacks[K]>) => void)(...args);
    return {
      onPick: call("onPick"),
      onMark: call("onMark"),
      onAddAt: call("onAddAt"),
      onHint: call("onHint"),
      onHintDone: call("onHintDone"),
      onImage: call("onImage"),
      pageRef: call("pageRef"),
      onEdit: call("onEdit"),
      onEditCancel: call("onEditCancel"),
      onReplace: call("onReplace"),
      onAdding: call("onAdding"),
      onAddCommit: call("onAddCommit"),
      onAddCancel: call("onAddCancel"),
      onPlacing: call("onPlacing"),
      onPlaceCommit: call("onPlaceCommit"),
      onPlaceCancel: call("onPlaceCancel"),
    };
  }, []);

  // The pages panel's callbacks, stable so thumbnails redraw only when their own inputs change.
  const panelRef = useRef({ goToPage, runPageTool, insertPdfPages });
  panelRef.current = { goToPage, runPageTool, insertPdfPages };
  const panelAct = useMemo(
    () => ({
      onGo: (index: number) => panelRef.current.goToPage(index),
      onTool: (tool: PageTool) => panelRef.current.runPageTool(tool),
      onInsertPdf: (at: number) => void panelRef.current.insertPdfPages(at),
    }),
    [],
  );

  // ---- menu ----
  const menuItems: MenuItem[] = [
    { label: "Open a PDF…", icon: "open", shortcut: "Ctrl+O", onClick: chooseAndOpen },
    { label: "Make a PDF from pictures…", icon: "image", onClick: choosePictures },
    { separator: true },
    { label: "Save as…", icon: "save", shortcut: "Ctrl+Shift+S", disabled: !doc, onClick: () => void saveDocument(true) },
    { label: "Save the text (.txt)…", icon: "export", disabled: !doc, onClick: () => void saveText() },
    { label: "Save pages as pictures…", icon: "image", disabled: !doc, onClick: () => setDialog({ kind: "export" }) },
    { label: "Close the PDF", icon: "close", disabled: !doc, onClick: closeDocument },
    { separator: true },
    { label: "Check for updates", icon: "refresh", onClick: checkUpdatesNow },
    {
      label: "Contact support",
      icon: "mail",
      onClick: () => {
        if (!info) return;
        const subject = encodeURIComponent(`Folvane ${info.version}`);
        openExternal(`mailto:${info.supportEmail}?subject=${subject}`).catch(showError);
      },
    },
    {
      label: "Open the log folder",
      icon: "folder",
      onClick: () => {
        if (info) openFolder(joinPath(info.dataDir, "logs")).catch(showError);
      },
    },
    { label: "About", icon: "info", onClick: () => info && setDialog({ kind: "about" }) },
  ];

  // ---- dialogs ----
  let dialogView: ReactNode = null;
  if (dialog?.kind === "leave") {
    const request = dialog;
    dialogView = (
      <LeaveDialog
        onStay={() => {
          request.stay?.();
          setDialog(null);
        }}
        onLeave={() => {
          setDialog(null);
          clearFloating();
          request.go();
        }}
      />
    );
  } else if (dialog?.kind === "signature") {
    dialogView = <SignatureDialog onClose={() => setDialog(null)} onDone={placeSignature} />;
  } else if (dialog?.kind === "export" && doc) {
    dialogView = (
      <ExportPicturesDialog
        pages={doc.pages.length}
        onClose={() => setDialog(null)}
        onDone={(format, dpi) => void savePictures(format, dpi)}
      />
    );
  } else if (dialog?.kind === "about" && info) {
    dialogView = <AboutDialog info={info} onClose={() => setDialog(null)} />;
  } else if (dialog?.kind === "password") {
    const request = dialog;
    dialogView = (
      <PasswordDialog
        name={request.name}
        error={request.error}
        onClose={() => setDialog(null)}
        onDone={(password) => {
          setDialog(null);
          request.then(password);
        }}
      />
    );
  }

  const pagesOfDoc = doc?.pages ?? [];

  return (
    <div className="app">
      <header className="topbar">
        <div className="brand">
          <Logo size={26} />
          {doc ? (
            <div className="docname">
              <span className="docname__name" title={doc.path}>
                {doc.name}
              </span>
              <span className="docname__meta">{metaLine(doc)}</span>
            </div>
          ) : (
            <span className="brand__name">Folvane</span>
          )}
        </div>
        <span className="spacer" />
        {update && (
          <div className="update">
            <Icon name="refresh" size={15} />
            <span>Version {update.version} is out.</span>
            <button
              type="button"
              className="link"
              onClick={() => openExternal(update.url || info?.site || "").catch(showError)}
            >
              Get it
            </button>
            <button type="button" className="update__x" aria-label="Later" title="Later" onClick={() => setUpdate(null)}>
              <Icon name="close" size={13} />
            </button>
          </div>
        )}
        {doc && <IconButton icon="close" label="Close the PDF" onClick={closeDocument} />}
        <div className="menu-anchor">
          <IconButton icon="menu" label="Menu" active={menuOpen} onClick={() => setMenuOpen((o) => !o)} />
          {menuOpen && <Menu items={menuItems} onClose={() => setMenuOpen(false)} />}
        </div>
      </header>

      {doc && (
        <nav className="toolbar" aria-label="Tools">
          <IconButton icon="pages" label="Pages" active={pagesOn} onClick={() => setPagesOn((on) => !on)} />
          <span className="toolbar__sep" />
          {TOOLS.map((t) => (
            <button
              key={t.id}
              type="button"
              className={t.id === tool ? "tool tool--on" : "tool"}
              title={`${t.label} (${t.key})`}
              aria-pressed={t.id === tool}
              onClick={() => chooseTool(t.id)}
            >
              <Icon name={t.icon} size={18} />
              <span className="tool__label">{t.label}</span>
            </button>
          ))}
          <button type="button" className="tool" title="Picture (I)" disabled={busy} onClick={() => void placePicture()}>
            <Icon name="image" size={18} />
            <span className="tool__label">Picture</span>
          </button>
          <button type="button" className="tool" title="Signature (S)" disabled={busy} onClick={openSignature}>
            <Icon name="signature" size={18} />
            <span className="tool__label">Sign</span>
          </button>
          <span className="spacer" />
          <IconButton icon="undo" label="Undo" shortcut="Ctrl+Z" disabled={!doc.canUndo || busy} onClick={undoLast} />
          <div className="zoom">
            <IconButton icon="minus" label="Smaller" shortcut="Ctrl -" size={30} onClick={() => setZoom(zoomOut)} />
            <button type="button" className="zoom__value" title="Fit the width (Ctrl 0)" onClick={() => setZoom(1)}>
              {Math.round(zoom * 100)}%
            </button>
            <IconButton icon="plus" label="Larger" shortcut="Ctrl +" size={30} onClick={() => setZoom(zoomIn)} />
          </div>
          <Button variant="ghost" disabled={busy} onClick={() => void saveDocument(true)}>
            Save as…
          </Button>
          <Button
            variant="primary"
            icon="save"
            disabled={busy || !(doc.dirty || doc.fresh)}
            onClick={() => void saveDocument(false)}
          >
            Save
          </Button>
        </nav>
      )}

      {doc && (
        <OptionsBar
          tool={tool}
          options={options}
          fonts={fonts}
          hint={placing ? "Drag the picture where it goes, then Place it (Enter)." : toolEntry.hint}
          onChange={setOptions}
        />
      )}

      <main className="main">
        {doc ? (
          <>
            {pagesOn && (
              <PagesPanel
                doc={doc}
                current={currentPage}
                busy={busy}
                onGo={panelAct.onGo}
                onTool={panelAct.onTool}
                onInsertPdf={panelAct.onInsertPdf}
              />
            )}
            <div className="doc-scroll" ref={scrollEl} onScroll={onScroll} data-current-page={currentPage}>
              {pagesOfDoc.map((page, index) => (
                <PageView
                  key={index}
                  doc={doc}
                  index={index}
                  page={page}
                  width={page.width * ppp}
                  tool={tool}
                  busy={busy}
                  markColor={markColor}
                  editing={editing && editing.block.page === index ? editing : null}
                  adding={adding && adding.page === index ? { ...adding, style: options.text } : null}
                  placing={placing && placing.page === index ? placing : null}
                  hint={hint && hint.page === index ? hint : null}
                  callbacks={pageCallbacks}
                />
              ))}
            </div>
            {dragHover && <div className="drop-veil">Drop a PDF to open it, or a picture to place it</div>}
          </>
        ) : (
          <StartPage
            hover={dragHover}
            opening={opening}
            recent={recent}
            onChoose={chooseAndOpen}
            onOpen={requestOpen}
            onForget={(path) => setRecent((list) => forgetRecent(list, path))}
            onPictures={choosePictures}
          />
        )}
      </main>

      <Toasts toasts={toasts} onDone={dropToast} />
      {dialogView}
    </div>
  );
}
