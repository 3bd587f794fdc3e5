// The scrolling column of the document's pages. Only the pages around the visible band are laid out,
// each at the place the page sizes give it, and any page holding a floating editor stays.
import type { TextStyle, ToolId } from "../lib/constants";
import type { DocSummary } from "../lib/records";
import { PageView, type PageCallbacks } from "../page/PageView";
import type { EditState, NewTextState, PageHint, PlacingState } from "../page/types";
import type { DocumentViewApi } from "./useDocumentView";
import { widen } from "../lib/stack";
import { pageLeft } from "./viewLayout";

/**
 * Pages laid out beyond the keep-zone on either side. Far from the view they only wait for their
 * picture; they are there so that a quick scroll finds pages, not bare canvas.
 */
export const PAGE_OVERSCAN = 3;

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

/** The pages to lay out: those around the band, then those that hold an editor, in page order. */
export function pagesToLayOut(range: [number, number] | null, kept: (number | undefined)[], count: number): number[] {
  const shown = new Set<number>();
  if (count === 0) return [];
  // Before the first band is read, the first page stands in for it.
  const [first, last] = widen(range ?? [0, 0], PAGE_OVERSCAN, count);
  for (let i = first; i <= last; i++) shown.add(i);
  for (const k of kept) if (k !== undefined && k >= 0 && k < count) shown.add(k);
  return [...shown].sort((a, b) => a - b);
}

export function DocumentView(p: DocumentViewProps) {
  const { doc, view, editing, adding, placing, hint } = p;
  const { layout } = view;
  const indices = pagesToLayOut(view.range, [editing?.block.page, adding?.page, placing?.page], doc.pages.length);
  return (
    <div className="doc-scroll" ref={view.scrollEl} onScroll={view.onScroll} data-current-page={view.currentPage}>
      <div className="doc-pages" style={{ width: layout.width, height: layout.stack.total }}>
        {indices.map((index) => (
          <div
            key={index}
            className="page-slot"
            style={{ top: layout.stack.tops[index], left: pageLeft(layout, index) }}
          >
            <PageView
              doc={doc}
              index={index}
              page={doc.pages[index]}
              width={layout.widths[index]}
              tool={p.tool}
              busy={p.busy}
              markColor={p.markColor}
              editing={editing && editing.block.page === index ? editing : null}
              adding={adding && adding.page === index ? { ...adding, style: p.textStyle } : null}
              placing={placing && placing.page === index ? placing : null}
              hint={hint && hint.page === index ? hint : null}
              callbacks={p.callbacks}
            />
          </div>
        ))}
      </div>
    </div>
  );
}
