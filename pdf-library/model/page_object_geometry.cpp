/*
 * Measures page objects and resolves their paint: box quads, glyph positions and text matrices
 * from geometry, RGB triples and alpha from graphics state. Text measuring rests on one pen walk
 * over a show's items and glyphs, which yields positions in text space; these then go through the
 * show's text matrix and the object's CTM to reach the page. Paths, images and forms are boxed in
 * their own space first and transformed as quads, so a rotated object keeps a tight, rotated
 * outline. Forms, shadings and named colour spaces are looked up in the page's resources by name.
 */
#include "model/page_object_geometry.hpp"

#include <algorithm>
#include <cmath>

#include "pdfium_interface.h"

namespace folvane_pdf::model {
namespace {

// The caller owns the returned path and must drop it. Operands stay in the object's own space; no
// matrix is applied here.
fz_path* build_path(fz_context* ctx, const std::vector<PathOp>& ops) {
  fz_path* path = fz_new_path(ctx);
  for (const PathOp& p : ops) {
    switch (p.op) {
      case 'm': fz_moveto(ctx, path, p.v[0], p.v[1]); break;
      case 'l': fz_lineto(ctx, path, p.v[0], p.v[1]); break;
      case 'c': fz_curveto(ctx, path, p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], p.v[5]); break;
      case 'v': fz_curvetov(ctx, path, p.v[0], p.v[1], p.v[2], p.v[3]); break;
      case 'y': fz_curvetoy(ctx, path, p.v[0], p.v[1], p.v[2], p.v[3]); break;
      case 'h': fz_closepath(ctx, path); break;
      // The operands are x, y, width and height, while fz_rectto takes two corners: 10 20 30 5
      // becomes (10, 20) to (40, 25).
      case 'r': fz_rectto(ctx, path, p.v[0], p.v[1], p.v[0] + p.v[2], p.v[1] + p.v[3]); break;
    }
  }
  return path;
}

// Transforming the corners rather than a rectangle keeps rotation and skew, which an axis-aligned
// result would lose.
fz_quad quad_of(fz_rect r, fz_matrix m) { return fz_transform_quad(fz_quad_from_rect(r), m); }

// Text-space offset of the first glyph: the TJ adjustments standing before it.
float leading_adjustment(const TextShow& show, const TextState& text) {
  float offset = 0;
  for (const TextItem& entry : show.items) {
    if (!entry.is_number) break;
    // Adjustments are thousandths of the font size and are subtracted, so -250 at size 12 moves
    // the pen forward by 3. Horizontal scaling is left to the caller, because vertical text uses
    // the sum unscaled.
    offset += -entry.adjust * text.size * 0.001f;
  }
  return offset;
}

// Walks the glyphs of a horizontal show along the baseline, calling visit(index, cid, x, width)
// for each glyph the font has, with x its origin in text space (horizontal scaling applied).
template <class Visit>
void walk_glyphs(fz_context* ctx, const PageObject& object, Visit&& visit) {
  // Text, state and font must all be set; callers check this before walking.
  const TextShow& show = *object.text;
  const TextState& text = object.state->text;
  pdf_font_desc* font = text.font.get();
  const float scale = text.scale / 100;
  float x = 0;
  // This index runs on across items instead of restarting, so the glyphs must be stored in the
  // order of the items they belong to.
  size_t glyph = 0;
  for (size_t item = 0; item < show.items.size(); ++item) {
    const TextItem& entry = show.items[item];
    if (entry.is_number) {
      x += -entry.adjust * text.size * 0.001f * scale;
      continue;
    }
    for (; glyph < show.glyphs.size() && show.glyphs[glyph].item == static_cast<int>(item); ++glyph) {
      const Glyph& g = show.glyphs[glyph];
      // A glyph without a cid is not visited and adds neither width nor character spacing, but the
      // word-space test below still applies to it.
      if (g.cid >= 0) {
        const float w0 = pdf_lookup_hmtx(ctx, font, g.cid).w * 0.001f;
        visit(glyph, g.cid, x, w0 * text.size * scale);
        // Character spacing moves the pen but is not part of the width passed to visit. With a
        // 600-unit glyph at size 10, scale 50 and spacing 1, the width is 3 and the pen moves 3.5.
        x += (w0 * text.size + text.char_space) * scale;
      }
      // PDF applies word spacing to the single-byte code 32 only; a longer code with the same
      // value gets none.
      if (g.code == 32 && g.length == 1) x += text.word_space * scale;
    }
  }
}

// Vertical text: the advance column, half an em either side (exact glyph boxes are not read).
bool vertical_text_rect(fz_context* ctx, const PageObject& object, fz_rect* rect) {
  const TextShow& show = *object.text;
  const TextState& text = object.state->text;
  pdf_font_desc* font = text.font.get();
  float y = 0;
  float y_min = INFINITY, y_max = -INFINITY;
  size_t glyph = 0;
  for (size_t item = 0; item < show.items.size(); ++item) {
    const TextItem& entry = show.items[item];
    if (entry.is_number) {
      y += -entry.adjust * text.size * 0.001f;
      continue;
    }
    for (; glyph < show.glyphs.size() && show.glyphs[glyph].item == static_cast<int>(item); ++glyph) {
      const Glyph& g = show.glyphs[glyph];
      if (g.cid >= 0) {
        float w1 = pdf_lookup_vmtx(ctx, font, g.cid).w * 0.001f;
        // Both ends of the advance are taken because vertical advances normally run downwards:
        // -1000 units at size 12 from y 0 covers -12 to 0.
        y_min = std::min({y_min, y, y + w1 * text.size});
        y_max = std::max({y_max, y, y + w1 * text.size});
        y += w1 * text.size + text.char_space;
      }
      if (g.code == 32 && g.length == 1) y += text.word_space;
    }
  }
  // The bounds are still infinite and inverted if no glyph was measured, so this fails. A span of
  // zero height passes.
  if (!(y_min <= y_max)) return false;
  *rect = fz_make_rect(-text.size * 0.5f, y_min, text.size * 0.5f, y_max);
  return true;
}

// The union of the glyphs' ink boxes in text space. Glyphs without ink (spaces) add nothing;
// a show with no ink at all gets a box of no height along its advance, on the baseline.
bool horizontal_text_rect(fz_context* ctx, const PageObject& object, fz_rect* rect) {
  const TextState& text = object.state->text;
  pdf_font_desc* font = text.font.get();
  const float scale = text.scale / 100;
  fz_rect ink = fz_empty_rect;
  float advance_min = INFINITY, advance_max = -INFINITY;
  // The advance range is collected alongside the ink, so that a show of spaces, or a font with no
  // loaded fz_font, still has something to report.
  walk_glyphs(ctx, object, [&](size_t, int cid, float x, float width) {
    advance_min = std::min({advance_min, x, x + width});
    advance_max = std::max({advance_max, x, x + width});
    if (!font->font) return;
    const int gid = pdf_font_cid_to_gid(ctx, font, cid);
    // Maps the unit em to text space at this glyph's pen position. Scaling affects x only, and the
    // rise lifts the box off the baseline.
    const fz_matrix trm = fz_make_matrix(text.size * scale, 0, 0, text.size, x, text.rise);
    const fz_rect box = fz_bound_glyph(ctx, font->font, gid, trm);
    // Degenerate and infinite boxes are kept out of the union, where a single infinite one would
    // swallow the whole result.
    if (!(box.x0 < box.x1 && box.y0 < box.y1) || fz_is_infinite_rect(box)) return;
    ink = fz_union_rect(ink, box);
  });
  if (!fz_is_empty_rect(ink)) {
    *rect = ink;
    return true;
  }
  if (!(advance_min <= advance_max)) return false;
  *rect = fz_make_rect(advance_min, text.rise, advance_max, text.rise);
  return true;
}

bool text_quad(fz_context* ctx, const PageObject& object, fz_quad* quad) {
  if (!object.state->text.font) return false;
  fz_rect rect;
  const bool found = object.state->text.font->wmode == 0 ? horizontal_text_rect(ctx, object, &rect)
                                                         : vertical_text_rect(ctx, object, &rect);
  if (!found) return false;
  *quad = quad_of(rect, fz_concat(object.text->tm_before, object.ctm()));
  return true;
}

// Resources may be inherited from a parent node of the page tree, hence the inheritable lookup.
// The result is borrowed, so callers do not drop it, and it is null when the name is not found.
pdf_obj* resource(fz_context* ctx, pdf_obj* page, pdf_obj* category, const std::string& name) {
  pdf_obj* resources = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
  return pdf_dict_gets(ctx, pdf_dict_get(ctx, resources, category), name.c_str());
}

}  // namespace

bool text_advance_span(fz_context* ctx, const PageObject& object, fz_point* start, fz_point* end) {
  if (!object.text || !object.state || !object.state->text.font || object.state->text.font->wmode != 0) return false;
  float first = INFINITY, last = -INFINITY;
  walk_glyphs(ctx, object, [&](size_t, int, float x, float width) {
    // Infinity marks that no glyph has been seen yet, so only the first visited glyph sets the
    // start; the end is overwritten by each one.
    if (std::isinf(first)) first = x;
    last = x + width;
  });
  if (!std::isfinite(first) || !std::isfinite(last)) return false;
  const fz_matrix m = fz_concat(object.text->tm_before, object.ctm());
  const float rise = object.state->text.rise;
  *start = fz_transform_point(fz_make_point(first, rise), m);
  *end = fz_transform_point(fz_make_point(last, rise), m);
  return true;
}

bool object_quad(fz_context* ctx, pdf_document* doc, pdf_obj* page, const PageObject& object,
                 fz_quad* quad) {
  fz_matrix ctm = object.ctm();
  // Each case either fills the quad and returns true or returns false with it untouched.
  switch (object.type) {
    case FPDF_PAGEOBJ_TEXT:
      return object.text && object.state && text_quad(ctx, object, quad);
    case FPDF_PAGEOBJ_IMAGE:
      *quad = quad_of(fz_unit_rect, ctm);
      return true;
    case FPDF_PAGEOBJ_PATH: {
      if (object.path.empty()) return false;
      fz_path* path = build_path(ctx, object.path);
      fz_stroke_state* stroke = nullptr;
      fz_rect box;
      // The stroke state is assigned inside the try block and read in the cleanup, so it must
      // survive the longjmp of a MuPDF error.
      fz_var(stroke);
      fz_try(ctx) {
        if (object.stroke && object.state) {
          stroke = fz_new_stroke_state(ctx);
          stroke->linewidth = object.state->line.width;
          stroke->linejoin = static_cast<fz_linejoin>(object.state->line.join);
          stroke->start_cap = stroke->end_cap = stroke->dash_cap =
              static_cast<fz_linecap>(object.state->line.cap);
          stroke->miterlimit = object.state->line.miter;
        }
        // A null stroke bounds the fill alone, while a stroke state widens the box by the line.
        // The identity matrix keeps the box in path space until the CTM is applied to its corners.
        box = fz_bound_path(ctx, path, stroke, fz_identity);
      }
      fz_always(ctx) {
        fz_drop_stroke_state(ctx, stroke);
        fz_drop_path(ctx, path);
      }
      fz_catch(ctx) { fz_rethrow(ctx); }
      // A straight horizontal or vertical line has an empty but correctly ordered box, such as (0,
      // 5) to (10, 5), and is kept as a flat quad. Only an inverted box counts as having no
      // extent.
      if (fz_is_empty_rect(box) && !(box.x0 <= box.x1 && box.y0 <= box.y1)) return false;
      *quad = quad_of(box, ctm);
      return true;
    }
    case FPDF_PAGEOBJ_FORM: {
      pdf_obj* form = resource(ctx, page, PDF_NAME(XObject), object.resource_name);
      if (!form) return false;
      // The form's Matrix takes its BBox into the space where the object is drawn, so it must be
      // applied before the CTM.
      fz_rect bbox = pdf_dict_get_rect(ctx, form, PDF_NAME(BBox));
      fz_matrix matrix = pdf_dict_get_matrix(ctx, form, PDF_NAME(Matrix));
      *quad = fz_transform_quad(fz_transform_quad(fz_quad_from_rect(bbox), matrix), ctm);
      return true;
    }
    case FPDF_PAGEOBJ_SHADING: {
      pdf_obj* obj = resource(ctx, page, PDF_NAME(Shading), object.resource_name);
      if (!obj) return false;
      fz_shade* shade = pdf_load_shading(ctx, doc, obj);
      fz_rect box;
      // The bound is taken with the CTM and is already in page space; transforming it again below
      // would apply the CTM twice. The quad is therefore upright even for a rotated shading.
      fz_try(ctx) { box = fz_bound_shade(ctx, shade, ctm); }
      fz_always(ctx) { fz_drop_shade(ctx, shade); }
      fz_catch(ctx) { fz_rethrow(ctx); }
      if (fz_is_infinite_rect(box)) {
        // An extended shading fills its clip: the page's box bounds it.
        box = pdf_dict_get_rect(ctx, page, PDF_NAME(MediaBox));
        if (fz_is_empty_rect(box)) return false;
        *quad = fz_quad_from_rect(box);
        return true;
      }
      *quad = fz_quad_from_rect(box);
      return true;
    }
    default:
      return false;
  }
}

float glyph_origin(fz_context* ctx, const PageObject& object, size_t glyph) {
  float origin = NAN;
  if (!object.text || !object.state || !object.state->text.font || object.state->text.font->wmode != 0) return origin;
  // The index counts entries of show.glyphs, including those the walk skips. A skipped or
  // out-of-range index never matches and leaves NaN.
  walk_glyphs(ctx, object, [&](size_t index, int, float x, float) {
    if (index == glyph) origin = x;
  });
  return origin;
}

// Font size is not part of the matrix. Without a state, the result is just the text matrix and the
// CTM.
fz_matrix text_object_matrix(const PageObject& object) {
  fz_matrix m = fz_concat(object.text->tm_before, object.ctm());
  if (!object.state) return m;
  const TextState& text = object.state->text;
  const bool vertical = text.font && text.font->wmode != 0;
  const float lead = leading_adjustment(*object.text, text);
  // The leading adjustment shifts along the writing direction: y for vertical text, scaled x for
  // horizontal. At scale 50, a lead of 4 moves the origin by 2.
  const fz_matrix origin = vertical ? fz_make_matrix(1, 0, 0, 1, 0, lead)
                                    : fz_make_matrix(text.scale / 100, 0, 0, 1, lead * text.scale / 100, text.rise);
  return fz_concat(origin, m);
}

bool color_rgb(fz_context* ctx, pdf_obj* page, const ColorState& color, unsigned int rgb[3]) {
  if (!color.pattern.empty() || color.space == "Pattern") return false;
  fz_colorspace* cs = nullptr;
  // Device spaces are borrowed from the context, whereas a loaded space is a reference held here;
  // the flag makes the cleanup drop only the latter.
  bool own = false;
  fz_var(cs);
  fz_var(own);
  if (color.space == "DeviceGray") cs = fz_device_gray(ctx);
  else if (color.space == "DeviceRGB") cs = fz_device_rgb(ctx);
  else if (color.space == "DeviceCMYK") cs = fz_device_cmyk(ctx);
  else {
    pdf_obj* obj = resource(ctx, page, PDF_NAME(ColorSpace), color.space);
    if (!obj) return false;
    cs = pdf_load_colorspace(ctx, obj);
    own = true;
  }
  float in[FZ_MAX_COLORS] = {0};
  int n = fz_colorspace_n(ctx, cs);
  if (color.values.empty()) {
    // The space's initial colour, as MuPDF sets it.
    bool tint = fz_colorspace_type(ctx, cs) == FZ_COLORSPACE_SEPARATION;
    // Separation inks start at full tint. Otherwise only the fourth component starts at 1, giving
    // black (0, 0, 0, 1) for CMYK, while gray and RGB have no fourth component and start at zero.
    for (int i = 0; i < n && i < FZ_MAX_COLORS; ++i) in[i] = tint ? 1.0f : (i == 3 ? 1.0f : 0.0f);
  } else {
    // Missing components stay 0 and surplus values are ignored, so a count that does not match the
    // space cannot overrun either array.
    for (int i = 0; i < n && i < FZ_MAX_COLORS && i < static_cast<int>(color.values.size()); ++i)
      in[i] = color.values[i];
  }
  float out[3] = {0, 0, 0};
  fz_try(ctx) { fz_convert_color(ctx, cs, in, fz_device_rgb(ctx), out, nullptr, fz_default_color_params); }
  fz_always(ctx) {
    if (own) fz_drop_colorspace(ctx, cs);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
  // Clamping first keeps out-of-range results within 0 to 255; 0.5 gives 127.5, which rounds to
  // 128.
  for (int i = 0; i < 3; ++i)
    rgb[i] = static_cast<unsigned int>(std::lround(std::clamp(out[i], 0.0f, 1.0f) * 255));
  return true;
}

float effective_alpha(const PageObject& object, bool stroke) {
  if (object.has_own_gs) return stroke ? object.own_stroke_alpha : object.own_fill_alpha;
  uint32_t bit = stroke ? GsEffects::kStrokeAlpha : GsEffects::kFillAlpha;
  // Searches from the object's node towards the root, so the nearest setting wins and alphas
  // replace each other instead of multiplying. The mask is tested because an unset alpha field
  // also reads 1: a node that sets only the line width is passed over, and a fill alpha of 0.5 on
  // its parent is found.
  for (const ChainNode* node = object.chain.get(); node; node = node->parent.get())
    if ((node->kind == NodeKind::Gs || node->kind == NodeKind::ObjectGs) && (node->effects.mask & bit))
      return stroke ? node->effects.stroke_alpha : node->effects.fill_alpha;
  return 1.0f;
}

}  // namespace folvane_pdf::model
