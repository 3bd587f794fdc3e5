// The application screen: the start page, or an open document with its bars, pages panel and view.
// Each concern lives in its own hook; this file wires them together and lays them out.
import { useEffect, useMemo, useRef, useState } from "react";
import { StartPage } from "../start/StartPage";
import { PagesPanel } from "../pages/PagesPanel";
import { setWindowTitle } from "../lib/shell";
import type { PageTool } from "../lib/records";
import { Toasts } from "../widgets/Toasts";
import { ScreenDialog, type DialogRequest } from "./dialogs";
import { DocumentView } from "./DocumentView";
import { useWindowKeys } from "./keys";
import { routeDrop, windowTitle, zoomIn, zoomOut } from "./logic";
import { mainMenuItems } from "./menu";
import { OptionsBar } from "./OptionsBar";
import { ToolBar } from "./ToolBar";
import { TopBar } from "./TopBar";
import { useDocumentActions } from "./useDocumentActions";
import { useDocumentView } from "./useDocumentView";
import { useEditors } from "./useEditors";
import { useOpenDocument } from "./useOpenDocument";
import { useStartUp } from "./useStartUp";
import { useToasts } from "./useToasts";

export type { DialogRequest } from "./dialogs";

export default function App() {
  const toasts = useToasts();
  const { pushToast, showError } = toasts;
  const [dialog, setDialog] = useState<DialogRequest | null>(null);
  const dialogRef = useRef(dialog);
  dialogRef.current = dialog;
  const open = useOpenDocument(toasts);
  const { doc, busy } = open;
  const view = useDocumentView(doc);
  const editors = useEditors({ open, view, toasts });
  const actions = useDocumentActions({ open, view, editors, toasts, setDialog });
  const { clearFloating } = editors;

  const openSignature = () => setDialog({ kind: "signature" });

  const startUp = useStartUp(
    {
      requestOpen: actions.requestOpen,
      routeDropped: (paths) => {
        const action = routeDrop(paths, open.docRef.current !== null);
        if (action.kind === "open") actions.requestOpen(action.path);
        else if (action.kind === "place") void editors.placePicture(action.path);
        else if (action.kind === "make") actions.makePdfFromPictures(action.paths);
        else pushToast("Drop a PDF, or pictures.", "error");
      },
      closeGuard: () => {
        if (!open.docRef.current?.dirty) return Promise.resolve(true);
        return new Promise<boolean>((resolve) =>
          setDialog({ kind: "leave", go: () => resolve(true), stay: () => resolve(false) }),
        );
      },
    },
    pushToast,
    showError,
  );

  useWindowKeys({
    hasDoc: () => open.docRef.current !== null,
    dialogOpen: () => dialogRef.current !== null,
    chooseTool: editors.chooseTool,
    open: actions.chooseAndOpen,
    save: (asNew) => void actions.saveDocument(asNew),
    undo: actions.undoLast,
    zoomIn: () => view.setZoom(zoomIn),
    zoomOut: () => view.setZoom(zoomOut),
    zoomFit: () => view.setZoom(1),
    escape: clearFloating,
    picture: () => void editors.placePicture(),
    sign: openSignature,
  });

  useEffect(() => {
    setWindowTitle(windowTitle(doc)).catch(() => {});
  }, [doc]);

  // The pages panel's callbacks, stable so thumbnails redraw only when their own inputs change.
  const panelRef = useRef({ goToPage: view.goToPage, runPageTool: actions.runPageTool, insertPdfPages: actions.insertPdfPages });
  panelRef.current = { goToPage: view.goToPage, runPageTool: actions.runPageTool, insertPdfPages: actions.insertPdfPages };
  const panelAct = useMemo(
    () => ({
      onGo: (index: number) => panelRef.current.goToPage(index),
      onTool: (tool: PageTool) => panelRef.current.runPageTool(tool),
      onInsertPdf: (at: number) => void panelRef.current.insertPdfPages(at),
    }),
    [],
  );

  const menuItems = mainMenuItems({
    hasDoc: doc !== null,
    info: startUp.info,
    chooseAndOpen: actions.chooseAndOpen,
    choosePictures: actions.choosePictures,
    saveAs: () => void actions.saveDocument(true),
    saveText: () => void actions.saveText(),
    exportPictures: () => setDialog({ kind: "export" }),
    closeDocument: actions.closeDocument,
    checkUpdates: startUp.checkUpdatesNow,
    about: () => setDialog({ kind: "about" }),
    showError,
  });

  return (
    <div className="app">
      <TopBar
        doc={doc}
        info={startUp.info}
        update={startUp.update}
        menuItems={menuItems}
        onDismissUpdate={startUp.dismissUpdate}
        onClose={actions.closeDocument}
        showError={showError}
      />

      {doc && (
        <ToolBar
          doc={doc}
          tool={editors.tool}
          busy={busy}
          pagesOn={view.pagesOn}
          zoom={view.zoom}
          onPages={view.togglePages}
          onTool={editors.chooseTool}
          onPicture={() => void editors.placePicture()}
          onSign={openSignature}
          onUndo={actions.undoLast}
          onZoomOut={() => view.setZoom(zoomOut)}
          onZoomFit={() => view.setZoom(1)}
          onZoomIn={() => view.setZoom(zoomIn)}
          onSave={(asNew) => void actions.saveDocument(asNew)}
        />
      )}

      {doc && (
        <OptionsBar
          tool={editors.tool}
          options={editors.options}
          fonts={startUp.fonts}
          hint={editors.toolHint}
          onChange={editors.setOptions}
        />
      )}

      <main className="main">
        {doc ? (
          <>
            {view.pagesOn && (
              <PagesPanel
                doc={doc}
                current={view.currentPage}
                busy={busy}
                onGo={panelAct.onGo}
                onTool={panelAct.onTool}
                onInsertPdf={panelAct.onInsertPdf}
              />
            )}
            <DocumentView
              doc={doc}
              view={view}
              tool={editors.tool}
              busy={busy}
              markColor={editors.markColor}
              textStyle={editors.options.text}
              editing={editors.editing}
              adding={editors.adding}
              placing={editors.placing}
              hint={editors.hint}
              callbacks={editors.pageCallbacks}
            />
            {startUp.dragHover && <div className="drop-veil">Drop a PDF to open it, or a picture to place it</div>}
          </>
        ) : (
          <StartPage
            hover={startUp.dragHover}
            opening={actions.opening}
            recent={actions.recent}
            onChoose={actions.chooseAndOpen}
            onOpen={actions.requestOpen}
            onForget={actions.forgetRecentPath}
            onPictures={actions.choosePictures}
          />
        )}
      </main>

      <Toasts toasts={toasts.toasts} onDone={toasts.dropToast} />
      <ScreenDialog
        dialog={dialog}
        doc={doc}
        info={startUp.info}
        setDialog={setDialog}
        clearFloating={clearFloating}
        onSignature={editors.placeSignature}
        onExport={(format, dpi) => void actions.savePictures(format, dpi)}
      />
    </div>
  );
}
