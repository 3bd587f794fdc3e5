// The open document and the one change running on it. Handlers that run after an await read the
// refs, never the values of the redraw that started them.
import { useCallback, useRef, useState, type MutableRefObject } from "react";
import { isEditReply, type DocSummary, type EditReply } from "../lib/records";
import type { ToastsApi } from "./useToasts";

export interface OpenDocumentApi {
  doc: DocSummary | null;
  docRef: MutableRefObject<DocSummary | null>;
  setDoc: (next: DocSummary | null) => void;
  busy: boolean;
  busyRef: MutableRefObject<boolean>;
  setBusy: (on: boolean) => void;
  /** Runs one change; its reply is applied only while the document it started on is still open. */
  runEdit: (action: () => Promise<EditReply | DocSummary>, after?: () => void) => Promise<void>;
}

export function useOpenDocument({ pushToast, showError }: Pick<ToastsApi, "pushToast" | "showError">): OpenDocumentApi {
  const [doc, setDocState] = useState<DocSummary | null>(null);
  const [busy, setBusyState] = useState(false);
  const docRef = useRef<DocSummary | null>(null);
  const busyRef = useRef(false);

  const setDoc = useCallback((next: DocSummary | null) => {
    docRef.current = next;
    setDocState(next);
  }, []);
  const setBusy = useCallback((on: boolean) => {
    busyRef.current = on;
    setBusyState(on);
  }, []);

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

  return { doc, docRef, setDoc, busy, busyRef, setBusy, runEdit };
}
