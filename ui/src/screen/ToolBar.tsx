// The tools bar of an open document: the pages panel switch, the tools, undo, zoom and saving.
import { TOOLS, type ToolId } from "../lib/constants";
import type { DocSummary } from "../lib/records";
import { Button, IconButton } from "../widgets/controls";
import { Icon } from "../widgets/Icon";

export interface ToolBarProps {
  doc: DocSummary;
  tool: ToolId;
  busy: boolean;
  pagesOn: boolean;
  zoom: number;
  onPages: () => void;
  onTool: (tool: ToolId) => void;
  onPicture: () => void;
  onSign: () => void;
  onUndo: () => void;
  onZoomOut: () => void;
  onZoomFit: () => void;
  onZoomIn: () => void;
  onSave: (asNew: boolean) => void;
}

export function ToolBar(p: ToolBarProps) {
  const { doc, tool, busy } = p;
  return (
    <nav className="toolbar" aria-label="Tools">
      <IconButton icon="pages" label="Pages" active={p.pagesOn} onClick={p.onPages} />
      <span className="toolbar__sep" />
      {TOOLS.map((t) => (
        <button
          key={t.id}
          type="button"
          className={t.id === tool ? "tool tool--on" : "tool"}
          title={`${t.label} (${t.key})`}
          aria-pressed={t.id === tool}
          onClick={() => p.onTool(t.id)}
        >
          <Icon name={t.icon} size={18} />
          <span className="tool__label">{t.label}</span>
        </button>
      ))}
      <button type="button" className="tool" title="Picture (I)" disabled={busy} onClick={p.onPicture}>
        <Icon name="image" size={18} />
        <span className="tool__label">Picture</span>
      </button>
      <button type="button" className="tool" title="Signature (S)" disabled={busy} onClick={p.onSign}>
        <Icon name="signature" size={18} />
        <span className="tool__label">Sign</span>
      </button>
      <span className="spacer" />
      <IconButton icon="undo" label="Undo" shortcut="Ctrl+Z" disabled={!doc.canUndo || busy} onClick={p.onUndo} />
      <div className="zoom">
        <IconButton icon="minus" label="Smaller" shortcut="Ctrl -" size={30} onClick={p.onZoomOut} />
        <button type="button" className="zoom__value" title="Fit the width (Ctrl 0)" onClick={p.onZoomFit}>
          {Math.round(p.zoom * 100)}%
        </button>
        <IconButton icon="plus" label="Larger" shortcut="Ctrl +" size={30} onClick={p.onZoomIn} />
      </div>
      <Button variant="ghost" disabled={busy} onClick={() => p.onSave(true)}>
        Save as…
      </Button>
      <Button variant="primary" icon="save" disabled={busy || !(doc.dirty || doc.fresh)} onClick={() => p.onSave(false)}>
        Save
      </Button>
    </nav>
  );
}
