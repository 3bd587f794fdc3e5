import { useEffect, useState } from "react";
import { Icon } from "./Icon";

export interface ToastAction {
  label: string;
  onClick: () => void;
}

export interface ToastData {
  id: number;
  text: string;
  kind: "info" | "error";
  action?: ToastAction;
}

export function toastLifetime(toast: Pick<ToastData, "kind" | "action">): number {
  if (toast.action) return 9000;
  return toast.kind === "error" ? 7000 : 4500;
}

export function Toast({ toast, onDone }: { toast: ToastData; onDone: (id: number) => void }) {
  const [held, setHeld] = useState(false);

  useEffect(() => {
    if (held) return;
    // Each time the pointer leaves, the full time starts again.
    const timer = window.setTimeout(() => onDone(toast.id), toastLifetime(toast));
    return () => window.clearTimeout(timer);
  }, [held, toast, onDone]);

  return (
    <div
      className={toast.kind === "error" ? "toast toast--error" : "toast"}
      onPointerEnter={() => setHeld(true)}
      onPointerLeave={() => setHeld(false)}
    >
      <span className="toast__text">{toast.text}</span>
      {toast.action && (
        <button
          type="button"
          className="toast__action"
          onClick={() => {
            toast.action!.onClick();
            onDone(toast.id);
          }}
        >
          {toast.action.label}
        </button>
      )}
      <button type="button" className="toast__close" aria-label="Dismiss" onClick={() => onDone(toast.id)}>
        <Icon name="close" size={14} />
      </button>
    </div>
  );
}

export function Toasts({ toasts, onDone }: { toasts: ToastData[]; onDone: (id: number) => void }) {
  return (
    <div className="toasts" aria-live="polite">
      {toasts.map((toast) => (
        <Toast key={toast.id} toast={toast} onDone={onDone} />
      ))}
    </div>
  );
}
