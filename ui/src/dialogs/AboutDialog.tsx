import type { AppInfo } from "../lib/records";
import { openExternal } from "../lib/shell";
import { Button } from "../widgets/controls";
import { Dialog } from "../widgets/Dialog";
import { Logo } from "../widgets/Icon";

export const NOTICES_FILE = "NOTICES.txt";
/** The program's resources folder, beside its bin folder, where the installation puts the notices. */
export const NOTICES_FOLDER = "lib/folvane";

export interface AboutDialogProps {
  info: AppInfo;
  onClose: () => void;
}

/** The site address without its secure-web scheme. */
export function shownSite(site: string): string {
  return site.replace(/^https:\/\//i, "");
}

export function AboutDialog({ info, onClose }: AboutDialogProps) {
  // A link that cannot be opened shows nothing.
  const open = (url: string) => void openExternal(url).catch(() => {});
  return (
    <Dialog
      title="About"
      onClose={onClose}
      actions={
        <Button variant="primary" onClick={onClose} autoFocus>
          Close
        </Button>
      }
    >
      <div className="about">
        <Logo size={56} />
        <div>
          <p className="lead">
            {info.name} <span className="muted">{info.version}</span>
          </p>
          <p className="small">Edit the text of any PDF in its own font, on your own computer. Nothing is uploaded.</p>
          <p className="small">
            <button type="button" className="link" onClick={() => open(info.site)}>
              {shownSite(info.site)}
            </button>
            {" · "}
            <button type="button" className="link" onClick={() => open(`mailto:${info.supportEmail}`)}>
              {info.supportEmail}
            </button>
          </p>
          <p className="muted small">
            PDF engine: MuPDF, under the GNU AGPL 3.0 or later, copyright Artifex Software, Inc. Text recognition:
            Tesseract, under the Apache 2.0 licence. The full notices are in the program's {NOTICES_FOLDER} folder ({NOTICES_FILE}).
          </p>
        </div>
      </div>
    </Dialog>
  );
}
