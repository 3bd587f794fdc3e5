// The screen's one dialog at a time: which one is asked for, and the view of it.
import type { ReactNode } from "react";
import type { AppInfo, DocSummary } from "../lib/records";
import { AboutDialog } from "../dialogs/AboutDialog";
import { ExportPicturesDialog, type PictureFormat } from "../dialogs/ExportPicturesDialog";
import { PasswordDialog } from "../dialogs/PasswordDialog";
import { SignatureDialog } from "../dialogs/SignatureDialog";
import type { SignatureImage } from "../dialogs/signature";
import { LeaveDialog } from "./LeaveDialog";

export type DialogRequest =
  | { kind: "leave"; go: () => void; stay?: () => void }
  | { kind: "password"; name: string; error: string | null; then: (password: string) => void }
  | { kind: "signature" }
  | { kind: "export" }
  | { kind: "about" };

export interface ScreenDialogProps {
  dialog: DialogRequest | null;
  doc: DocSummary | null;
  info: AppInfo | null;
  setDialog: (dialog: DialogRequest | null) => void;
  /** Leaving throws away what the floating editors hold. */
  clearFloating: () => void;
  onSignature: (image: SignatureImage) => void;
  onExport: (format: PictureFormat, dpi: number) => void;
}

export function ScreenDialog({ dialog, doc, info, setDialog, clearFloating, onSignature, onExport }: ScreenDialogProps) {
  let view: ReactNode = null;
  if (dialog?.kind === "leave") {
    const request = dialog;
    view = (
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
    view = (
      <SignatureDialog
        onClose={() => setDialog(null)}
        onDone={(image) => {
          setDialog(null);
          onSignature(image);
        }}
      />
    );
  } else if (dialog?.kind === "export" && doc) {
    view = (
      <ExportPicturesDialog
        pages={doc.pages.length}
        onClose={() => setDialog(null)}
        onDone={(format, dpi) => {
          setDialog(null);
          onExport(format, dpi);
        }}
      />
    );
  } else if (dialog?.kind === "about" && info) {
    view = <AboutDialog info={info} onClose={() => setDialog(null)} />;
  } else if (dialog?.kind === "password") {
    const request = dialog;
    view = (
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
  return <>{view}</>;
}
