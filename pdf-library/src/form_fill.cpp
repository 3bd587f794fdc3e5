// The form environment: which documents have forms, and drawing their fields.
#include "form_handle.hpp"
#include "guarded_call.hpp"
#include "page_render.hpp"

using namespace folvane_pdf;

extern "C" {

// Ties a new environment to the document in both directions, so drawing can check the link from
// either side; the caller owns the handle until FPDFDOC_ExitFormFillEnvironment deletes it.
FPDF_FORMHANDLE FPDFDOC_InitFormFillEnvironment(FPDF_DOCUMENT document, FPDF_FORMFILLINFO* form_info) {
  return api_call<FPDF_FORMHANDLE>(nullptr, [&]() -> FPDF_FORMHANDLE {
    DocumentHandle* doc = from_handle(document);
    if (doc == nullptr || form_info == nullptr) return nullptr;
    // The older handle is only detached, not freed: it still has to be exited, and drawing with it
    // does nothing.
    if (doc->form != nullptr) doc->form->document = nullptr;  // the newest environment draws
    auto* form = new FormHandle;
    form->document = doc;
    doc->form = form;
    return to_handle(form);
  });
}

void FPDFDOC_ExitFormFillEnvironment(FPDF_FORMHANDLE form_handle) {
  FormHandle* form = from_handle(form_handle);
  if (form == nullptr) return;
  // After a second environment B replaced A, exiting A must leave the document's link to B alone.
  if (form->document != nullptr && form->document->form == form) form->document->form = nullptr;
  delete form;
}

int FPDF_GetFormType(FPDF_DOCUMENT document) {
  DocumentHandle* doc = from_handle(document);
  if (doc == nullptr) return FORMTYPE_NONE;
  fz_context* ctx = doc->ctx;
  // Stays the answer when MuPDF throws in the body below or the catalogue has no AcroForm
  // dictionary.
  int type = FORMTYPE_NONE;
  guarded_call(ctx, [&]() noexcept {
    pdf_obj* acroform = pdf_dict_getp(ctx, pdf_trailer(ctx, doc->doc), "Root/AcroForm");
    if (!pdf_is_dict(ctx, acroform)) return;
    pdf_obj* xfa = pdf_dict_get(ctx, acroform, PDF_NAME(XFA));
    if (xfa == nullptr) {
      type = FORMTYPE_ACRO_FORM;
      return;
    }
    // XFA alone means foreground; only a true NeedsRendering in the catalogue makes it full, and a
    // missing one reads as false.
    pdf_obj* needs = pdf_dict_getp(ctx, pdf_trailer(ctx, doc->doc), "Root/NeedsRendering");
    type = pdf_to_bool(ctx, needs) ? FORMTYPE_XFA_FULL : FORMTYPE_XFA_FOREGROUND;
  });
  return type;
}

void FPDF_FFLDraw(FPDF_FORMHANDLE form_handle, FPDF_BITMAP bitmap, FPDF_PAGE page, int start_x,
                  int start_y, int size_x, int size_y, int rotate, int flags) {
  FormHandle* form = from_handle(form_handle);
  if (form == nullptr || bitmap == nullptr || page == nullptr) return;
  PageHandle* page_handle = from_handle(page);
  // Fields are drawn by this call only while this environment is the document's.
  if (form->document == nullptr || page_handle->document != form->document) return;
  // Draws just the form field layer, over whatever the bitmap already holds.
  api_call_void([&] {
    render_into_bitmap(*from_handle(bitmap), *page_handle, start_x, start_y, size_x, size_y,
                       rotate, flags, RenderLayer::kFormFields, form);
  });
}

void FPDF_SetFormFieldHighlightColor(FPDF_FORMHANDLE form_handle, int field_type, unsigned long color) {
  FormHandle* form = from_handle(form_handle);
  if (form == nullptr) return;
  form->highlight_set = true;
  // Keeps the low 24 bits, so 0xFF3366CC is stored as 0x3366CC; opacity comes from
  // highlight_alpha.
  form->highlight_color = color & 0xffffff;
}

void FPDF_SetFormFieldHighlightAlpha(FPDF_FORMHANDLE form_handle, unsigned char alpha) {
  FormHandle* form = from_handle(form_handle);
  // Does not switch the highlight on: highlight_set changes only with the colour.
  if (form != nullptr) form->highlight_alpha = alpha;
}

}
