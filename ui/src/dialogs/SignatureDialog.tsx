import { useEffect, useRef, useState, type PointerEvent } from "react";
import { Button } from "../widgets/controls";
import { Dialog } from "../widgets/Dialog";
import {
  NO_SIGNATURE,
  PAD_PIXELS,
  PAD_UNITS,
  SIGNATURE_FONTS,
  SIGNATURE_INKS,
  loadSavedSignature,
  signatureFontFamily,
  storeSignature,
  strokeWidth,
  trimSignature,
  typedSignature,
  type SignatureImage,
} from "./signature";

export interface SignatureDialogProps {
  onClose: () => void;
  onDone: (image: SignatureImage) => void;
}

type Mode = "saved" | "draw" | "type";

interface Point {
  x: number;
  y: number;
}

export function SignatureDialog({ onClose, onDone }: SignatureDialogProps) {
  // Read on every redraw so that "Forget it" shows at once.
  const saved = loadSavedSignature();
  const hasSaved = saved.png !== "";
  const [mode, setMode] = useState<Mode>(() => (hasSaved ? "saved" : "draw"));
  const [ink, setInk] = useState<string>(SIGNATURE_INKS[0]);
  const [font, setFont] = useState<string>(SIGNATURE_FONTS[0]);
  const [typed, setTyped] = useState("");
  const [keep, setKeep] = useState(true);
  const [empty, setEmpty] = useState(true);
  const [, setForgotten] = useState(0);
  const canvas = useRef<HTMLCanvasElement | null>(null);
  const last = useRef<Point | null>(null);

  // A fresh pad whenever it comes on screen.
  useEffect(() => {
    const c = canvas.current;
    if (!c) return;
    c.width = PAD_PIXELS.width;
    c.height = PAD_PIXELS.height;
    const ctx = c.getContext("2d");
    if (ctx) {
      ctx.setTransform(PAD_PIXELS.width / PAD_UNITS.width, 0, 0, PAD_PIXELS.height / PAD_UNITS.height, 0, 0);
      ctx.lineCap = "round";
      ctx.lineJoin = "round";
    }
    last.current = null;
    setEmpty(true);
  }, [mode]);

  const toUnits = (e: PointerEvent<HTMLCanvasElement>): Point => {
    const box = e.currentTarget.getBoundingClientRect();
    return {
      x: ((e.clientX - box.left) / box.width) * PAD_UNITS.width,
      y: ((e.clientY - box.top) / box.height) * PAD_UNITS.height,
    };
  };

  const onDown = (e: PointerEvent<HTMLCanvasElement>) => {
    if (e.button !== 0) return;
    e.preventDefault();
    e.currentTarget.setPointerCapture?.(e.pointerId);
    last.current = toUnits(e);
  };

  const onMove = (e: PointerEvent<HTMLCanvasElement>) => {
    const from = last.current;
    const ctx = canvas.current?.getContext("2d");
    if (!from || !ctx) return;
    const to = toUnits(e);
    const d = Math.hypot(to.x - from.x, to.y - from.y);
    ctx.strokeStyle = ink;
    ctx.lineWidth = strokeWidth(d);
    ctx.beginPath();
    ctx.moveTo(from.x, from.y);
    ctx.quadraticCurveTo(from.x, from.y, (from.x + to.x) / 2, (from.y + to.y) / 2);
    ctx.lineTo(to.x, to.y);
    ctx.stroke();
    last.current = to;
    setEmpty(false);
  };

  const onUp = () => {
    last.current = null;
  };

  const clearPad = () => {
    const c = canvas.current;
    const ctx = c?.getContext("2d");
    if (!c || !ctx) return;
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, c.width, c.height);
    ctx.restore();
    setEmpty(true);
  };

  const name = typed.trim();
  const canPlace = mode === "saved" ? hasSaved : mode === "draw" ? !empty : name !== "";

  const place = () => {
    if (!canPlace) return;
    let result: SignatureImage | null;
    if (mode === "saved") result = saved;
    else if (mode === "draw") result = canvas.current ? trimSignature(canvas.current) : null;
    else result = typedSignature(name, font, ink);
    if (!result) return;
    if (keep && mode !== "saved") storeSignature(result);
    onDone(result);
  };

  const forget = () => {
    storeSignature(NO_SIGNATURE);
    setForgotten((n) => n + 1);
    setMode("draw");
  };

  const tabs: { id: Mode; label: string }[] = [
    ...(hasSaved ? [{ id: "saved" as Mode, label: "Saved" }] : []),
    { id: "draw", label: "Draw" },
    { id: "type", label: "Type" },
  ];

  return (
    <Dialog
      title="Your signature"
      wide
      onClose={onClose}
      actions={
        <>
          {mode !== "saved" && (
            <label className="check">
              <input type="checkbox" checked={keep} onChange={(e) => setKeep(e.target.checked)} />
              <span>Keep it on this computer for next time</span>
            </label>
          )}
          <span className="spacer" />
          <Button variant="ghost" onClick={onClose}>
            Cancel
          </Button>
          <Button variant="primary" disabled={!canPlace} onClick={place}>
            Place it
          </Button>
        </>
      }
    >
      <div className="sig-head">
        <div className="tabs" role="tablist">
          {tabs.map((t) => (
            <button
              key={t.id}
              type="button"
              role="tab"
              aria-selected={mode === t.id}
              className={mode === t.id ? "tab tab--on" : "tab"}
              onClick={() => setMode(t.id)}
            >
              {t.label}
            </button>
          ))}
        </div>
        {mode !== "saved" && (
          <div className="swatches">
            {SIGNATURE_INKS.map((c) => (
              <button
                key={c}
                type="button"
                className={c === ink ? "swatch swatch--on" : "swatch"}
                style={{ background: c }}
                aria-label={`Ink ${c}`}
                title={`Ink ${c}`}
                onClick={() => setInk(c)}
              />
            ))}
          </div>
        )}
      </div>

      {mode === "saved" && (
        <div className="sig-pad sig-pad--saved">
          <img src={saved.png} alt="Your saved signature" draggable={false} />
          <button type="button" className="link" onClick={forget}>
            Forget it
          </button>
        </div>
      )}

      {mode === "draw" && (
        <div className="sig-pad" style={{ aspectRatio: `${PAD_UNITS.width} / ${PAD_UNITS.height}` }}>
          <canvas
            ref={canvas}
            className="sig-pad__canvas"
            aria-label="Signature pad"
            onPointerDown={onDown}
            onPointerMove={onMove}
            onPointerUp={onUp}
            onPointerCancel={onUp}
          />
          <span className="sig-pad__line" />
          {empty && <span className="sig-pad__hint">Sign here with the mouse, a pen or a finger</span>}
          {!empty && (
            <button type="button" className="link sig-pad__clear" onClick={clearPad}>
              Clear
            </button>
          )}
        </div>
      )}

      {mode === "type" && (
        <div className="sig-type">
          <input
            className="input"
            placeholder="Your name"
            aria-label="Your name"
            value={typed}
            onChange={(e) => setTyped(e.target.value)}
          />
          <div className="sig-type__choices">
            {SIGNATURE_FONTS.map((f) => (
              <button
                key={f}
                type="button"
                className={f === font ? "sig-choice sig-choice--on" : "sig-choice"}
                style={{ fontFamily: signatureFontFamily(f), color: ink }}
                aria-pressed={f === font}
                title={f}
                onClick={() => setFont(f)}
              >
                {name || "Your name"}
              </button>
            ))}
          </div>
        </div>
      )}
    </Dialog>
  );
}
