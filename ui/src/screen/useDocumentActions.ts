// What the user does with whole documents: open, make from pictures, save, export, close, undo,
// and the page tools. Leaving unsaved changes or unfinished work asks first.
import { useEffect, useState } from "react";
import {
  messageOf,
  pdfClose,
  pdfExportPictures,
  pdfExportText,
  pdfFromPictures,
  pdfOpen,
  pdfPages,
  pdfSave,
  pdfUndo,
} from "../lib/api";
import { PDF_FILTER } from "../lib/constants";
import { fileName, joinPath, splitPath, stripExtension } from "../lib/paths";
import type { DocSummary, PageTool } from "../lib/records";
import { askFolder, askOpenPdf, askPictures, askSavePath, openFolder, revealInFolder } from "../lib/shell";
import { KEYS, loadStoredList, saveStored } from "../lib/storage";
import type { PictureFormat } from "../dialogs/ExportPicturesDialog";
import { pageAfterTool } from "../pages/thumbs";
import type { DialogRequest } from "./dialogs";
import { addRecent, forgetRecent, LOCKED, PDF_NAME, WRONG_PASSWORD } from "./logic";
import type { DocumentViewApi } from "./useDocumentView";
import type { EditorsApi } from "./useEditors";
import type { OpenDocumentApi } from "./useOpenDocument";
import type { ToastsApi } from "./useToasts";

const TEXT_FILTER = { name: "Text", extensions: ["txt"] };

function plural(n: number, one: string, many: string) {
  return `${n} ${n === 1 ? one : many}`;
}

interface ActionsNeeds {
  open: OpenDocumentApi;
  view: DocumentViewApi;
  editors: EditorsApi;
  toasts: ToastsApi;
  setDialog: (dialog: DialogRequest | null) => void;
}

export interface DocumentActions {
  /** The status line while a document is being opened or made, else null. */
  opening: string | null;
  recent: string[];
  forgetRecentPath: (path: string) => void;
  guardLeave: (go: () => void, stay?: () => void) => void;
  requestOpen: (path: string) => void;
  chooseAndOpen: () => void;
  makePdfFromPictures: (paths: string[]) => void;
  choosePictures: () => void;
  saveDocument: (asNew: boolean) => Promise<void>;
  saveText: () => Promise<void>;
  savePictures: (format: PictureFormat, dpi: number) => Promise<void>;
  closeDocument: () => void;
  undoLast: () => void;
  runPageTool: (tool: PageTool) => void;
  insertPdfPages: (at: number) => Promise<void>;
}

export function useDocumentActions({ open, view, editors, toasts, setDialog }: ActionsNeeds): DocumentActions {
  const { docRef, busyRef, setDoc, setBusy, runEdit } = open;
  const { pushToast, showError } = toasts;
  const { clearFloating } = editors;
  const [opening, setOpening] = useState<string | null>(null);
  const [recent, setRecent] = useState<string[]>(() => loadStoredList(KEYS.recent));

  useEffect(() => saveStored(KEYS.recent, recent), [recent]);

  const addRecentPath = (path: string) => setRecent((list) => addRecent(list, path));

  const guardLeave = (go: () => void, stay?: () => void) => {
    if (docRef.current?.dirty || editors.unfinishedNow()) setDialog({ kind: "leave", go, stay });
    else go();
  };

  const showDocument = (next: DocSummary) => {
    const old = docRef.current;
    if (old && old.id !== next.id) pdfClose(old.id).catch(() => {});
    clearFloating();
    editors.resetTool();
    view.resetForDocument();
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
      if (typeof next.note === "string" && next.note !== "") pushToast(next.note);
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

  const savePictures = async (format: PictureFormat, dpi: number) => {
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

  const closeDocument = () => {
    const d = docRef.current;
    if (!d) return;
    guardLeave(() => {
      const current = docRef.current;
      if (current) pdfClose(current.id).catch(() => {});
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

  const runPageTool = (tool: PageTool) => {
    const d = docRef.current;
    if (!d || busyRef.current) return;
    clearFloating();
    const before = d.pages.length;
    const current = view.currentPageRef.current;
    void runEdit(
      () => pdfPages(d.id, tool),
      () => {
        // A tool that moves the page in view goes there at once, like a thumbnail click.
        const next = pageAfterTool(tool, current, before);
        if (next !== current) view.goToPage(next);
      },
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

  return {
    opening,
    recent,
    forgetRecentPath: (path) => setRecent((list) => forgetRecent(list, path)),
    guardLeave,
    requestOpen,
    chooseAndOpen,
    makePdfFromPictures,
    choosePictures,
    saveDocument,
    saveText,
    savePictures,
    closeDocument,
    undoLast,
    runPageTool,
    insertPdfPages,
  };
}
