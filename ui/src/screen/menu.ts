// The items of the main menu.
import { joinPath } from "../lib/paths";
import type { AppInfo } from "../lib/records";
import { openExternal, openFolder } from "../lib/shell";
import type { MenuItem } from "../widgets/Menu";

export interface MenuActions {
  hasDoc: boolean;
  info: AppInfo | null;
  chooseAndOpen: () => void;
  choosePictures: () => void;
  saveAs: () => void;
  saveText: () => void;
  exportPictures: () => void;
  closeDocument: () => void;
  checkUpdates: () => void;
  about: () => void;
  showError: (error: unknown) => void;
}

export function mainMenuItems(a: MenuActions): MenuItem[] {
  const { info } = a;
  return [
    { label: "Open a PDF…", icon: "open", shortcut: "Ctrl+O", onClick: a.chooseAndOpen },
    { label: "Make a PDF from pictures…", icon: "image", onClick: a.choosePictures },
    { separator: true },
    { label: "Save as…", icon: "save", shortcut: "Ctrl+Shift+S", disabled: !a.hasDoc, onClick: a.saveAs },
    { label: "Save the text (.txt)…", icon: "export", disabled: !a.hasDoc, onClick: a.saveText },
    { label: "Save pages as pictures…", icon: "image", disabled: !a.hasDoc, onClick: a.exportPictures },
    { label: "Close the PDF", icon: "close", disabled: !a.hasDoc, onClick: a.closeDocument },
    { separator: true },
    { label: "Check for updates", icon: "refresh", onClick: a.checkUpdates },
    {
      label: "Contact support",
      icon: "mail",
      onClick: () => {
        if (!info) return;
        const subject = encodeURIComponent(`Folvane ${info.version}`);
        openExternal(`mailto:${info.supportEmail}?subject=${subject}`).catch(a.showError);
      },
    },
    {
      label: "Open the log folder",
      icon: "folder",
      onClick: () => {
        if (info) openFolder(joinPath(info.dataDir, "logs")).catch(a.showError);
      },
    },
    { label: "About", icon: "info", onClick: () => info && a.about() },
  ];
}
