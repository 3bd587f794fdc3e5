// One page object: a painted path, a text-showing operator, an image, a shading or a form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/page_state.hpp"

namespace folvane_pdf::model {

// One element of a TJ array (or the single string of Tj): a string of codes or a kerning number.
struct TextItem {
  std::string bytes;
  float adjust = 0.0f;
  bool is_number = false;
  bool is_integer = false;
};

// A positioning operator as written before a text-showing operator in the same BT.
struct PositionOp {
  enum Kind { Td, TD, Tm, Tstar, TL } kind;
  float v[6];
};

// One shown glyph: its code in the font's encoding and where it came from.
struct Glyph {
  uint32_t code = 0;
  uint8_t length = 1;  // bytes of the code
  int cid = 0;
  int item = 0;        // index into TextShow::items
};

struct TextShow {
  bool array = false;  // TJ rather than Tj
  std::vector<TextItem> items;
  std::vector<PositionOp> position_ops;  // relative operators since the previous show in the BT
  fz_matrix tm_before = fz_identity;     // text matrix at the first glyph, as MuPDF derives it
  fz_matrix tlm_before = fz_identity;
  fz_matrix tm_after = fz_identity;      // text matrix after the last glyph
  std::vector<Glyph> glyphs;
  int bt_id = -1;  // the BT .. ET it was shown in
  // The text clip this show adds its glyphs to (render modes 4-7), set when the clip is made.
  // Weak: the clip holds its shows, and only the objects drawn after it hold the clip, so a clip
  // that ends the page is gone once the parser is.
  mutable std::weak_ptr<const ChainNode> clip_node;
  // The decoded text (object_text), filled on first use. A show is never changed in place: a
  // changed text is a new show, so this cannot go stale.
  mutable bool text_decoded = false;
  mutable std::u16string decoded;
};

struct FontCodes;

struct PageObject {
  int type = 0;  // FPDF_PAGEOBJ_*
  AbsoluteStateRef state;
  ChainRef chain;
  MarkRef marks;
  fz_matrix transform = fz_identity;  // applied in page space after the chain's CTM
  bool changed = false;               // differs from what the content stream says

  // Own transparency and blending (set through the API), written as an ExtGState of its own.
  bool has_own_gs = false;
  float own_fill_alpha = 1.0f;
  float own_stroke_alpha = 1.0f;
  std::string own_blend;

  // Path
  std::vector<PathOp> path;
  int fill_mode = 0;  // 0 none, 1 even-odd, 2 non-zero winding
  bool stroke = false;
  bool close_before_paint = false;  // s, b, b*

  // Text
  std::shared_ptr<const TextShow> text;
  // The codes its font writes characters with, read when its text is first set.
  std::shared_ptr<const FontCodes> font_codes;

  // Image, form and shading: the resource name the operator uses.
  std::string resource_name;
  std::shared_ptr<fz_image> inline_image;  // BI .. EI
  std::string inline_colorspace;           // its /CS name when it is a resource name
  std::shared_ptr<pdf_obj> new_xobject;    // an image made through the API, named on writing

  // Where the object belongs: the page model holding it, or none while the caller owns it.
  const void* owner = nullptr;
  // The document an image made through the API belongs to.
  pdf_document* document = nullptr;

  // The chain with the object's own ExtGState and transform, made when first asked for.
  mutable ChainRef own_chain;
  mutable bool own_chain_valid = false;

  ChainRef effective_chain() const;
  fz_matrix ctm() const;  // the full matrix from object space to page space
  void invalidate_own_chain() { own_chain_valid = false; own_chain.reset(); }
  AbsoluteState& writable_state();  // copies the shared state before a change
};

}  // namespace folvane_pdf::model
