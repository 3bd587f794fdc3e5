// The scrolling column of the document's pages.
import type { ToolId } from "../lib/constants";
import type { DocSummary } from "../lib/records";
import { PageView, type PageCallbacks } from "../page/PageView";
import type { TextStyle } from "../lib/constants";
import type { EditState, NewTextState, PageHint, PlacingState } from "../page/types";
import type { DocumentViewApi } from "./useDocumentView";

export interface DocumentViewProps {
  doc: DocSummary;
  view: DocumentViewApi;
  tool: ToolId;
  busy: boolean;
  markColor: string;
  textStyle: TextStyle;
  editing: EditState | null;
  adding: NewTextState | null;
  placing: PlacingState | null;
  hint: PageHint | null;
  callbacks: PageCallbacks;
}

export function DocumentView(p: DocumentViewProps) {
  const { doc, view, editing, adding, placing, hint } = p;
  return (
    <div className="doc-scroll" ref={view.scrollEl} onScroll={view.onScroll} data-current-page={view.currentPage}>
      {doc.pages.map((page, index) => (
        <PageView
          key={index}
          doc={doc}
          index={index}
          page={page}
          width={page.width * view.ppp}
          tool={p.tool}
          busy={p.busy}
          markColor={p.markColor}
          editing={editing && editing.block.page === index ? editing : null}
          adding={adding && adding.page === index ? { ...adding, style: p.textStyle } : null}
          placing={placing && placing.page === index ? placing : null}
          hint={hint && hint.page === index ? hint : null}
          callbacks={p.callbacks}
        />
      ))}
    </div>
  );
}
