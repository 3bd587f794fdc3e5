// The bar along the top: the document's name and state, the update notice, close and the menu.
import { useState } from "react";
import type { AppInfo, DocSummary, UpdateInfo } from "../lib/records";
import { openExternal } from "../lib/shell";
import { IconButton } from "../widgets/controls";
import { Icon, Logo } from "../widgets/Icon";
import { Menu, type MenuItem } from "../widgets/Menu";
import { metaLine } from "./logic";

export interface TopBarProps {
  doc: DocSummary | null;
  info: AppInfo | null;
  update: UpdateInfo | null;
  menuItems: MenuItem[];
  onDismissUpdate: () => void;
  onClose: () => void;
  showError: (error: unknown) => void;
}

export function TopBar({ doc, info, update, menuItems, onDismissUpdate, onClose, showError }: TopBarProps) {
  const [menuOpen, setMenuOpen] = useState(false);
  return (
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
          <button type="button" className="update__x" aria-label="Later" title="Later" onClick={onDismissUpdate}>
            <Icon name="close" size={13} />
          </button>
        </div>
      )}
      {doc && <IconButton icon="close" label="Close the PDF" onClick={onClose} />}
      <div className="menu-anchor">
        <IconButton icon="menu" label="Menu" active={menuOpen} onClick={() => setMenuOpen((o) => !o)} />
        {menuOpen && <Menu items={menuItems} onClose={() => setMenuOpen(false)} />}
      </div>
    </header>
  );
}
