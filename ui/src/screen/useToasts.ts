// The toasts along the bottom of the screen: at most three at a time, the newest last.
import { useCallback, useRef, useState } from "react";
import { messageOf } from "../lib/api";
import type { ToastAction, ToastData } from "../widgets/Toasts";

export interface ToastsApi {
  toasts: ToastData[];
  pushToast: (text: string, kind?: "info" | "error", action?: ToastAction) => void;
  showError: (error: unknown) => void;
  dropToast: (id: number) => void;
}

export function useToasts(): ToastsApi {
  const [toasts, setToasts] = useState<ToastData[]>([]);
  const nextToast = useRef(1);
  const pushToast = useCallback((text: string, kind: "info" | "error" = "info", action?: ToastAction) => {
    const id = nextToast.current++;
    setToasts((list) => [...list.slice(-2), { id, text, kind, action }]);
  }, []);
  const showError = useCallback((error: unknown) => pushToast(messageOf(error), "error"), [pushToast]);
  const dropToast = useCallback((id: number) => setToasts((list) => list.filter((t) => t.id !== id)), []);
  return { toasts, pushToast, showError, dropToast };
}
