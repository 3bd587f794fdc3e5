/*
 * Sits in front of the structured-text device and works out, once the page has run, which
 * characters stay visible. Each ShownDevice callback passes its call to the target first and then,
 * where visibility is concerned, reports to a ShownText. Texts and fills draw on one running
 * sequence number, which later tells whether a cover was painted after a character. Clips, masks
 * and groups are kept as state that mirrors the nesting of the device calls, so begin and end
 * calls must pair up. finish() turns the collected records into the answers that hiding() looks
 * up.
 */
#include "shown_text.hpp"

#include <algorithm>
#include <cmath>

#include "model/opaque_fill.hpp"
#include "pdfium_interface.h"

namespace folvane_pdf {
namespace {

// A character may stand this far (device units) inside a cover's or a clip's edge and still
// count as wholly in or out: rounding of the numbers that placed both.
constexpr float kEdgeSlack = 0.01f;
// Height of the horizontal bands that covers are sorted into when characters look for them.
constexpr float kBandHeight = 32.0f;

// The points of a path, up to a rectangle's worth; anything longer or curved is no rectangle.
struct Corners {
  fz_point points[6];
  int count = 0;
  int figures = 0;
  bool other = false;
};

// Two moves in a row leave one figure: move to A, move to B, then lines gives a path starting at
// B. Once a line has been added, another move counts as a second figure and rules the path out,
// even if nothing is drawn after it.
void corner_move(fz_context*, void* arg, float x, float y) {
  auto* c = static_cast<Corners*>(arg);
  if (c->figures == 1 && c->count == 1) {  // a second move only moves the start
    c->points[0] = fz_point{x, y};
    return;
  }
  if (++c->figures > 1 || c->count >= 6) { c->other = true; return; }
  c->points[c->count++] = fz_point{x, y};
}
void corner_line(fz_context*, void* arg, float x, float y) {
  auto* c = static_cast<Corners*>(arg);
  if (c->count >= 6) { c->other = true; return; }
  c->points[c->count++] = fz_point{x, y};
}
void corner_curve(fz_context*, void* arg, float, float, float, float, float, float) {
  static_cast<Corners*>(arg)->other = true;
}
// Closing adds no point, so four corners followed by a close stay four points.
void corner_close(fz_context*, void*) {}

// Whether a path through `ctm` is one upright rectangle, and which. Never throws.
bool path_rectangle(fz_context* ctx, const fz_path* path, fz_matrix ctm, fz_rect* out) {
  // The null entries are optional in MuPDF, which then reports those segments through the four
  // basic callbacks; a rectangle operator arrives as a move, lines and a close.
  static const fz_path_walker walker = {corner_move, corner_line, corner_curve, corner_close,
                                        nullptr, nullptr, nullptr, nullptr};
  Corners corners;
  bool walked = true;
  fz_try(ctx) fz_walk_path(ctx, path, &walker, &corners);
  fz_catch(ctx) walked = false;
  if (!walked || corners.other) return false;
  // The test is made on transformed points because covers and clips are compared in device space.
  // A rectangle that `ctm` tilts by 30 degrees is therefore judged as the tilted shape.
  for (int i = 0; i < corners.count; ++i) corners.points[i] = fz_transform_point(corners.points[i], ctm);
  return model::upright_rectangle(corners.points, static_cast<std::size_t>(corners.count), out);
}

// Bounds of one glyph in device space. A MuPDF error gives the empty rectangle, which finish()
// replaces by the glyph's origin.
fz_rect glyph_box(fz_context* ctx, fz_font* font, int gid, fz_matrix trm, fz_matrix ctm) {
  fz_rect box = fz_empty_rect;
  fz_try(ctx) box = fz_transform_rect(fz_bound_glyph(ctx, font, gid, trm), ctm);
  fz_catch(ctx) box = fz_empty_rect;
  return box;
}

// On an error the bounds become infinite, so a clip that cannot be measured cuts nothing away and
// no character is called clipped on its account.
fz_rect guarded_path_bounds(fz_context* ctx, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm) {
  fz_rect box = fz_infinite_rect;
  fz_try(ctx) box = fz_bound_path(ctx, path, stroke, ctm);
  fz_catch(ctx) box = fz_infinite_rect;
  return box;
}

fz_rect guarded_text_bounds(fz_context* ctx, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm) {
  fz_rect box = fz_infinite_rect;
  fz_try(ctx) box = fz_bound_text(ctx, text, stroke, ctm);
  fz_catch(ctx) box = fz_infinite_rect;
  return box;
}

// Comparisons and arithmetic on NaN or inverted rectangles mean nothing, so callers check this
// before they rely on a box or a clip.
bool usable(fz_rect r) {
  return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1) &&
         r.x0 <= r.x1 && r.y0 <= r.y1;
}

// The slack widens `outer`: with an outer left edge at 10, an inner box starting at 9.995 still
// counts as inside, one starting at 9.98 does not.
bool inside(fz_rect inner, fz_rect outer) {
  return inner.x0 >= outer.x0 - kEdgeSlack && inner.x1 <= outer.x1 + kEdgeSlack &&
         inner.y0 >= outer.y0 - kEdgeSlack && inner.y1 <= outer.y1 + kEdgeSlack;
}

// The slack works the other way here: boxes that touch, or overlap by less than it, count as
// apart. A box ending at 10.005 is apart from one starting at 10.
bool apart(fz_rect a, fz_rect b) {
  return a.x1 < b.x0 + kEdgeSlack || b.x1 < a.x0 + kEdgeSlack || a.y1 < b.y0 + kEdgeSlack ||
         b.y1 < a.y0 + kEdgeSlack;
}

// Floor, not truncation, keeps bands equally high across zero: y = 70 falls in band 2 and y = -1
// in band -1, where a plain cast would put -1 into band 0.
int band_of(float y) { return static_cast<int>(std::floor(y / kBandHeight)); }

}  // namespace

// The intersection of all open clips, masks included; with none open it is infinite. Inexact clips
// contribute their bounds, so the result may be larger than the region really drawn.
fz_rect ShownText::current_clip() const {
  fz_rect clip = fz_infinite_rect;
  for (const Clip& c : clips_) clip = fz_intersect_rect(clip, c.area);
  return clip;
}

void ShownText::push_clip(fz_rect area, bool exact, bool mask) noexcept {
  try {
    clips_.push_back(Clip{area, exact, mask});
  } catch (...) {
    broken_ = true;
  }
}

void ShownText::pop_clip() noexcept {
  if (!clips_.empty()) clips_.pop_back();
}

void ShownText::begin_group(bool see_through) noexcept {
  try {
    // The push comes before the count: if it throws, the counter still matches the groups on the
    // stack.
    groups_.push_back(see_through);
    see_through_groups_ += see_through;
  } catch (...) {
    broken_ = true;
  }
}

void ShownText::end_group() noexcept {
  if (groups_.empty()) return;
  see_through_groups_ -= groups_.back();
  groups_.pop_back();
}

void ShownText::note_fill(fz_context* ctx, const fz_path* path, fz_matrix ctm, fz_colorspace* space,
                          float alpha) noexcept {
  // The number advances before any early return, so the order stays right for fills that are not
  // recorded too.
  ++sequence_;
  // Only paint that surely hides what lies beneath goes on. The negated comparison also turns away
  // a NaN alpha, and paint inside a mask's definition shapes the mask instead of landing on the
  // page.
  if (broken_ || space == nullptr || !(alpha >= 1.0f) || defining_mask_ > 0 || see_through_groups_ > 0) return;
  fz_rect area;
  if (!path_rectangle(ctx, path, ctm, &area)) return;
  for (const Clip& c : clips_) {
    if (c.mask || !c.exact) return;  // what the clip lets through is not this rectangle
    // Only the part the clips let through can hide anything: a fill spanning 0 to 100 under an
    // exact clip from 20 to 60 becomes a cover from 20 to 60.
    area = fz_intersect_rect(area, c.area);
  }
  if (fz_is_empty_rect(area)) return;
  try {
    covers_.push_back(Cover{sequence_, area});
  } catch (...) {
    broken_ = true;
  }
}

void ShownText::note_text(fz_context* ctx, fz_stext_page* page, const fz_text* text, fz_matrix ctm) noexcept {
  const int sequence = ++sequence_;
  if (broken_ || page == nullptr || text == nullptr) return;
  try {
    std::vector<Origin>& origins = origins_;
    origins.clear();
    for (const fz_text_span* span = text->head; span; span = span->next)
      for (int i = 0; i < span->len; ++i)
        if (span->items[i].gid >= 0)  // the further characters of one glyph have none
          origins.push_back(Origin{fz_transform_point_xy(span->items[i].x, span->items[i].y, ctm), span, i});
    // Reserving first means the push_back below cannot throw after fz_keep_text has taken a
    // reference, which would otherwise be lost. The reference keeps the spans alive that Char
    // points into.
    texts_.reserve(texts_.size() + 1);
    ctx_ = ctx;
    texts_.push_back(fz_keep_text(ctx, text));
    const fz_rect clip = current_clip();
    // The target adds characters in the order of the glyphs (a ligature gives several, a gap a
    // blank of its own), so each is looked for a few glyphs on from the one before.
    constexpr std::size_t kLookAhead = 8;
    std::size_t next = 0;
    auto take = [&](fz_stext_char* ch) {
      const Origin* nearest = nullptr;
      float best = INFINITY;
      // The window begins at the last matched glyph itself, not the one after it, so the several
      // characters of a ligature can all match the same glyph. With `next` at 3, glyphs 3 to 10
      // are compared.
      for (std::size_t i = next; i < origins.size() && i < next + kLookAhead; ++i) {
        const float d = std::fabs(origins[i].at.x - ch->origin.x) + std::fabs(origins[i].at.y - ch->origin.y);
        if (d < best) best = d, nearest = &origins[i];
      }
      if (nearest != nullptr) next = static_cast<std::size_t>(nearest - origins.data());
      // With no glyph to match, the span stays null and finish() falls back on the character's
      // advance box.
      chars_.emplace_back(ch, Char{sequence, fz_rect_from_quad(ch->quad), clip, nearest ? nearest->span : nullptr,
                              nearest ? nearest->item : 0, ctm});
    };
    // The walk resumes where the previous call stopped, since the target may have added to the
    // same block or line. This way each character is taken once, with the sequence and clip of the
    // text that produced it.
    fz_stext_block* block = block_ ? block_ : page->first_block;
    for (; block; block = block->next) {
      // Entering a new block must forget the old line and character, or the inner loops would
      // resume from positions belonging to the previous block.
      if (block != block_) block_ = block, line_ = nullptr, char_ = nullptr;
      if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
      for (fz_stext_line* line = line_ ? line_ : block->u.t.first_line; line; line = line->next) {
        if (line != line_) line_ = line, char_ = nullptr;
        for (fz_stext_char* ch = char_ ? char_->next : line->first_char; ch; ch = ch->next) {
          take(ch);
          char_ = ch;
        }
      }
    }
  } catch (...) {
    broken_ = true;
  }
}

// Drops the references taken in note_text. The context noted there must still be alive; it is set
// before the first text is stored, so it is never null when the loop has work.
ShownText::~ShownText() {
  for (fz_text* text : texts_) fz_drop_text(ctx_, text);
}

void ShownText::finish(fz_context* ctx) {
  hiding_.clear();
  if (broken_) return;
  std::unordered_map<int, std::vector<const Cover*>> bands;
  for (const Cover& cover : covers_) {
    const int first = band_of(cover.area.y0), last = band_of(cover.area.y1);
    if (last - first > 10000) continue;  // past any page
    // A cover goes into every band it touches: one from y = 40 to y = 100 is listed in bands 1, 2
    // and 3. The pointers hold because covers_ does not change during finish().
    for (int band = first; band <= last; ++band) bands[band].push_back(&cover);
  }
  // The covers painted after a character that its box meets.
  std::vector<const Cover*> after;
  auto covers_after = [&](const Char& c, fz_rect box) {
    after.clear();
    // At most 64 bands are searched, 2048 units from the top of the box, which bounds the work for
    // an outsized box. A cover found in several bands is added once.
    for (int band = band_of(box.y0); band <= band_of(box.y1) && band - band_of(box.y0) < 64; ++band) {
      auto found = bands.find(band);
      if (found == bands.end()) continue;
      for (const Cover* cover : found->second)
        if (cover->sequence > c.sequence && !apart(box, cover->area) &&
            std::find(after.begin(), after.end(), cover) == after.end())
          after.push_back(cover);
    }
  };
  for (const auto& [ch, c] : chars_) {
    // A first pass with the advance box: a character that stays within its clip and meets no later
    // cover is shown, and its font need not be asked for bounds.
    const bool clipped_maybe = usable(c.clip) && !inside(c.box, c.clip);
    covers_after(c, c.box);
    if (!clipped_maybe && after.empty()) continue;
    // Near an edge: the glyph's own bounds decide.
    fz_rect box = c.box;
    if (c.span != nullptr) {
      const fz_text_item& item = c.span->items[c.item];
      fz_matrix trm = c.span->trm;
      // The span's matrix holds the shape and size of the text; the position of each glyph comes
      // from its item.
      trm.e = item.x;
      trm.f = item.y;
      const fz_point origin = fz_transform_point_xy(item.x, item.y, c.ctm);
      box = glyph_box(ctx, c.span->font, item.gid, trm, c.ctm);
      // A blank has no outline, so it is judged by its origin as a box without size: it is covered
      // when that point lies in a cover, and clipped when it lies outside the clip.
      if (!usable(box) || fz_is_empty_rect(box)) box = fz_rect{origin.x, origin.y, origin.x, origin.y};
    }
    int hiding = FOLVANE_CHAR_SHOWN;
    if (usable(c.clip) && apart(box, c.clip)) {
      hiding = FOLVANE_CHAR_CLIPPED;
    } else {
      covers_after(c, box);
      // One cover must contain the whole glyph. A box from 10 to 18 under covers from 0 to 15 and
      // 14 to 30 stays shown, although the two together span it.
      if (std::any_of(after.begin(), after.end(), [&](const Cover* cover) { return inside(box, cover->area); }))
        hiding = FOLVANE_CHAR_COVERED;
    }
    if (hiding != FOLVANE_CHAR_SHOWN) hiding_.emplace(ch, hiding);
  }
}

int ShownText::hiding(const fz_stext_char* ch) const {
  if (hiding_.empty()) return FOLVANE_CHAR_SHOWN;  // most pages hide nothing
  auto found = hiding_.find(ch);
  return found == hiding_.end() ? FOLVANE_CHAR_SHOWN : found->second;
}

namespace {

struct ShownDevice {
  // Must stay the first member: MuPDF hands callbacks an fz_device pointer, which shown_device()
  // casts back to the whole structure.
  fz_device super;
  fz_device* target;
  fz_stext_page* page;
  ShownText* shown;
};

ShownDevice* shown_device(fz_device* dev) { return reinterpret_cast<ShownDevice*>(dev); }

void fill_path(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd, fz_matrix ctm,
               fz_colorspace* space, const float* color, float alpha, fz_color_params params) {
  ShownDevice* d = shown_device(dev);
  // Forwarding comes first throughout. If the target raises a MuPDF error, control leaves by
  // longjmp and nothing is noted; the noting calls are noexcept, so no C++ exception crosses
  // MuPDF's C frames.
  fz_fill_path(ctx, d->target, path, even_odd, ctm, space, color, alpha, params);
  d->shown->note_fill(ctx, path, ctm, space, alpha);
}

void stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                 fz_matrix ctm, fz_colorspace* space, const float* color, float alpha, fz_color_params params) {
  // Passed on without a note: a stroke never becomes a cover and takes no sequence number.
  fz_stroke_path(ctx, shown_device(dev)->target, path, stroke, ctm, space, color, alpha, params);
}

void clip_path(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd, fz_matrix ctm, fz_rect scissor) {
  ShownDevice* d = shown_device(dev);
  fz_clip_path(ctx, d->target, path, even_odd, ctm, scissor);
  fz_rect area;
  const bool exact = path_rectangle(ctx, path, ctm, &area);
  // The bounds stand in for any other shape. Text wholly outside them is clipped, but since the
  // clip is not exact, fills painted under it are not recorded as covers.
  if (!exact) area = guarded_path_bounds(ctx, path, nullptr, ctm);
  d->shown->push_clip(area, exact, false);
}

void clip_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                      fz_matrix ctm, fz_rect scissor) {
  ShownDevice* d = shown_device(dev);
  fz_clip_stroke_path(ctx, d->target, path, stroke, ctm, scissor);
  d->shown->push_clip(guarded_path_bounds(ctx, path, stroke, ctm), false, false);
}

void fill_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* space,
               const float* color, float alpha, fz_color_params params) {
  ShownDevice* d = shown_device(dev);
  fz_fill_text(ctx, d->target, text, ctm, space, color, alpha, params);
  // Has to follow the forwarded call, because note_text reads the characters that call has just
  // added to the page.
  d->shown->note_text(ctx, d->page, text, ctm);
}

void stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                 fz_matrix ctm, fz_colorspace* space, const float* color, float alpha, fz_color_params params) {
  ShownDevice* d = shown_device(dev);
  fz_stroke_text(ctx, d->target, text, stroke, ctm, space, color, alpha, params);
  d->shown->note_text(ctx, d->page, text, ctm);
}

void clip_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect scissor) {
  ShownDevice* d = shown_device(dev);
  fz_clip_text(ctx, d->target, text, ctm, scissor);
  // The text is noted before its own clip is pushed, so its characters are recorded under the
  // clips that were already open.
  d->shown->note_text(ctx, d->page, text, ctm);
  d->shown->push_clip(guarded_text_bounds(ctx, text, nullptr, ctm), false, false);
}

void clip_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                      fz_matrix ctm, fz_rect scissor) {
  ShownDevice* d = shown_device(dev);
  fz_clip_stroke_text(ctx, d->target, text, stroke, ctm, scissor);
  d->shown->note_text(ctx, d->page, text, ctm);
  d->shown->push_clip(guarded_text_bounds(ctx, text, stroke, ctm), false, false);
}

void ignore_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  ShownDevice* d = shown_device(dev);
  fz_ignore_text(ctx, d->target, text, ctm);
  d->shown->note_text(ctx, d->page, text, ctm);
}

void fill_shade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha, fz_color_params params) {
  fz_fill_shade(ctx, shown_device(dev)->target, shade, ctm, alpha, params);
}

void fill_image(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha, fz_color_params params) {
  // An image is not recorded as a cover, so text beneath it is not marked covered.
  fz_fill_image(ctx, shown_device(dev)->target, image, ctm, alpha, params);
}

void fill_image_mask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace* space,
                     const float* color, float alpha, fz_color_params params) {
  fz_fill_image_mask(ctx, shown_device(dev)->target, image, ctm, space, color, alpha, params);
}

void clip_image_mask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect scissor) {
  ShownDevice* d = shown_device(dev);
  fz_clip_image_mask(ctx, d->target, image, ctm, scissor);
  // An image fills the unit square in its own space: a matrix scaling by 200 and 100 and moving to
  // (10, 20) gives the area 10 to 210 by 20 to 120.
  d->shown->push_clip(fz_transform_rect(fz_unit_rect, ctm), false, false);
}

void pop_clip(fz_context* ctx, fz_device* dev) {
  ShownDevice* d = shown_device(dev);
  fz_pop_clip(ctx, d->target);
  d->shown->pop_clip();
}

void begin_mask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity, fz_colorspace* space,
                const float* bc, fz_color_params params) {
  ShownDevice* d = shown_device(dev);
  fz_begin_mask(ctx, d->target, area, luminosity, space, bc, params);
  // The mask stays in force as a clip after end_mask and is removed by a later pop_clip, so it is
  // pushed here, while end_mask only ends the mask's definition.
  d->shown->push_clip(area, false, true);
  d->shown->begin_mask_content();
}

void end_mask(fz_context* ctx, fz_device* dev) {
  ShownDevice* d = shown_device(dev);
  fz_end_mask(ctx, d->target);
  d->shown->end_mask_content();
}

void begin_group(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* cs, int isolated, int knockout,
                 int blendmode, float alpha) {
  ShownDevice* d = shown_device(dev);
  fz_begin_group(ctx, d->target, area, cs, isolated, knockout, blendmode, alpha);
  // Ordinary groups are pushed too, as false, so that every end_group finds its own entry.
  d->shown->begin_group(blendmode != FZ_BLEND_NORMAL || !(alpha >= 1.0f));
}

void end_group(fz_context* ctx, fz_device* dev) {
  ShownDevice* d = shown_device(dev);
  fz_end_group(ctx, d->target);
  d->shown->end_group();
}

int begin_tile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xstep, float ystep,
               fz_matrix ctm, int id) {
  ShownDevice* d = shown_device(dev);
  const int cached = fz_begin_tile_id(ctx, d->target, area, view, xstep, ystep, ctm, id);
  d->shown->begin_group(true);  // a pattern's cell: what it paints is not a cover
  // The target's answer must reach the caller, as it tells whether the tile's content is already
  // cached and need not be run.
  return cached;
}

void end_tile(fz_context* ctx, fz_device* dev) {
  ShownDevice* d = shown_device(dev);
  fz_end_tile(ctx, d->target);
  d->shown->end_group();
}

void render_flags(fz_context* ctx, fz_device* dev, int set, int clear) {
  fz_render_flags(ctx, shown_device(dev)->target, set, clear);
}

void set_default_colorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* spaces) {
  fz_set_default_colorspaces(ctx, shown_device(dev)->target, spaces);
}

void begin_layer(fz_context* ctx, fz_device* dev, const char* name) {
  fz_begin_layer(ctx, shown_device(dev)->target, name);
}

void end_layer(fz_context* ctx, fz_device* dev) { fz_end_layer(ctx, shown_device(dev)->target); }

}  // namespace

// The target is borrowed, not kept, and no close or drop callback is set: closing or dropping this
// device leaves the target for the caller to close and drop.
fz_device* new_shown_text_device(fz_context* ctx, fz_device* target, fz_stext_page* page, ShownText* shown) {
  ShownDevice* dev = fz_new_derived_device(ctx, ShownDevice);
  dev->target = target;
  dev->page = page;
  dev->shown = shown;
  // Hints and flags steer what a caller sends to a device, so the wrapper shows the target's own.
  // They are copied once; hints enabled on the target afterwards do not carry over.
  dev->super.hints = target->hints;
  dev->super.flags = target->flags;
  dev->super.fill_path = fill_path;
  dev->super.stroke_path = stroke_path;
  dev->super.clip_path = clip_path;
  dev->super.clip_stroke_path = clip_stroke_path;
  dev->super.fill_text = fill_text;
  dev->super.stroke_text = stroke_text;
  dev->super.clip_text = clip_text;
  dev->super.clip_stroke_text = clip_stroke_text;
  dev->super.ignore_text = ignore_text;
  dev->super.fill_shade = fill_shade;
  dev->super.fill_image = fill_image;
  dev->super.fill_image_mask = fill_image_mask;
  dev->super.clip_image_mask = clip_image_mask;
  dev->super.pop_clip = pop_clip;
  dev->super.begin_mask = begin_mask;
  dev->super.end_mask = end_mask;
  dev->super.begin_group = begin_group;
  dev->super.end_group = end_group;
  dev->super.begin_tile = begin_tile;
  dev->super.end_tile = end_tile;
  dev->super.render_flags = render_flags;
  dev->super.set_default_colorspaces = set_default_colorspaces;
  dev->super.begin_layer = begin_layer;
  dev->super.end_layer = end_layer;
  return &dev->super;
}

}  // namespace folvane_pdf
