// The tools and the floating editors over the pages: the edit box over a picked block, the new-text
// box, the placing frame for pictures and signatures, and the short hints on a page.
import { useEffect, useMemo, useRef, useState } from "react";
import { pdfAddMark, pdfAddPicture, pdfAddText, pdfPick, pdfReplace, previewPictureUrl } from "../lib/api";
import { askPicture } from "../lib/shell";
import { baselineOffset, TOOLS, type ToolId, type ToolOptions } from "../lib/constants";
import type { Mark } from "../lib/records";
import { KEYS, loadOptions, saveStored } from "../lib/storage";
import type { PageCallbacks } from "../page/PageView";
import { sampleBackground } from "../page/sampleBackground";
import { pictureWidth, placingRect } from "../page/placing";
import { replacementLines } from "../page/geometry";
import type { Anchor, EditState, NewTextState, PageHint, PlacingState } from "../page/types";
import type { SignatureImage } from "../dialogs/signature";
import { markColorFor } from "./logic";
import type { DocumentViewApi } from "./useDocumentView";
import type { OpenDocumentApi } from "./useOpenDocument";
import type { ToastsApi } from "./useToasts";

export interface EditorsApi {
  tool: ToolId;
  chooseTool: (id: ToolId) => void;
  /** Back to the edit tool with nothing open, as a newly shown document starts. */
  resetTool: () => void;
  options: ToolOptions;
  setOptions: (options: ToolOptions) => void;
  markColor: string;
  toolHint: string;
  editing: EditState | null;
  adding: NewTextState | null;
  placing: PlacingState | null;
  hint: PageHint | null;
  hasUnfinishedWork: boolean;
  /** The same, as of the latest redraw, for handlers that run after an await. */
  unfinishedNow: () => boolean;
  clearFloating: () => void;
  placePicture: (given?: string) => Promise<void>;
  placeSignature: (image: SignatureImage) => void;
  /** Stable callbacks for the page views; they call the latest handlers. */
  pageCallbacks: PageCallbacks;
}

interface EditorsNeeds {
  open: OpenDocumentApi;
  view: DocumentViewApi;
  toasts: Pick<ToastsApi, "showError">;
}

function releasePlacing(p: PlacingState | null) {
  if (p && p.src.startsWith("blob:")) URL.revokeObjectURL(p.src);
}

export function useEditors({ open, view, toasts }: EditorsNeeds): EditorsApi {
  const { docRef, busyRef, runEdit } = open;
  const { showError } = toasts;
  const [tool, setTool] = useState<ToolId>("edit");
  const [options, setOptions] = useState<ToolOptions>(loadOptions);
  const [editing, setEditing] = useState<EditState | null>(null);
  const [adding, setAdding] = useState<NewTextState | null>(null);
  const [placing, setPlacing] = useState<PlacingState | null>(null);
  const [hint, setHint] = useState<PageHint | null>(null);
  const pickSeq = useRef(0);

  const hasUnfinishedWork =
    (editing !== null && editing.text !== editing.block.lines.map((l) => l.text).join("\n")) ||
    (adding !== null && adding.text.trim() !== "") ||
    placing !== null;

  // Everything the long-lived handlers need, refreshed on every redraw.
  const S = useRef({ tool, options, editing, adding, placing, ppp: view.ppp, hasUnfinishedWork });
  S.current = { tool, options, editing, adding, placing, ppp: view.ppp, hasUnfinishedWork };

  useEffect(() => saveStored(KEYS.options, options), [options]);

  const clearFloating = () => {
    setEditing(null);
    setAdding(null);
    setPlacing((p) => {
      releasePlacing(p);
      return null;
    });
    setHint(null);
  };

  const chooseTool = (id: ToolId) => {
    clearFloating();
    setTool(id);
  };

  // ---- placing pictures and signatures: a frame over the page in view, then pdf_add_picture ----
  const startPlacing = (item: Omit<PlacingState, "page" | "rect">, wanted: number) => {
    const d = docRef.current;
    if (!d || d.pages.length === 0) return;
    const index = Math.min(view.currentPageRef.current, d.pages.length - 1);
    const info = d.pages[index];
    const rect = placingRect(info, item.aspect, wanted, view.visiblePageCentre(index));
    clearFloating();
    setPlacing({ ...item, page: index, rect });
  };

  const placePicture = async (given?: string) => {
    if (!docRef.current) return;
    let path: string | null | undefined = given;
    try {
      if (!path) path = await askPicture();
      if (!path) return;
      const src = await previewPictureUrl(path);
      let img: HTMLImageElement;
      try {
        img = new Image();
        img.src = src;
        await img.decode();
      } catch (error) {
        URL.revokeObjectURL(src);
        throw error instanceof Error && error.message ? error : new Error("The picture could not be shown.");
      }
      const d = docRef.current;
      if (!d) {
        URL.revokeObjectURL(src);
        return;
      }
      const aspect = img.naturalWidth / Math.max(1, img.naturalHeight);
      const pageWidth = d.pages[Math.min(view.currentPageRef.current, d.pages.length - 1)]?.width;
      startPlacing({ src, source: { path }, aspect, what: "picture" }, pictureWidth(img.naturalWidth, pageWidth));
    } catch (error) {
      showError(error);
    }
  };

  const placeSignature = (image: SignatureImage) => {
    startPlacing({ src: image.png, source: { png: image.png }, aspect: image.aspect, what: "signature" }, 170);
  };

  const commitPlacing = () => {
    const d = docRef.current;
    const p = S.current.placing;
    if (!d || !p || busyRef.current) return;
    void runEdit(
      () => pdfAddPicture(d.id, p.page, p.rect, p.source),
      () =>
        setPlacing((cur) => {
          if (cur && cur.src === p.src) {
            releasePlacing(cur);
            return null;
          }
          return cur;
        }),
    );
  };

  // ---- picking, marks and editors ----
  const requestPick = (page: number, area: Parameters<typeof pdfPick>[2], anchor: Anchor) => {
    const d = docRef.current;
    if (!d) return;
    setHint(null);
    const seq = ++pickSeq.current;
    const version = d.pages[page]?.version;
    // A reply counts only when it is the latest pick, on the same document and page version.
    const current = () => {
      const now = docRef.current;
      return seq === pickSeq.current && now?.id === d.id && now.pages[page]?.version === version;
    };
    const slow = window.setTimeout(() => {
      if (current()) setHint({ page, x: anchor.x, y: anchor.y, text: "Reading the text…" });
    }, 300);
    pdfPick(d.id, page, area).then(
      (result) => {
        window.clearTimeout(slow);
        if (!current()) return;
        const block = result?.block;
        if (!block) {
          setHint({ page, x: anchor.x, y: anchor.y, text: result?.why ?? "There is no text there." });
          return;
        }
        setHint(null);
        const info = docRef.current!.pages[page];
        setEditing({
          block,
          text: block.lines.map((l) => l.text).join("\n"),
          align: block.align,
          background: block.drawn ? block.drawn.paper : sampleBackground(view.imgEls.current.get(page), info, block),
          fromPage: false,
        });
      },
      (error) => {
        window.clearTimeout(slow);
        if (!current()) return;
        setHint(null);
        showError(error);
      },
    );
  };

  const sendMark = (page: number, rect: Parameters<typeof pdfAddMark>[2]) => {
    const d = docRef.current;
    if (!d || busyRef.current) return;
    const o = S.current.options;
    const t = S.current.tool;
    const mark: Mark =
      t === "highlight"
        ? { kind: "highlight", color: o.highlight }
        : t === "whiteout"
          ? { kind: "cover", color: o.whiteout }
          : { kind: "outline", color: o.box.color, width: o.box.width };
    void runEdit(() => pdfAddMark(d.id, page, rect, mark));
  };

  const commitReplace = () => {
    const d = docRef.current;
    const e = S.current.editing;
    if (!d || !e || busyRef.current) return;
    const lines = replacementLines(e.text);
    if (lines.join("\n") === e.block.lines.map((l) => l.text).join("\n")) {
      setEditing(null);
      return;
    }
    const block = e.block.drawn ? { ...e.block, drawn: { ...e.block.drawn, fromPage: e.fromPage } } : e.block;
    void runEdit(
      () => pdfReplace(d.id, block, lines, e.align),
      () => setEditing((cur) => (cur && cur.block === e.block ? null : cur)),
    );
  };

  const commitNewText = () => {
    const d = docRef.current;
    const a = S.current.adding;
    if (!d || !a || busyRef.current) return;
    if (a.text.trim() === "") {
      setAdding(null);
      return;
    }
    const style = S.current.options.text;
    const s = S.current.ppp;
    const y = a.top - baselineOffset(style, style.size * s) / s;
    const same = (cur: NewTextState | null) => cur !== null && cur.page === a.page && cur.x === a.x && cur.top === a.top;
    void runEdit(
      () =>
        pdfAddText(d.id, a.page, {
          x: a.x,
          y,
          text: a.text.replace(/\r/g, ""),
          size: style.size,
          color: style.color,
          family: style.family,
          bold: style.bold,
          italic: style.italic,
        }),
      () => setAdding((cur) => (same(cur) ? null : cur)),
    );
  };

  const startNewText = (page: number, x: number, y: number) => {
    if (!docRef.current) return;
    setEditing(null);
    // Text typed into an open box is committed rather than dropped.
    const open = S.current.adding;
    if (open && open.text.trim() !== "" && !busyRef.current) commitNewText();
    setAdding({ page, x, top: y, text: "", style: S.current.options.text });
  };

  // ---- page callbacks: stable, they call the latest handlers ----
  const pageAct = useRef<PageCallbacks | null>(null);
  pageAct.current = {
    onPick: requestPick,
    onMark: (page, rect) => sendMark(page, rect),
    onAddAt: startNewText,
    onHint: (page, x, y, text) => setHint({ page, x, y, text }),
    onHintDone: () => setHint(null),
    onImage: (page, el) => {
      if (el) view.imgEls.current.set(page, el);
      else view.imgEls.current.delete(page);
    },
    pageRef: (page, el) => {
      if (el) view.pageEls.current.set(page, el);
      else view.pageEls.current.delete(page);
    },
    onEdit: (change) => setEditing((cur) => (cur ? { ...cur, ...change } : cur)),
    onEditCancel: () => setEditing(null),
    onReplace: commitReplace,
    onAdding: (change) => setAdding((cur) => (cur ? { ...cur, ...change } : cur)),
    onAddCommit: commitNewText,
    onAddCancel: () => setAdding(null),
    onPlacing: (rect) => setPlacing((cur) => (cur ? { ...cur, rect } : cur)),
    onPlaceCommit: commitPlacing,
    onPlaceCancel: () =>
      setPlacing((p) => {
        releasePlacing(p);
        return null;
      }),
  };
  const pageCallbacks = useMemo<PageCallbacks>(() => {
    const call =
      <K extends keyof PageCallbacks>(key: K) =>
      (...args: Parameters<PageCallbacks[K]>) =>
        (pageAct.current![key] as (...a: Parameters<PageCallbacks[K]>) => void)(...args);
    return {
      onPick: call("onPick"),
      onMark: call("onMark"),
      onAddAt: call("onAddAt"),
      onHint: call("onHint"),
      onHintDone: call("onHintDone"),
      onImage: call("onImage"),
      pageRef: call("pageRef"),
      onEdit: call("onEdit"),
      onEditCancel: call("onEditCancel"),
      onReplace: call("onReplace"),
      onAdding: call("onAdding"),
      onAddCommit: call("onAddCommit"),
      onAddCancel: call("onAddCancel"),
      onPlacing: call("onPlacing"),
      onPlaceCommit: call("onPlaceCommit"),
      onPlaceCancel: call("onPlaceCancel"),
    };
  }, []);

  return {
    tool,
    chooseTool,
    resetTool: () => setTool("edit"),
    options,
    setOptions,
    markColor: markColorFor(tool, options),
    toolHint: placing
      ? "Drag the picture where it goes, then Place it (Enter)."
      : TOOLS.find((t) => t.id === tool)!.hint,
    editing,
    adding,
    placing,
    hint,
    hasUnfinishedWork,
    unfinishedNow: () => S.current.hasUnfinishedWork,
    clearFloating,
    placePicture,
    placeSignature,
    pageCallbacks,
  };
}
