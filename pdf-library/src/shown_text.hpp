// Which characters of a page a reader sees: a device in front of the structured-text device
// notes, for each character that device adds, where its glyph lies, the clip it is drawn in and
// the opaque fills painted after it. A glyph wholly outside its clip, or wholly under a later
// opaque rectangle (a white-out cover), does not show.
#pragma once

extern "C" {
#include <mupdf/fitz.h>
}

#include <unordered_map>
#include <utility>
#include <vector>

namespace folvane_pdf {

class ShownText {
 public:
  ShownText() = default;
  ShownText(const ShownText&) = delete;
  ShownText& operator=(const ShownText&) = delete;
  ~ShownText();

  // FOLVANE_CHAR_SHOWN, _COVERED or _CLIPPED; SHOWN for characters it never saw. Valid after
  // finish().
  int hiding(const fz_stext_char* ch) const;
  // Settles every character once the page has run. A glyph's own bounds are worked out only
  // where its advance box meets a later cover or leaves its clip. Never throws MuPDF errors.
  void finish(fz_context* ctx);

  // What the device reports. None of these throws or calls into MuPDF unguarded.
  void note_text(fz_context* ctx, fz_stext_page* page, const fz_text* text, fz_matrix ctm) noexcept;
  void note_fill(fz_context* ctx, const fz_path* path, fz_matrix ctm, fz_colorspace* space, float alpha) noexcept;
  void push_clip(fz_rect area, bool exact, bool mask) noexcept;
  void pop_clip() noexcept;
  void begin_group(bool see_through) noexcept;
  void end_group() noexcept;
  void begin_mask_content() noexcept { ++defining_mask_; }
  void end_mask_content() noexcept { if (defining_mask_ > 0) --defining_mask_; }

 private:
  struct Clip {
    fz_rect area;
    bool exact;  // the clip is this rectangle, not just inside it
    bool mask;
  };
  struct Char {
    int sequence;
    fz_rect box;  // its advance from the font's descender to its ascender, device space
    fz_rect clip;
    // The glyph it stands on, for its own bounds: a span of a kept text, an item of it, the CTM.
    const fz_text_span* span;
    int item;
    fz_matrix ctm;
  };
  struct Cover {
    int sequence;
    fz_rect area;
  };
  fz_rect current_clip() const;

  int sequence_ = 0;
  int defining_mask_ = 0;
  std::vector<bool> groups_;  // per open group: whether what lies beneath shows through it
  int see_through_groups_ = 0;
  std::vector<Clip> clips_;
  // In the order the target added them; each once.
  std::vector<std::pair<const fz_stext_char*, Char>> chars_;
  // The glyphs' origins of the text being noted, to tell which glyph each new character stands on.
  struct Origin {
    fz_point at;
    const fz_text_span* span;
    int item;
  };
  std::vector<Origin> origins_;
  std::vector<Cover> covers_;
  std::unordered_map<const fz_stext_char*, int> hiding_;
  // The texts the characters' glyphs belong to, kept until finish().
  fz_context* ctx_ = nullptr;
  std::vector<fz_text*> texts_;
  bool broken_ = false;  // ran out of memory on the way: everything counts as shown
  // Where the walk over the characters the target added stopped.
  fz_stext_block* block_ = nullptr;
  fz_stext_line* line_ = nullptr;
  fz_stext_char* char_ = nullptr;
};

// A device passing every call on to `target`, the structured-text device writing `page`, and
// telling `shown` what it needs. Plain MuPDF: make, run, close and drop it inside the caller's
// guarded call; `shown` outlives it.
fz_device* new_shown_text_device(fz_context* ctx, fz_device* target, fz_stext_page* page, ShownText* shown);

}  // namespace folvane_pdf
