import { useState } from "react";
import { Button } from "../widgets/controls";
import { Dialog } from "../widgets/Dialog";

export type PictureFormat = "png" | "jpg";

export const PICTURE_FORMATS: readonly PictureFormat[] = ["png", "jpg"];
export const SHARPNESS: readonly { dpi: number; label: string }[] = [
  { dpi: 96, label: "Screen" },
  { dpi: 150, label: "Good" },
  { dpi: 300, label: "Print" },
];

export interface ExportPicturesDialogProps {
  pages: number;
  onClose: () => void;
  onDone: (format: PictureFormat, dpi: number) => void;
}

export function ExportPicturesDialog({ pages, onClose, onDone }: ExportPicturesDialogProps) {
  const [format, setFormat] = useState<PictureFormat>("png");
  const [dpi, setDpi] = useState(150);
  return (
    <Dialog
      title="Save pages as pictures"
      onClose={onClose}
      actions={
        <>
          <Button variant="ghost" onClick={onClose}>
            Cancel
          </Button>
          <Button variant="primary" onClick={() => onDone(format, dpi)} autoFocus>
            Choose a folder…
          </Button>
        </>
      }
    >
      <p>
        Each of the {pages} {pages === 1 ? "page" : "pages"} becomes a picture.
      </p>
      <div className="field-row">
        <span className="field-label">Format</span>
        <div className="seg" role="radiogroup" aria-label="Format">
          {PICTURE_FORMATS.map((f) => (
            <button
              key={f}
              type="button"
              role="radio"
              aria-checked={f === format}
              className={f === format ? "seg__btn seg__btn--on" : "seg__btn"}
              onClick={() => setFormat(f)}
            >
              {f.toUpperCase()}
            </button>
          ))}
        </div>
      </div>
      <div className="field-row">
        <span className="field-label">Sharpness</span>
        <div className="seg" role="radiogroup" aria-label="Sharpness">
          {SHARPNESS.map((s) => (
            <button
              key={s.dpi}
              type="button"
              role="radio"
              aria-checked={s.dpi === dpi}
              className={s.dpi === dpi ? "seg__btn seg__btn--on" : "seg__btn"}
              onClick={() => setDpi(s.dpi)}
            >
              {s.label} <span className="muted">{s.dpi} dpi</span>
            </button>
          ))}
        </div>
      </div>
    </Dialog>
  );
}
