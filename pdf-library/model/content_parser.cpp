// Reading a page's content into page objects: our own pdf_processor, driven by MuPDF's
// interpreter, so the model sees exactly the operators the renderer sees. The text matrix is
// advanced with MuPDF's own float expressions in MuPDF's order (this file is built with
// -ffp-contract=off), so the matrices we record are the ones MuPDF renders with.
#include <cstring>
#include <new>

#include "model/operand_printing.hpp"
#include "model/page_model.hpp"
#include "pdfium_interface.h"

namespace folvane_pdf::model {
namespace {

// Beyond these a page is unparseable (and so never rewritten): deep nesting makes every object's
// chain long and the writer's work grow with depth times objects, and dropping a very long chain
// of shared nodes recurses once per node.
constexpr size_t kMaxSaveDepth = 512;      // q without Q
// Text clips count here as well, since push_node checks the depth of each node it links. A Q that
// restores an earlier chain lowers the depth again, so a page may hold far more than 4096 such
// operators in total.
constexpr int kMaxChainDepth = 4096;       // cm, clips and ExtGStates in effect at once
constexpr int kMaxMarkDepth = 512;         // marked-content sections inside each other
// 65536 items: 32768 pairs of a string and a number just fit, and one more string makes the page
// unparseable.
constexpr int kMaxArrayItems = 1 << 16;    // strings and numbers of one TJ
// 2097152 operators, counted from the last painting operator, because paint empties the path.
constexpr size_t kMaxPathOps = 1 << 21;    // operators of one path

// Thrown when the content goes beyond the limits above.
struct TooDeep {};

// What q keeps and Q brings back. Marked content, the path under construction and the text
// matrices are not in it, so Q leaves those as they are.
struct Saved {
  std::shared_ptr<AbsoluteState> state;
  ChainRef chain;
};

// Turns the operator calls into page objects. The current state is shared and copied on write,
// while the chain and the marks are linked lists whose nodes point to their parents, so an object
// takes its whole surroundings by copying three pointers. The order in which the handlers call
// these methods is the order of the content, and the chain and the matrices depend on it.
class Parser {
 public:
  // The parser fills the caller's model through a reference, so the model has to outlive it.
  Parser(fz_context* ctx, PageModel& model) : ctx_(ctx), model_(model) {
    state_ = std::make_shared<AbsoluteState>();
  }

  // Absolute state, copied before a change when an object or a q still holds it.
  AbsoluteState& state() {
    // Two fills in a row share one state; a line width set between them forks it here, and the
    // first object keeps the old width. Writing to state_ without this step would change objects
    // already recorded.
    if (state_shared_) {
      state_ = std::make_shared<AbsoluteState>(*state_);
      state_shared_ = false;
    }
    return *state_;
  }
  // For reading only: it never forks the state, so it costs no copy.
  const AbsoluteState& current() const { return *state_; }

  // Records an object under the state, chain and marks in effect now. The object lives on the
  // heap, so the returned reference stays good when the list of objects grows, and the caller
  // fills in what is particular to its type.
  PageObject& add_object(int type) {
    auto object = std::make_unique<PageObject>();
    object->type = type;
    object->state = state_;
    // The object now holds this state, so the next change must go to a copy.
    state_shared_ = true;
    object->chain = chain_;
    object->marks = marks_;
    object->owner = &model_;
    model_.objects.push_back(std::move(object));
    return *model_.objects.back();
  }

  // Links a node in front of the current chain and gives it the matrix in effect after it. Nodes
  // already linked are not changed, so objects and saved states that hold an older chain are
  // unaffected.
  void push_node(std::shared_ptr<ChainNode> node) {
    node->parent = chain_;
    node->depth = chain_ ? chain_->depth + 1 : 1;
    if (node->depth > kMaxChainDepth) throw TooDeep();
    fz_matrix parent_ctm = chain_ ? chain_->ctm : fz_identity;
    // The new matrix applies before the ones already in effect. After a scale by 2, a translation
    // by 10 moves the origin by 20: the concatenation gives e = 10 * 2 + 0 = 20. Clips and
    // ExtGStates pass their parent's matrix on.
    node->ctm = node->kind == NodeKind::Cm ? fz_concat(node->cm, parent_ctm) : parent_ctm;
    chain_ = std::move(node);
  }

  // MuPDF draws buffered text at these points; text in a clip mode becomes a clip there.
  void flush_text() {
    // Modes 4 to 7 add the text to the clip. All shows buffered since the last flush go into one
    // node, because their glyphs form one clip together; a node for each would intersect them
    // instead.
    if (pending_glyphs_ && pending_mode_ >= 4 && !pending_members_.empty()) {
      auto node = std::make_shared<ChainNode>();
      node->kind = NodeKind::TextClip;
      node->members = std::move(pending_members_);
      // The shows get their link while node still points to the clip; the move in the next
      // statement empties it.
      for (auto& member : node->members) member.show->clip_node = node;
      push_node(std::move(node));
    }
    // Needed on both paths: text in other modes never enters the branch above, and a vector that
    // was moved from has no guaranteed content.
    pending_members_.clear();
    pending_glyphs_ = false;
  }

  // --- graphics state ---
  void q() {
    // The flush comes before the save so that a waiting text clip is part of the saved chain.
    // Flushed later, it would be lost at the matching Q although it was set before the q.
    flush_text();
    // Checked before the push: 512 open q are accepted and the next one ends the parse.
    if (stack_.size() >= kMaxSaveDepth) throw TooDeep();
    stack_.push_back({state_, chain_});
    state_shared_ = true;
  }
  void Q() {
    // A text clip still waiting goes onto the chain that is about to be replaced, so it ends with
    // this Q. Flushed after the restore, it would clip what follows outside the pair.
    flush_text();
    // A Q without a q changes nothing.
    if (stack_.empty()) return;
    state_ = std::move(stack_.back().state);
    chain_ = std::move(stack_.back().chain);
    stack_.pop_back();
    // The object drawn before the q may hold the restored state too. Assuming that it is shared
    // costs one copy at worst.
    state_shared_ = true;
  }
  // Each cm stays a node of its own with its operands, and push_node works out the combined
  // matrix.
  void cm(float a, float b, float c, float d, float e, float f) {
    flush_text();
    auto node = std::make_shared<ChainNode>();
    node->kind = NodeKind::Cm;
    node->cm = {a, b, c, d, e, f};
    push_node(std::move(node));
  }
  // Opens the span in which MuPDF reports the ExtGState's entries through the ordinary handlers,
  // such as op_w and op_Tf. Until gs_end they find gs() set and note their value in gs_ as well as
  // in the absolute state.
  void gs_begin(const char* name, pdf_obj* extgstate) {
    in_gs_ = true;
    gs_dict_ = extgstate;
    gs_ = GsEffects();
    gs_name_ = name ? name : "";
  }
  // Puts the collected effects into the chain as one node, even when no entry was noted. Handlers
  // that flushed text in between have pushed its clip already, so that clip comes before this
  // node.
  void gs_end() {
    in_gs_ = false;
    auto node = std::make_shared<ChainNode>();
    node->kind = NodeKind::Gs;
    node->gs_name = gs_name_;
    node->effects = std::move(gs_);
    push_node(std::move(node));
  }
  GsEffects* gs() { return in_gs_ ? &gs_ : nullptr; }
  // The dictionary is borrowed for the span between gs_begin and gs_end; outside it the stale
  // pointer is hidden behind null.
  pdf_obj* gs_dict() const { return in_gs_ ? gs_dict_ : nullptr; }
  // State operators that make MuPDF draw buffered text first.
  LineState& line_for_change() {
    flush_text();
    return state().line;
  }

  // --- paths ---
  void path_op(char op, float a = 0, float b = 0, float c = 0, float d = 0, float e = 0,
               float f = 0) {
    // The test comes before the append, so the path never grows past the limit.
    if (path_.size() >= kMaxPathOps) throw TooDeep();
    path_.push_back(PathOp{op, {a, b, c, d, e, f}});
  }
  // W and W* only leave a note, 1 for the nonzero rule and 2 for even-odd; the clip starts at the
  // next painting operator. The numbers run the other way round in paint's fill_mode.
  void clip(bool even_odd) { pending_clip_ = even_odd ? 2 : 1; }
  // Ends the current path. fill_mode is 0 for no fill, 1 for even-odd and 2 for nonzero; n passes
  // 0 without a stroke, which adds no object but still applies a waiting clip.
  void paint(int fill_mode, bool stroke, bool close) {
    if (fill_mode != 0 || stroke) {
      PageObject& object = add_object(FPDF_PAGEOBJ_PATH);
      // A copy, because the same path may be needed below as a clip.
      object.path = path_;
      object.fill_mode = fill_mode;
      object.stroke = stroke;
      object.close_before_paint = close;
    }
    // Comes after the object is added: in "W f" the fill is drawn under the old clip, and the new
    // one holds from the next object on.
    if (pending_clip_) {
      auto node = std::make_shared<ChainNode>();
      node->kind = NodeKind::Clip;
      node->clip_path = std::move(path_);
      node->even_odd = pending_clip_ == 2;
      push_node(std::move(node));
      pending_clip_ = 0;
    }
    // Also covers the path that was moved into the clip node, whose remaining content is
    // unspecified.
    path_.clear();
  }

  // --- text ---
  void BT() {
    // Both matrices start afresh in each block, and the new number ties the shows of one block
    // together. Positioning left over from before the BT is dropped, as it has no effect on the
    // new matrices.
    in_text_ = true;
    ++bt_id_;
    tm_ = fz_identity;
    tlm_ = fz_identity;
    position_ops_.clear();
  }
  // Text shown in a clip mode starts to clip here at the latest. Positioning operators after the
  // last show have nothing to place and are dropped.
  void ET() {
    flush_text();
    in_text_ = false;
    position_ops_.clear();
  }
  // Keeps each operator for the next show and also carries it out, so that a show holds both the
  // operators that led to it and the matrices they gave.
  void position(PositionOp::Kind kind, float a = 0, float b = 0, float c = 0, float d = 0,
                float e = 0, float f = 0) {
    position_ops_.push_back(PositionOp{kind, {a, b, c, d, e, f}});
    switch (kind) {
      case PositionOp::Td:
        pdf_tos_translate_like(a, b);
        break;
      case PositionOp::TD:
        // "0 -14 TD" sets a leading of 14 and moves down by 14, so a following T* moves down by 14
        // again.
        state().text.leading = -b;
        pdf_tos_translate_like(a, b);
        break;
      case PositionOp::Tm:
        tm_ = {a, b, c, d, e, f};
        tlm_ = tm_;
        break;
      case PositionOp::Tstar:
        tlm_ = fz_pre_translate(tlm_, 0, -current().text.leading);
        tm_ = tlm_;
        break;
      case PositionOp::TL:
        state().text.leading = a;
        break;
    }
  }
  // Moves start from the line matrix, not from where the glyphs ended: after a line that began at
  // x 20 and ran to x 60, "0 -14 Td" goes back to x 20. A translation of tm_ would start at 60.
  void pdf_tos_translate_like(float tx, float ty) {
    tlm_ = fz_pre_translate(tlm_, tx, ty);
    tm_ = tlm_;
  }

  // One text-showing operator: `array` for TJ, else the string.
  void show(pdf_obj* array, const char* str, size_t len) {
    // Records the operands and walks their codes to advance the text matrix. Without a font the
    // items are kept and an object is still added, but there are no glyphs and the matrix does not
    // move.
    auto show = std::make_shared<TextShow>();
    show->array = array != nullptr;
    show->position_ops = std::move(position_ops_);
    position_ops_.clear();
    // Taken before the first glyph; tm_after below takes the matrix once the whole operand has
    // been walked.
    show->tm_before = tm_;
    show->tlm_before = tlm_;
    // -1 marks text shown outside a BT and ET pair.
    show->bt_id = in_text_ ? bt_id_ : -1;

    // The reference holds for the whole method because nothing below calls state(), which could
    // replace the object behind it.
    const TextState& text = current().text;
    pdf_font_desc* font = text.font.get();
    // Tz is a percentage, so 100 becomes a factor of 1.
    const float scale = text.scale / 100;
    bool clip_member_added = false;

    auto show_string = [&](const unsigned char* buf, size_t length, int item) {
      const unsigned char* end = buf + length;
      while (buf < end) {
        unsigned int cpt = 0;
        // The font's encoding decides how many bytes a code takes, so the loop moves on by the
        // decoded width and not by single bytes.
        int w = pdf_decode_cmap(font->encoding, const_cast<unsigned char*>(buf),
                                const_cast<unsigned char*>(end), &cpt);
        buf += w;
        int cid = pdf_lookup_cmap(font->encoding, cpt);
        // A code without a CID is still listed among the glyphs below, but it neither counts as
        // buffered text nor advances the matrix.
        if (cid >= 0) {
          // Tr itself only stores the mode. The change takes effect at the first glyph shown in
          // the new mode, where the text buffered in the old one is flushed.
          if (pending_glyphs_ && pending_mode_ != text.render) {
            flush_text();
            clip_member_added = false;
          }
          pending_mode_ = text.render;
          pending_glyphs_ = true;
          // One member for each show, not for each glyph. It holds the state, so later changes
          // have to fork it.
          if (text.render >= 4 && !clip_member_added) {
            pending_members_.push_back(TextClipMember{show, state_});
            state_shared_ = true;
            clip_member_added = true;
          }
          float tx = 0, ty = 0;
          // With a width of 500, size 12, character spacing 1 and Tz 50, the advance is (0.5 * 12
          // + 1) * 0.5 = 3.5. Vertical writing moves along y instead, and Tz does not apply there.
          if (font->wmode == 0) {
            pdf_hmtx h = pdf_lookup_hmtx(ctx_, font, cid);
            float w0 = h.w * 0.001f;
            tx = (w0 * text.size + text.char_space) * scale;
          } else {
            pdf_vmtx v = pdf_lookup_vmtx(ctx_, font, cid);
            float w1 = v.w * 0.001f;
            ty = w1 * text.size + text.char_space;
          }
          // One translation for each glyph; adding up the advances first would round differently
          // and give another matrix.
          tm_ = fz_pre_translate(tm_, tx, ty);
        }
        // The item index tells which string of a TJ the glyph came from; it is 0 for a single
        // string.
        show->glyphs.push_back(Glyph{cpt, static_cast<uint8_t>(w), cid, item});
        // Word spacing belongs to the single-byte code 32. A code of 32 that is two bytes wide
        // does not get it.
        if (cpt == 32 && w == 1) space(text.word_space, font, scale);
      }
    };

    if (array) {
      int n = pdf_array_len(ctx_, array);
      // Tested before the reserve, so an oversized array costs no memory here.
      if (n > kMaxArrayItems) throw TooDeep();
      show->items.reserve(n);
      for (int i = 0; i < n; ++i) {
        pdf_obj* item = pdf_array_get(ctx_, array, i);
        TextItem entry;
        if (pdf_is_string(ctx_, item)) {
          const char* bytes = pdf_to_str_buf(ctx_, item);
          size_t length = pdf_to_str_len(ctx_, item);
          entry.bytes.assign(bytes, length);
          show->items.push_back(std::move(entry));
          if (font)
            show_string(reinterpret_cast<const unsigned char*>(bytes), length,
                        static_cast<int>(show->items.size()) - 1);
        } else {
          // Whatever is not a string is read as a number.
          float adjust = pdf_to_real(ctx_, item);
          entry.is_number = true;
          entry.is_integer = pdf_is_int(ctx_, item);
          entry.adjust = adjust;
          show->items.push_back(std::move(entry));
          // Positive numbers pull the next glyph back: 250 at size 12 gives -250 * 12 * 0.001 =
          // -3.
          if (font) space(-adjust * text.size * 0.001f, font, scale);
        }
      }
    } else {
      TextItem entry;
      entry.bytes.assign(str, len);
      show->items.push_back(std::move(entry));
      if (font) show_string(reinterpret_cast<const unsigned char*>(str), len, 0);
    }
    show->tm_after = tm_;

    // Added only after the walk, because a mode change in it may have pushed the clip of earlier
    // text, and this object is drawn under that clip. Its own clip is still waiting and does not
    // apply to it.
    PageObject& object = add_object(FPDF_PAGEOBJ_TEXT);
    object.text = std::move(show);
  }
  // Moves by an amount already in text space units. Only horizontal writing takes the Tz factor,
  // as with the glyph advances above.
  void space(float tadj, pdf_font_desc* font, float scale) {
    if (font->wmode == 0)
      tm_ = fz_pre_translate(tm_, tadj * scale, 0);
    else
      tm_ = fz_pre_translate(tm_, 0, tadj);
  }

  // --- marked content ---
  void begin_mark(const char* tag, std::string properties) {
    // Marks form a list of their own beside the chain, so sections and q/Q pairs may overlap
    // without disturbing each other. Objects keep the innermost node and reach the outer ones
    // through parent.
    auto node = std::make_shared<MarkNode>();
    node->parent = marks_;
    node->depth = marks_ ? marks_->depth + 1 : 1;
    if (node->depth > kMaxMarkDepth) throw TooDeep();
    node->tag = tag ? tag : "";
    node->properties = std::move(properties);
    marks_ = std::move(node);
  }
  void end_mark() {
    // An EMC without an open section is ignored.
    if (marks_) marks_ = marks_->parent;
  }

  fz_context* ctx() { return ctx_; }
  pdf_obj* page() const { return model_.page(); }
  void remember_font(pdf_font_desc* font, pdf_obj* dict) { model_.remember_font(ctx_, font, dict); }


 private:
  fz_context* ctx_;
  PageModel& model_;
  std::shared_ptr<AbsoluteState> state_;
  // True while an object, a saved entry or a text clip member may hold state_. Code that hands
  // state_ out has to set it, or a later change would reach back into what was recorded.
  bool state_shared_ = false;
  ChainRef chain_;
  MarkRef marks_;
  std::vector<Saved> stack_;
  // Operators since the last painting operator.
  std::vector<PathOp> path_;
  int pending_clip_ = 0;
  bool in_gs_ = false;
  GsEffects gs_;
  pdf_obj* gs_dict_ = nullptr;  // the ExtGState being applied, borrowed from the interpreter
  std::string gs_name_;
  bool in_text_ = false;
  int bt_id_ = 0;
  fz_matrix tm_ = fz_identity;
  // The start of the current line, from which Td, TD and T* move; tm_ runs ahead of it as glyphs
  // are shown.
  fz_matrix tlm_ = fz_identity;
  std::vector<PositionOp> position_ops_;
  // Has a meaning only while pending_glyphs_ is set.
  int pending_mode_ = 0;
  bool pending_glyphs_ = false;
  std::vector<TextClipMember> pending_members_;
};

// super has to stay the first member: MuPDF hands the handlers a pointer to it, and they cast that
// back to this struct. MuPDF allocates the memory without running constructors, so the members
// must be plain, and the parser is borrowed.
struct ModelProcessor {
  pdf_processor super;
  Parser* parser;
};

// Runs `body` on the parser. A C++ failure becomes a MuPDF error only after every C++ object of
// this frame is gone; the lambdas capture by reference and need no destructor.
// Runs `body` on the parser; false when it failed. Nothing escapes into MuPDF's C frames.
template <class Body>
bool run_body(pdf_processor* proc, Body&& body) {
  // A crossed limit and a failed allocation both end as false, which the callers turn into one
  // generic MuPDF error.
  try {
    body(*reinterpret_cast<ModelProcessor*>(proc)->parser);
    return true;
  } catch (...) {
    return false;
  }
}

// fz_throw jumps out without running destructors, so it is called here, after run_body has
// returned and its objects are gone.
template <class Body>
void run(fz_context* ctx, pdf_processor* proc, Body&& body) {
  if (!run_body(proc, body)) fz_throw(ctx, FZ_ERROR_GENERIC, "the page's objects could not be read");
}

// Frees what print_obj allocated, then fails the parse when the body failed.
void finish_printed(fz_context* ctx, char* text, bool ok) {
  // The free comes first because fz_throw does not return.
  fz_free(ctx, text);
  if (!ok) fz_throw(ctx, FZ_ERROR_GENERIC, "the page's objects could not be read");
}

// Builds a whole new colour, so the space, values and pattern set before are all replaced.
ColorState device_color(const char* space, std::initializer_list<float> values) {
  ColorState color;
  color.space = space;
  color.values.assign(values);
  return color;
}

// --- general graphics state ---
void op_w(fz_context* ctx, pdf_processor* proc, float v) {
  // Serves both the w operator and the line width of an ExtGState. The value goes into the
  // absolute state in both cases, and inside an ExtGState also into its effects, where the mask
  // bit says that the entry was present. The handlers below follow the same pattern.
  run(ctx, proc, [&](Parser& p) {
    p.line_for_change().width = v;
    if (auto* g = p.gs()) { g->mask |= GsEffects::kWidth; g->line.width = v; }
  });
}
void op_j(fz_context* ctx, pdf_processor* proc, int v) {
  run(ctx, proc, [&](Parser& p) {
    p.line_for_change().join = v;
    if (auto* g = p.gs()) { g->mask |= GsEffects::kJoin; g->line.join = v; }
  });
}
void op_J(fz_context* ctx, pdf_processor* proc, int v) {
  run(ctx, proc, [&](Parser& p) {
    p.line_for_change().cap = v;
    if (auto* g = p.gs()) { g->mask |= GsEffects::kCap; g->line.cap = v; }
  });
}
void op_M(fz_context* ctx, pdf_processor* proc, float v) {
  run(ctx, proc, [&](Parser& p) {
    p.line_for_change().miter = v;
    if (auto* g = p.gs()) { g->mask |= GsEffects::kMiter; g->line.miter = v; }
  });
}

void op_d(fz_context* ctx, pdf_processor* proc, pdf_obj* array, float phase) {
  // The array is printed before the C++ body starts, since a MuPDF error there would jump over
  // destructors. The text belongs to this function until finish_printed frees it.
  size_t length = 0;
  char* text = print_obj(ctx, array, &length);
  bool ok = run_body(proc, [&](Parser& p) {
    LineState& line = p.line_for_change();
    // An empty result is stored as an empty array, which means a solid line.
    line.dash = length ? std::string(text, length) : std::string("[]");
    line.dash_phase = phase;
    if (auto* g = p.gs()) {
      g->mask |= GsEffects::kDash;
      g->line.dash = line.dash;
      g->line.dash_phase = phase;
    }
  });
  finish_printed(ctx, text, ok);
}
void op_ri(fz_context* ctx, pdf_processor* proc, const char* intent) {
  run(ctx, proc, [&](Parser& p) {
    p.flush_text();
    p.state().intent = intent ? intent : "";
    if (auto* g = p.gs()) { g->mask |= GsEffects::kIntent; g->intent = p.current().intent; }
  });
}
void op_i(fz_context* ctx, pdf_processor* proc, float v) {
  run(ctx, proc, [&](Parser& p) {
    p.state().flatness = v;
    if (auto* g = p.gs()) { g->mask |= GsEffects::kFlatness; g->flatness = v; }
  });
}
void op_gs_begin(fz_context* ctx, pdf_processor* proc, const char* name, pdf_obj* extgstate) {
  run(ctx, proc, [&](Parser& p) { p.gs_begin(name, extgstate); });
}
void op_gs_end(fz_context* ctx, pdf_processor* proc) {
  run(ctx, proc, [&](Parser& p) { p.gs_end(); });
}
// Blend mode and alpha can be set only by an ExtGState, not by an operator of their own. They are
// therefore kept in the chain node alone and have no copy in the absolute state.
void op_gs_BM(fz_context* ctx, pdf_processor* proc, const char* blend) {
  run(ctx, proc, [&](Parser& p) {
    p.flush_text();
    if (auto* g = p.gs()) { g->mask |= GsEffects::kBlend; g->blend = blend ? blend : ""; }
  });
}
void op_gs_ca(fz_context* ctx, pdf_processor* proc, float alpha) {
  run(ctx, proc, [&](Parser& p) {
    p.flush_text();
    if (auto* g = p.gs()) { g->mask |= GsEffects::kFillAlpha; g->fill_alpha = alpha; }
  });
}
void op_gs_CA(fz_context* ctx, pdf_processor* proc, float alpha) {
  run(ctx, proc, [&](Parser& p) {
    p.flush_text();
    if (auto* g = p.gs()) { g->mask |= GsEffects::kStrokeAlpha; g->stroke_alpha = alpha; }
  });
}
void op_gs_SMask(fz_context* ctx, pdf_processor* proc, pdf_obj* smask, pdf_obj*, float*, int) {
  run(ctx, proc, [&](Parser& p) {
    p.flush_text();
    // Notes that there is a mask, not which one; the node's gs_name leads back to the ExtGState.
    if (auto* g = p.gs(); g && smask) g->mask |= GsEffects::kSoftMask;
  });
}
// Stands in for the overprint entries. Their values are not kept, but buffered text is drawn at
// this point, so a text clip has to enter the chain here.
void op_gs_flag(fz_context* ctx, pdf_processor* proc, int) {
  run(ctx, proc, [&](Parser& p) { p.flush_text(); });
}
void op_gs_UseBlackPtComp(fz_context* ctx, pdf_processor* proc, pdf_obj*) {
  run(ctx, proc, [&](Parser& p) { p.flush_text(); });
}

// --- special graphics state ---
void op_q(fz_context* ctx, pdf_processor* proc) {
  run(ctx, proc, [&](Parser& p) { p.q(); });
}
void op_Q(fz_context* ctx, pdf_processor* proc) {
  run(ctx, proc, [&](Parser& p) { p.Q(); });
}
void op_cm(fz_context* ctx, pdf_processor* proc, float a, float b, float c, float d, float e,
           float f) {
  run(ctx, proc, [&](Parser& p) { p.cm(a, b, c, d, e, f); });
}

// --- paths ---
void op_m(fz_context* ctx, pdf_processor* proc, float x, float y) {
  run(ctx, proc, [&](Parser& p) { p.path_op('m', x, y); });
}
void op_l(fz_context* ctx, pdf_processor* proc, float x, float y) {
  run(ctx, proc, [&](Parser& p) { p.path_op('l', x, y); });
}
void op_c(fz_context* ctx, pdf_processor* proc, float a, float b, float c, float d, float e,
          float f) {
  run(ctx, proc, [&](Parser& p) { p.path_op('c', a, b, c, d, e, f); });
}
void op_v(fz_context* ctx, pdf_processor* proc, float a, float b, float c, float d) {
  run(ctx, proc, [&](Parser& p) { p.path_op('v', a, b, c, d); });
}
void op_y(fz_context* ctx, pdf_processor* proc, float a, float b, float c, float d) {
  run(ctx, proc, [&](Parser& p) { p.path_op('y', a, b, c, d); });
}
void op_h(fz_context* ctx, pdf_processor* proc) {
  run(ctx, proc, [&](Parser& p) { p.path_op('h'); });
}
// Kept as one operator with width and height, not broken up into lines.
void op_re(fz_context* ctx, pdf_processor* proc, float x, float y, float w, float h) {
  run(ctx, proc, [&](Parser& p) { p.path_op('r', x, y, w, h); });
}
void op_S(fz_context* ctx, pdf_processor* proc) {
  run(ctx, proc, [&](Parser& p) { p.paint(0, true, false); });
}
// Closing is a flag on the object, not an added 'h', so the path holds just the operators that
// were read.
void op_s(fz_context* ctx, pdf_processor* proc) {
  run(ctx, proc, [&](Parser& p) { p.paint(0, true, true); });
}
void op_f(fz_context* ctx, pdf_processor* proc) {
  run(ctx, proc, [&](Parser& p) { p.paint(2, false, false); });
}
void op_fstar(fz_context* ctx, pdf_processor* proc) {
  run(ctx, proc, [&](Parser& p) { p.paint(1, false, false); });
}
void op_B(fz_context* ctx, pdf_processor* proc) {
  run(ctx, proc, [&](Parser& p) { p.paint(2, true, false); });
}
void op_Bstar(fz_context* ctx, pdf_processor* proc) {
  run(ctx, proc, [&](Parser& p) { p.paint(1, true, false); });
}
void op_b(fz_context* ctx, pdf_processor* proc) {
  run(ctx, proc, [&](Parser& p) { p.paint(2, true, true); });
}
void op_bstar(fz_context* ctx, pdf_processor* proc) {
  run(ctx, proc, [&](Parser& p) { p.paint(1, true, true); });
}
void op_n(fz_context* ctx, pdf_processor* proc) {
  run(ctx, proc, [&](Parser& p) { p.paint(0, false, false); });
}
void op_W(fz_context* ctx, pdf_processor* proc) {
  run(ctx, proc, [&](Parser& p) { p.clip(false); });
}
void op_Wstar(fz_context* ctx, pdf_processor* proc) {
  run(ctx, proc, [&](Parser& p) { p.clip(true); });
}

// --- text ---
void op_BT(fz_context* ctx, pdf_processor* proc) {
  run(ctx, proc, [&](Parser& p) { p.BT(); });
}
void op_ET(fz_context* ctx, pdf_processor* proc) {
  run(ctx, proc, [&](Parser& p) { p.ET(); });
}
// The text parameters change without a flush: text already shown holds its own state, and a new
// render mode is noticed in show.
void op_Tc(fz_context* ctx, pdf_processor* proc, float v) {
  run(ctx, proc, [&](Parser& p) { p.state().text.char_space = v; });
}
void op_Tw(fz_context* ctx, pdf_processor* proc, float v) {
  run(ctx, proc, [&](Parser& p) { p.state().text.word_space = v; });
}
void op_Tz(fz_context* ctx, pdf_processor* proc, float v) {
  run(ctx, proc, [&](Parser& p) { p.state().text.scale = v; });
}
// Goes through position so that it keeps its place among the moves; a T* depends on the leading
// set before it.
void op_TL(fz_context* ctx, pdf_processor* proc, float v) {
  run(ctx, proc, [&](Parser& p) { p.position(PositionOp::TL, v); });
}
// The font dictionary behind a Tf (or an ExtGState's /Font), so the font's own entries can be
// read later. Page-level text only: the resources are the page's. Null when it cannot be found.
pdf_obj* font_dictionary(fz_context* ctx, pdf_obj* page, pdf_obj* extgstate, const char* name) {
  // Assigned inside fz_try and read after a possible jump, hence fz_var. The result is borrowed
  // from the document.
  pdf_obj* dict = nullptr;
  fz_var(dict);
  fz_try(ctx) {
    if (extgstate) {
      // The Font entry of an ExtGState is an array of the font and its size.
      dict = pdf_array_get(ctx, pdf_dict_get(ctx, extgstate, PDF_NAME(Font)), 0);
    } else if (name) {
      pdf_obj* resources = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
      dict = pdf_dict_gets(ctx, pdf_dict_get(ctx, resources, PDF_NAME(Font)), name);
    }
    if (!pdf_is_dict(ctx, dict)) dict = nullptr;
  }
  fz_catch(ctx) { dict = nullptr; }
  return dict;
}

void op_Tf(fz_context* ctx, pdf_processor* proc, const char* name, pdf_font_desc* font,
           float size) {
  Parser& parser = *reinterpret_cast<ModelProcessor*>(proc)->parser;
  // Looked up before the body runs, which keeps MuPDF's error handling out of the C++ lambda.
  pdf_obj* dict = font ? font_dictionary(ctx, parser.page(), parser.gs_dict(), name) : nullptr;
  run(ctx, proc, [&](Parser& p) {
    p.remember_font(font, dict);
    TextState& text = p.state().text;
    bool from_gs = p.gs() != nullptr;
    // A font from an ExtGState has no resource name, so the name is emptied and the flag tells the
    // two cases apart.
    text.font_name = from_gs ? std::string() : std::string(name ? name : "");
    text.font_from_gs = from_gs;
    text.size = size;
    text.font = share_font(ctx, font);
    if (auto* g = p.gs()) {
      g->mask |= GsEffects::kFont;
      g->font_size = size;
      g->font = text.font;
    }
  });
}
void op_Tr(fz_context* ctx, pdf_processor* proc, int v) {
  run(ctx, proc, [&](Parser& p) { p.state().text.render = v; });
}
void op_Ts(fz_context* ctx, pdf_processor* proc, float v) {
  run(ctx, proc, [&](Parser& p) { p.state().text.rise = v; });
}
void op_Td(fz_context* ctx, pdf_processor* proc, float x, float y) {
  run(ctx, proc, [&](Parser& p) { p.position(PositionOp::Td, x, y); });
}
void op_TD(fz_context* ctx, pdf_processor* proc, float x, float y) {
  run(ctx, proc, [&](Parser& p) { p.position(PositionOp::TD, x, y); });
}
void op_Tm(fz_context* ctx, pdf_processor* proc, float a, float b, float c, float d, float e,
           float f) {
  run(ctx, proc, [&](Parser& p) { p.position(PositionOp::Tm, a, b, c, d, e, f); });
}
void op_Tstar(fz_context* ctx, pdf_processor* proc) {
  run(ctx, proc, [&](Parser& p) { p.position(PositionOp::Tstar); });
}
void op_TJ(fz_context* ctx, pdf_processor* proc, pdf_obj* array) {
  // A TJ with a plain string is shown like a Tj; an operand of another type adds no object.
  if (!pdf_is_array(ctx, array)) {
    if (pdf_is_string(ctx, array)) {
      const char* str = pdf_to_str_buf(ctx, array);
      size_t len = pdf_to_str_len(ctx, array);
      run(ctx, proc, [&](Parser& p) { p.show(nullptr, str, len); });
    }
    return;
  }
  run(ctx, proc, [&](Parser& p) { p.show(array, nullptr, 0); });
}
void op_Tj(fz_context* ctx, pdf_processor* proc, char* str, size_t len) {
  run(ctx, proc, [&](Parser& p) { p.show(nullptr, str, len); });
}
void op_squote(fz_context* ctx, pdf_processor* proc, char* str, size_t len) {
  // Equals T* followed by Tj, and the move is recorded as a T*.
  run(ctx, proc, [&](Parser& p) {
    p.position(PositionOp::Tstar);
    p.show(nullptr, str, len);
  });
}
void op_dquote(fz_context* ctx, pdf_processor* proc, float aw, float ac, char* str, size_t len) {
  run(ctx, proc, [&](Parser& p) {
    // The spacings are set before the show, so they apply to this string and stay in effect after
    // it.
    p.state().text.word_space = aw;
    p.state().text.char_space = ac;
    p.position(PositionOp::Tstar);
    p.show(nullptr, str, len);
  });
}

// --- colour ---
ColorState initial_color(fz_context* ctx, const char* name, fz_colorspace* cs) {
  // Empty values stand for the initial colour of the space, which differs between spaces and is
  // not worked out here.
  ColorState color;
  color.space = name ? name : "DeviceGray";
  color.values.clear();  // the space's initial colour
  return color;
}
void op_CS(fz_context* ctx, pdf_processor* proc, const char* name, fz_colorspace* cs) {
  run(ctx, proc, [&](Parser& p) {
    p.flush_text();
    p.state().stroke = initial_color(ctx, name, cs);
  });
}
void op_cs(fz_context* ctx, pdf_processor* proc, const char* name, fz_colorspace* cs) {
  run(ctx, proc, [&](Parser& p) {
    p.flush_text();
    p.state().fill = initial_color(ctx, name, cs);
  });
}
// Leaves the space as the last cs or CS set it. The values are the tint of an uncoloured pattern;
// a count of zero or less leaves none.
void set_pattern(ColorState& color, const char* name, int n, const float* values) {
  color.pattern = name ? name : "";
  color.values.assign(values, values + (n > 0 ? n : 0));
}
void op_SC_pattern(fz_context* ctx, pdf_processor* proc, const char* name, pdf_pattern*, int n,
                   float* color) {
  run(ctx, proc, [&](Parser& p) {
    p.flush_text();
    set_pattern(p.state().stroke, name, n, color);
  });
}
void op_sc_pattern(fz_context* ctx, pdf_processor* proc, const char* name, pdf_pattern*, int n,
                   float* color) {
  run(ctx, proc, [&](Parser& p) {
    p.flush_text();
    set_pattern(p.state().fill, name, n, color);
  });
}
// A shading is named like a pattern but takes no tint values.
void op_SC_shade(fz_context* ctx, pdf_processor* proc, const char* name, fz_shade*) {
  run(ctx, proc, [&](Parser& p) {
    p.flush_text();
    set_pattern(p.state().stroke, name, 0, nullptr);
  });
}
void op_sc_shade(fz_context* ctx, pdf_processor* proc, const char* name, fz_shade*) {
  run(ctx, proc, [&](Parser& p) {
    p.flush_text();
    set_pattern(p.state().fill, name, 0, nullptr);
  });
}
void op_SC_color(fz_context* ctx, pdf_processor* proc, int n, float* color) {
  run(ctx, proc, [&](Parser& p) {
    p.flush_text();
    ColorState& c = p.state().stroke;
    c.values.assign(color, color + (n > 0 ? n : 0));
    // Plain components end the use of a pattern; otherwise its name would stay beside the new
    // values.
    c.pattern.clear();
  });
}
void op_sc_color(fz_context* ctx, pdf_processor* proc, int n, float* color) {
  run(ctx, proc, [&](Parser& p) {
    p.flush_text();
    ColorState& c = p.state().fill;
    c.values.assign(color, color + (n > 0 ? n : 0));
    c.pattern.clear();
  });
}
void op_G(fz_context* ctx, pdf_processor* proc, float g) {
  run(ctx, proc, [&](Parser& p) { p.flush_text(); p.state().stroke = device_color("DeviceGray", {g}); });
}
void op_g(fz_context* ctx, pdf_processor* proc, float g) {
  run(ctx, proc, [&](Parser& p) { p.flush_text(); p.state().fill = device_color("DeviceGray", {g}); });
}
void op_RG(fz_context* ctx, pdf_processor* proc, float r, float g, float b) {
  run(ctx, proc, [&](Parser& p) { p.flush_text(); p.state().stroke = device_color("DeviceRGB", {r, g, b}); });
}
void op_rg(fz_context* ctx, pdf_processor* proc, float r, float g, float b) {
  run(ctx, proc, [&](Parser& p) { p.flush_text(); p.state().fill = device_color("DeviceRGB", {r, g, b}); });
}
void op_K(fz_context* ctx, pdf_processor* proc, float c, float m, float y, float k) {
  run(ctx, proc, [&](Parser& p) { p.flush_text(); p.state().stroke = device_color("DeviceCMYK", {c, m, y, k}); });
}
void op_k(fz_context* ctx, pdf_processor* proc, float c, float m, float y, float k) {
  run(ctx, proc, [&](Parser& p) { p.flush_text(); p.state().fill = device_color("DeviceCMYK", {c, m, y, k}); });
}

// --- images, shadings, forms ---
void op_BI(fz_context* ctx, pdf_processor* proc, fz_image* image, const char* colorspace) {
  // An inline image has no resource name, so the object holds the image itself. An image drawn
  // with Do holds just its name.
  run(ctx, proc, [&](Parser& p) {
    PageObject& object = p.add_object(FPDF_PAGEOBJ_IMAGE);
    object.inline_image = share_image(ctx, image);
    object.inline_colorspace = colorspace ? colorspace : "";
  });
}
void op_sh(fz_context* ctx, pdf_processor* proc, const char* name, fz_shade*) {
  run(ctx, proc, [&](Parser& p) {
    p.add_object(FPDF_PAGEOBJ_SHADING).resource_name = name ? name : "";
  });
}
void op_Do_image(fz_context* ctx, pdf_processor* proc, const char* name, fz_image*) {
  run(ctx, proc, [&](Parser& p) {
    p.add_object(FPDF_PAGEOBJ_IMAGE).resource_name = name ? name : "";
  });
}
// A form is one object known by its name; its own content is not walked, so its operators never
// reach this parser.
void op_Do_form(fz_context* ctx, pdf_processor* proc, const char* name, pdf_obj*, pdf_obj*) {
  run(ctx, proc, [&](Parser& p) {
    p.add_object(FPDF_PAGEOBJ_FORM).resource_name = name ? name : "";
  });
}

// --- marked content ---
void op_BMC(fz_context* ctx, pdf_processor* proc, const char* tag) {
  run(ctx, proc, [&](Parser& p) { p.begin_mark(tag, std::string()); });
}
void op_BDC(fz_context* ctx, pdf_processor* proc, const char* tag, pdf_obj* raw, pdf_obj*) {
  size_t length = 0;
  // Prints the operand as it stands in the content, so a name that points into the page's
  // resources stays a name.
  char* text = print_obj(ctx, raw, &length);
  bool ok = run_body(proc, [&](Parser& p) { p.begin_mark(tag, text ? std::string(text, length) : std::string()); });
  finish_printed(ctx, text, ok);
}
void op_EMC(fz_context* ctx, pdf_processor* proc) {
  run(ctx, proc, [&](Parser& p) { p.end_mark(); });
}
void op_END(fz_context* ctx, pdf_processor* proc) {
  // Content may end without an ET, and text still buffered then has to be flushed as well.
  run(ctx, proc, [&](Parser& p) { p.flush_text(); });
}

// A handler takes part only if it is listed here; MuPDF passes over operators whose entry is null.
void install(pdf_processor& s) {
  s.op_w = op_w; s.op_j = op_j; s.op_J = op_J; s.op_M = op_M; s.op_d = op_d; s.op_ri = op_ri;
  s.op_i = op_i; s.op_gs_begin = op_gs_begin; s.op_gs_BM = op_gs_BM; s.op_gs_ca = op_gs_ca;
  s.op_gs_CA = op_gs_CA; s.op_gs_SMask = op_gs_SMask; s.op_gs_end = op_gs_end;
  s.op_q = op_q; s.op_Q = op_Q; s.op_cm = op_cm;
  s.op_m = op_m; s.op_l = op_l; s.op_c = op_c; s.op_v = op_v; s.op_y = op_y; s.op_h = op_h;
  s.op_re = op_re;
  // F is the older spelling of f and shares its handler.
  s.op_S = op_S; s.op_s = op_s; s.op_F = op_f; s.op_f = op_f; s.op_fstar = op_fstar;
  s.op_B = op_B; s.op_Bstar = op_Bstar; s.op_b = op_b; s.op_bstar = op_bstar; s.op_n = op_n;
  s.op_W = op_W; s.op_Wstar = op_Wstar;
  s.op_BT = op_BT; s.op_ET = op_ET;
  s.op_Tc = op_Tc; s.op_Tw = op_Tw; s.op_Tz = op_Tz; s.op_TL = op_TL; s.op_Tf = op_Tf;
  s.op_Tr = op_Tr; s.op_Ts = op_Ts;
  s.op_Td = op_Td; s.op_TD = op_TD; s.op_Tm = op_Tm; s.op_Tstar = op_Tstar;
  s.op_TJ = op_TJ; s.op_Tj = op_Tj; s.op_squote = op_squote; s.op_dquote = op_dquote;
  s.op_CS = op_CS; s.op_cs = op_cs; s.op_SC_pattern = op_SC_pattern;
  s.op_sc_pattern = op_sc_pattern; s.op_SC_shade = op_SC_shade; s.op_sc_shade = op_sc_shade;
  s.op_SC_color = op_SC_color; s.op_sc_color = op_sc_color;
  s.op_G = op_G; s.op_g = op_g; s.op_RG = op_RG; s.op_rg = op_rg; s.op_K = op_K; s.op_k = op_k;
  s.op_BI = op_BI; s.op_sh = op_sh; s.op_Do_image = op_Do_image; s.op_Do_form = op_Do_form;
  s.op_BMC = op_BMC; s.op_BDC = op_BDC; s.op_EMC = op_EMC;
  s.op_gs_OP = op_gs_flag; s.op_gs_op = op_gs_flag; s.op_gs_OPM = op_gs_flag;
  s.op_gs_UseBlackPtComp = op_gs_UseBlackPtComp;
  s.op_END = op_END;
  s.usage = nullptr;  // hidden optional content is read too, and stays hidden when written
}

// Runs the interpreter; no C++ object with a destructor lives in this frame.
bool interpret(fz_context* ctx, pdf_document* doc, pdf_obj* page, Parser* parser, fz_cookie* cookie,
               int* code) {
  pdf_processor* proc = nullptr;
  bool ok = true;
  // Both change inside fz_try and are read after a possible jump, so they must not stay in
  // registers.
  fz_var(proc);
  fz_var(ok);
  fz_try(ctx) {
    auto* mp = static_cast<ModelProcessor*>(pdf_new_processor(ctx, sizeof(ModelProcessor)));
    proc = &mp->super;
    mp->parser = parser;
    install(mp->super);
    // Resources may come from a parent node of the page tree, while Contents belongs to the page
    // itself.
    pdf_obj* resources = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
    pdf_obj* contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
    pdf_process_contents(ctx, proc, doc, resources, contents, cookie);
    // MuPDF ends an aborted stream as if it had ended there: a page read in part is no page.
    if (cookie && __atomic_load_n(&cookie->abort, __ATOMIC_RELAXED))
      fz_throw(ctx, FZ_ERROR_ABORT, "out of time");
    pdf_close_processor(ctx, proc);
  }
  // Frees the processor but not the parser, which belongs to the caller. proc is still null when
  // its creation failed.
  fz_always(ctx) { pdf_drop_processor(ctx, proc); }
  fz_catch(ctx) {
    ok = false;
    *code = fz_caught(ctx);
  }
  return ok;
}

}  // namespace

// On false the model may already hold the objects read before the failure, so the caller has to
// discard it.
bool run_content_parser(fz_context* ctx, pdf_document* doc, pdf_obj* page, PageModel& model,
                        std::string* error, fz_cookie* cookie) {
  // The parser lives in this frame, which MuPDF's jumps never cross, so its destructor runs after
  // a failed parse too.
  Parser parser(ctx, model);
  int code = 0;
  if (!interpret(ctx, doc, page, &parser, cookie, &code)) {
    // The abort flag is set from outside while the parse runs, hence the atomic read. It takes
    // precedence over the error code in choosing the message.
    const bool out_of_time = cookie && __atomic_load_n(&cookie->abort, __ATOMIC_RELAXED);
    if (error) {
      *error = out_of_time             ? PageModel::kOutOfTime
               : code == FZ_ERROR_MEMORY ? PageModel::kOutOfMemory
                                         : "The page's content could not be read.";
    }
    return false;
  }
  return true;
}

}  // namespace folvane_pdf::model
