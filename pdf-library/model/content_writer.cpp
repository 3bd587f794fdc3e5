// Writing a page's objects as one content stream.
//
// Objects are written in list order. Before each one the written state is moved to the object's
// state: first the marked-content sections, then the cumulative chain (back to a q of ours with
// Q, then the missing nodes after a new q), then only the absolute-state operators that differ.
// Cumulative state only ever changes inside a q of our own, so any later object can get back to
// the default state. Text keeps its original relative positioning operators whenever they lead,
// from the text and line matrices this stream has really set, to the ones the object was parsed
// with; otherwise it gets an absolute Tm. Marked-content sections that begin and end inside one
// text object are written inside its BT, so a ligature's ActualText span does not split a line.
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

#include "model/inline_image_data.hpp"
#include "model/number_spellings.hpp"
#include "model/number_text.hpp"
#include "model/page_model.hpp"
#include "pdfium_interface.h"

namespace folvane_pdf::model {
namespace {

// Content that written again would not be drawn the same: text shown with no font (it draws
// nothing, but once the written stream has set a font only a Q could take it away again), inline
// image data that would lose its filter or be cut short, a number of 2^31 or more.
struct NotWritableAgain : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The cookie the page is written under was aborted: the change is out of time.
struct OutOfTime {};

bool same_matrix(const fz_matrix& a, const fz_matrix& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

pdf_obj* new_extgstate(fz_context* ctx, pdf_document* doc, float fill_alpha, float stroke_alpha,
                       const char* blend) {
  pdf_obj* ref = nullptr;
  pdf_obj* dict = nullptr;
  fz_var(ref);
  fz_var(dict);
  fz_try(ctx) {
    dict = pdf_new_dict(ctx, doc, 4);
    pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(ExtGState));
    pdf_dict_put_real(ctx, dict, PDF_NAME(ca), fill_alpha);
    pdf_dict_put_real(ctx, dict, PDF_NAME(CA), stroke_alpha);
    if (blend && *blend) pdf_dict_put_name(ctx, dict, PDF_NAME(BM), blend);
    ref = pdf_add_object(ctx, doc, dict);
  }
  fz_always(ctx) { pdf_drop_obj(ctx, dict); }
  fz_catch(ctx) { ref = nullptr; }
  return ref;
}

// Names already used in one resource category of the page; nothing here calls into MuPDF in a
// way that can throw.
std::set<std::string> resource_names(fz_context* ctx, pdf_obj* page, pdf_obj* category) {
  std::set<std::string> names;
  pdf_obj* resources = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
  pdf_obj* dict = pdf_dict_get(ctx, resources, category);
  int n = pdf_dict_len(ctx, dict);
  for (int i = 0; i < n; ++i) {
    const char* name = pdf_to_name(ctx, pdf_dict_get_key(ctx, dict, i));
    if (name) names.insert(name);
  }
  return names;
}

class Writer {
 public:
  Writer(PageModel& model, PageModel::Output& output, bool make_resources, fz_cookie* cookie = nullptr)
      : ctx_(model.ctx()), model_(model), out_(output.content), output_(output),
        make_resources_(make_resources), cookie_(cookie),
        spellings_(NumberSpellings::of_page(ctx_, model.doc(), model.page(), cookie)) {
    xobject_names_ = resource_names(ctx_, model.page(), PDF_NAME(XObject));
    extgstate_names_ = resource_names(ctx_, model.page(), PDF_NAME(ExtGState));
    font_names_ = resource_names(ctx_, model.page(), PDF_NAME(Font));
    out_.reserve(model.objects.size() * 48);
  }

  void write_all() {
    // BTs that show text in a clip mode need a q of ours before them, so the clip can be undone.
    for (auto& object : model_.objects) {
      if (object->type == FPDF_PAGEOBJ_TEXT && object->text && object->state &&
          object->state->text.render >= 4)
        clip_groups_.insert(object->text->bt_id);
    }
    for (auto& object : model_.objects) {
      if (cookie_ && __atomic_load_n(&cookie_->abort, __ATOMIC_RELAXED)) throw OutOfTime();
      write_object(*object);
    }
    end_text();
    set_marks({});
    while (!q_levels_.empty()) pop_q();
  }

 private:
  struct QLevel {
    size_t chain_length;
    AbsoluteState state;
  };

  // ---------- small writers ----------
  void num(float v) {
    append_spelled(v);
    out_ += ' ';
  }
  // The content's own spelling of the number when it has one, else the shortest exact text.
  void append_spelled(float v) {
    // MuPDF reads a number of 2^31 or more back wrapped around, points or not; such a position
    // only arises from arithmetic on absurd operands, and cannot be written.
    if (!std::isfinite(v) || std::fabs(v) >= 2147483648.0f)
      throw NotWritableAgain("a number readers cannot read back");
    std::string_view spelling = v != 0.0f ? spellings_.find(v) : std::string_view();
    if (!spelling.empty()) out_ += spelling;
    else append_number(out_, v);
  }
  void op(const char* text) {
    out_ += text;
    out_ += '\n';
  }
  void name(const std::string& n) {
    append_pdf_name(out_, n);
    out_ += ' ';
  }

  // ---------- MuPDF's text flushing, as the renderer will see our stream ----------
  // The clip MuPDF makes of the buffered text: the clip the shows were read into when they are
  // still all of it, else one no object asks for. A clip whose node is gone (nothing drawn after
  // it held it) is one no object asks for too.
  ChainRef flush_target() const {
    if (!pending_glyphs_ || pending_mode_ < 4 || pending_shows_.empty()) return nullptr;
    ChainRef node = pending_shows_.front()->clip_node.lock();
    if (!pending_pristine_ || !node || node->members.size() != pending_shows_.size())
      return alien_;
    for (size_t i = 0; i < pending_shows_.size(); ++i)
      if (node->members[i].show.get() != pending_shows_[i]) return alien_;
    return node;
  }
  void flush() {
    if (ChainRef node = flush_target()) {
      chain_.push_back(node.get());
      flushed_clips_.push_back(std::move(node));
    }
    pending_glyphs_ = false;
    pending_shows_.clear();
    pending_pristine_ = true;
  }
  // Every state operator but the text ones makes MuPDF draw buffered text first.
  void state_op_written() {
    if (in_text_) flush();
  }

  // ---------- q / Q ----------
  void push_q() {
    op("q");
    q_levels_.push_back(QLevel{chain_.size(), state_});
  }
  void pop_q() {
    op("Q");
    chain_.resize(q_levels_.back().chain_length);
    state_ = std::move(q_levels_.back().state);
    q_levels_.pop_back();
  }

  // ---------- text objects ----------
  void begin_text() {
    op("BT");
    in_text_ = true;
    bt_mark_base_ = marks_.size();
    tm_ = fz_identity;
    tlm_ = fz_identity;
    tm_known_ = true;
    pending_glyphs_ = false;
    pending_shows_.clear();
    pending_pristine_ = true;
  }
  void end_text() {
    if (!in_text_) return;
    flush();
    // Sections opened inside this BT end before its ET.
    while (marks_.size() > bt_mark_base_) {
      op("EMC");
      marks_.pop_back();
    }
    op("ET");
    in_text_ = false;
  }

  // ---------- marked content ----------
  void set_marks(const std::vector<const MarkNode*>& target) {
    size_t common = 0;
    while (common < marks_.size() && common < target.size() && marks_[common] == target[common])
      ++common;
    while (marks_.size() > common) {
      op("EMC");
      marks_.pop_back();
    }
    for (size_t i = common; i < target.size(); ++i) {
      const MarkNode* mark = target[i];
      name(mark->tag);
      if (mark->properties.empty()) {
        op("BMC");
      } else {
        out_ += mark->properties;
        out_ += ' ';
        op("BDC");
      }
      marks_.push_back(mark);
    }
  }

  // ---------- chain ----------
  bool chain_is_prefix_of(const std::vector<const ChainNode*>& target) const {
    if (chain_.size() > target.size()) return false;
    for (size_t i = 0; i < chain_.size(); ++i)
      if (chain_[i] != target[i]) return false;
    return true;
  }
  void set_chain(const std::vector<const ChainNode*>& target) {
    while (!chain_is_prefix_of(target)) {
      if (q_levels_.empty()) throw std::logic_error("clip state cannot be undone");
      pop_q();
    }
    if (chain_.size() == target.size()) return;
    push_q();
    for (size_t i = chain_.size(); i < target.size(); ++i) replay(*target[i]);
  }
  void replay(const ChainNode& node) {
    switch (node.kind) {
      case NodeKind::Cm:
        for (float v : {node.cm.a, node.cm.b, node.cm.c, node.cm.d, node.cm.e, node.cm.f}) num(v);
        op("cm");
        break;
      case NodeKind::Clip:
        write_path(node.clip_path);
        op(node.even_odd ? "W* n" : "W n");
        break;
      case NodeKind::Gs:
        name(node.gs_name);
        op("gs");
        apply_effects(node.effects);
        break;
      case NodeKind::ObjectGs:
        name(object_gs_name(node));
        op("gs");
        break;
      case NodeKind::TextClip:
        begin_text();
        for (const TextClipMember& member : node.members) {
          AbsoluteState clip_state = *member.state;
          clip_state.text.render = 7;  // only the clip: members keep their own painting
          write_text_state(clip_state.text);
          write_matrix_op(member.show->tm_before);
          write_show(*member.show);
        }
        op("ET");
        in_text_ = false;
        pending_glyphs_ = false;
        pending_shows_.clear();
        break;
    }
    chain_.push_back(&node);
  }
  void apply_effects(const GsEffects& e) {
    if (e.mask & GsEffects::kWidth) state_.line.width = e.line.width;
    if (e.mask & GsEffects::kCap) state_.line.cap = e.line.cap;
    if (e.mask & GsEffects::kJoin) state_.line.join = e.line.join;
    if (e.mask & GsEffects::kMiter) state_.line.miter = e.line.miter;
    if (e.mask & GsEffects::kDash) {
      state_.line.dash = e.line.dash;
      state_.line.dash_phase = e.line.dash_phase;
    }
    if (e.mask & GsEffects::kIntent) state_.intent = e.intent;
    if (e.mask & GsEffects::kFlatness) state_.flatness = e.flatness;
    if (e.mask & GsEffects::kFont) {
      state_.text.font_name.clear();
      state_.text.font_from_gs = true;
      state_.text.size = e.font_size;
      state_.text.font = e.font;
    }
  }
  std::string object_gs_name(const ChainNode& node) {
    if (!node.written_name.empty() && extgstate_names_.count(node.written_name) &&
        !make_resources_)
      return node.written_name;
    std::string n = fresh_name(extgstate_names_, "FvGs");
    if (make_resources_) {
      pdf_obj* ref = new_extgstate(ctx_, model_.doc(), node.effects.fill_alpha,
                                   node.effects.stroke_alpha, node.effects.blend.c_str());
      if (!ref) throw std::runtime_error("ExtGState");
      output_.new_extgstates.emplace_back(n, ref);
      node.written_name = n;
    }
    return n;
  }
  std::string fresh_name(std::set<std::string>& used, const char* prefix) {
    for (int i = 1;; ++i) {
      std::string candidate = prefix + std::to_string(i);
      if (used.insert(candidate).second) return candidate;
    }
  }

  // ---------- absolute state ----------
  static bool is_device(const std::string& space) {
    return space == "DeviceGray" || space == "DeviceRGB" || space == "DeviceCMYK";
  }
  void write_color(const ColorState& target, ColorState& written, bool stroke) {
    if (target == written) return;
    bool space_changed = target.space != written.space;
    if (is_device(target.space) && !target.values.empty() && target.pattern.empty()) {
      for (float v : target.values) num(v);
      if (target.space == "DeviceGray") op(stroke ? "G" : "g");
      else if (target.space == "DeviceRGB") op(stroke ? "RG" : "rg");
      else op(stroke ? "K" : "k");
    } else {
      if (space_changed || target.values.empty()) {
        name(target.space);
        op(stroke ? "CS" : "cs");
      }
      if (!target.values.empty() || !target.pattern.empty()) {
        for (float v : target.values) num(v);
        if (!target.pattern.empty()) name(target.pattern);
        op(stroke ? "SCN" : "scn");
      }
    }
    written = target;
    state_op_written();
  }
  void write_graphics_state(const AbsoluteState& target) {
    LineState& line = state_.line;
    if (target.line.width != line.width) {
      num(target.line.width);
      op("w");
      line.width = target.line.width;
      state_op_written();
    }
    if (target.line.cap != line.cap) {
      out_ += std::to_string(target.line.cap);
      op(" J");
      line.cap = target.line.cap;
      state_op_written();
    }
    if (target.line.join != line.join) {
      out_ += std::to_string(target.line.join);
      op(" j");
      line.join = target.line.join;
      state_op_written();
    }
    if (target.line.miter != line.miter) {
      num(target.line.miter);
      op("M");
      line.miter = target.line.miter;
      state_op_written();
    }
    if (target.line.dash != line.dash || target.line.dash_phase != line.dash_phase) {
      out_ += target.line.dash;
      out_ += ' ';
      num(target.line.dash_phase);
      op("d");
      line.dash = target.line.dash;
      line.dash_phase = target.line.dash_phase;
      state_op_written();
    }
    if (target.intent != state_.intent && !target.intent.empty()) {
      name(target.intent);
      op("ri");
      state_.intent = target.intent;
      state_op_written();
    }
    if (target.flatness != state_.flatness && target.flatness >= 0) {
      num(target.flatness);
      op("i");
      state_.flatness = target.flatness;
    }
    write_color(target.fill, state_.fill, false);
    write_color(target.stroke, state_.stroke, true);
  }
  void write_text_state(const TextState& target) {
    TextState& text = state_.text;
    // A font set by a Tf whose name is missing reads back from "/ size Tf" as the same font.
    bool has_font = !target.font_name.empty() || target.font;
    if (!target.font_from_gs && has_font &&
        (target.font_name != text.font_name || target.size != text.size || text.font_from_gs ||
         !text.font)) {
      name(target.font_name);
      num(target.size);
      op("Tf");
      text.font_name = target.font_name;
      text.size = target.size;
      text.font = target.font;
      text.font_from_gs = false;
    }
    auto set = [&](float want, float& have, const char* op_name) {
      if (want == have) return;
      num(want);
      op(op_name);
      have = want;
    };
    set(target.char_space, text.char_space, "Tc");
    set(target.word_space, text.word_space, "Tw");
    set(target.scale, text.scale, "Tz");
    set(target.rise, text.rise, "Ts");
    if (target.render != text.render) {
      out_ += std::to_string(target.render);
      op(" Tr");
      text.render = target.render;
    }
  }

  // ---------- paths ----------
  void write_path(const std::vector<PathOp>& path) {
    for (const PathOp& p : path) {
      switch (p.op) {
        case 'm': num(p.v[0]); num(p.v[1]); op("m"); break;
        case 'l': num(p.v[0]); num(p.v[1]); op("l"); break;
        case 'c': for (int i = 0; i < 6; ++i) num(p.v[i]); op("c"); break;
        case 'v': for (int i = 0; i < 4; ++i) num(p.v[i]); op("v"); break;
        case 'y': for (int i = 0; i < 4; ++i) num(p.v[i]); op("y"); break;
        case 'h': op("h"); break;
        case 'r': for (int i = 0; i < 4; ++i) num(p.v[i]); op("re"); break;
      }
    }
  }
  static const char* paint_operator(const PageObject& o) {
    if (o.fill_mode == 0) return o.stroke ? (o.close_before_paint ? "s" : "S") : "n";
    bool even_odd = o.fill_mode == 1;
    if (!o.stroke) return even_odd ? "f*" : "f";
    if (o.close_before_paint) return even_odd ? "b*" : "b";
    return even_odd ? "B*" : "B";
  }

  // ---------- text showing ----------
  void write_matrix_op(const fz_matrix& m) {
    for (float v : {m.a, m.b, m.c, m.d, m.e, m.f}) num(v);
    op("Tm");
    tm_ = m;
    tlm_ = m;
    tm_known_ = true;
  }
  void write_show(const TextShow& show) {
    if (show.array) {
      out_ += '[';
      for (const TextItem& item : show.items) {
        if (item.is_number) {
          if (out_.back() != '[' && out_.back() != ')') out_ += ' ';
          if (item.is_integer) out_ += std::to_string(static_cast<long long>(item.adjust));
          else append_spelled(item.adjust);
        } else {
          append_pdf_string(out_, item.bytes);
        }
      }
      op("]TJ");
    } else {
      append_pdf_string(out_, show.items.empty() ? std::string() : show.items.front().bytes);
      op("Tj");
    }
  }
  // True when the show's own relative operators, from the written text matrices, lead to the
  // matrices the object was parsed with. After a show whose text was set anew the text matrix is
  // not known, but the line matrix is: operators that start from it (Td, TD, T*) or set both
  // (Tm) still fit.
  bool relative_ops_fit(const TextShow& show) const {
    fz_matrix tm = tm_, tlm = tlm_;
    bool tm_known = tm_known_;
    float leading = state_.text.leading;
    for (const PositionOp& p : show.position_ops) {
      switch (p.kind) {
        case PositionOp::Td: tlm = fz_pre_translate(tlm, p.v[0], p.v[1]); tm = tlm; break;
        case PositionOp::TD:
          leading = -p.v[1];
          tlm = fz_pre_translate(tlm, p.v[0], p.v[1]);
          tm = tlm;
          break;
        case PositionOp::Tm:
          tm = {p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], p.v[5]};
          tlm = tm;
          break;
        case PositionOp::Tstar: tlm = fz_pre_translate(tlm, 0, -leading); tm = tlm; break;
        case PositionOp::TL: leading = p.v[0]; continue;
      }
      tm_known = true;
    }
    return tm_known && same_matrix(tm, show.tm_before) && same_matrix(tlm, show.tlm_before);
  }
  void write_position_ops(const TextShow& show) {
    for (const PositionOp& p : show.position_ops) {
      switch (p.kind) {
        case PositionOp::Td: num(p.v[0]); num(p.v[1]); op("Td"); break;
        case PositionOp::TD:
          num(p.v[0]); num(p.v[1]); op("TD");
          state_.text.leading = -p.v[1];
          break;
        case PositionOp::Tm: for (int i = 0; i < 6; ++i) num(p.v[i]); op("Tm"); break;
        case PositionOp::Tstar: op("T*"); break;
        case PositionOp::TL: num(p.v[0]); op("TL"); state_.text.leading = p.v[0]; break;
      }
    }
    tm_ = show.tm_before;
    tlm_ = show.tlm_before;
  }
  static bool draws_glyphs(const PageObject& o) {
    if (!o.text || !o.state || !o.state->text.font) return false;
    for (const Glyph& g : o.text->glyphs)
      if (g.cid >= 0) return true;
    return false;
  }
  // Would writing this text object (state operators, then its glyphs) make MuPDF draw the
  // buffered text first?
  bool text_flushes(const PageObject& o) const {
    const AbsoluteState& s = *o.state;
    if (!(s.line == state_.line) || s.fill != state_.fill || s.stroke != state_.stroke ||
        (s.intent != state_.intent && !s.intent.empty()))
      return true;
    return draws_glyphs(o) && pending_glyphs_ && s.text.render != pending_mode_;
  }

  // ---------- one object ----------
  void write_object(const PageObject& object) {
    std::vector<const ChainNode*> target = chain_path(object.effective_chain().get());
    const bool is_text = object.type == FPDF_PAGEOBJ_TEXT && object.text && object.state;
    const AbsoluteState& target_state = object.state ? *object.state : default_state_;

    if (in_text_) {
      bool stay = false;
      if (is_text) {
        const ChainRef flushed = flush_target();
        bool flushes = text_flushes(object);
        if (flushed && flushes) {
          stay = target.size() == chain_.size() + 1 && chain_is_prefix_of(target) &&
                 target.back() == flushed.get();
        } else {
          stay = target.size() == chain_.size() && chain_is_prefix_of(target);
        }
        if (stay && !marks_reachable_in_text(object)) stay = false;
        // Clip text needs a q of ours under its BT, so that its clip can be undone.
        if (stay && target_state.text.render >= 4 && !bt_clip_safe_) stay = false;
      }
      if (!stay) end_text();
    }

    set_marks(mark_path(object.marks.get()));  // inside a BT, only sections opened in it end
    if (!in_text_) {
      set_chain(target);
      if (is_text) {
        bool clip_text = clip_groups_.count(object.text->bt_id) || target_state.text.render >= 4;
        if (clip_text && (q_levels_.empty() || q_levels_.back().chain_length != chain_.size()))
          push_q();
        begin_text();
        bt_clip_safe_ = !q_levels_.empty() && q_levels_.back().chain_length == chain_.size();
      }
    }

    if (!is_text) {
      write_graphics_state(target_state);
      if (object.type == FPDF_PAGEOBJ_FORM) write_text_state(target_state.text);
      write_painting(object);
      return;
    }

    // Text: state, position, glyphs.
    if (shows_bytes_without_font(object)) throw NotWritableAgain("text without a font");
    write_graphics_state(target_state);  // flushes pending text when something changes
    const TextShow& show = *object.text;
    // A show whose text was set anew starts where it did: its own operators still place it, which
    // keeps other readers' arithmetic (Poppler's) the same as for the original.
    bool relative = relative_ops_fit(show);
    if (relative) {
      write_position_ops(show);
    } else if (!tm_known_ || !same_matrix(tm_, show.tm_before) ||
               !same_matrix(tlm_, show.tlm_before)) {
      write_matrix_op(show.tm_before);
    }
    TextState text_target = target_state.text;
    if (text_target.font_dict) text_target.font_name = font_resource_name(text_target.font_dict.get());
    write_text_state(text_target);
    if (state_.text.leading != text_target.leading) {
      num(text_target.leading);
      op("TL");
      state_.text.leading = text_target.leading;
    }
    if (draws_glyphs(object)) {
      if (pending_glyphs_ && pending_mode_ != text_target.render) flush();
      pending_glyphs_ = true;
      pending_mode_ = text_target.render;
      if (text_target.render >= 4) {
        pending_shows_.push_back(&show);
        if (object.changed) pending_pristine_ = false;
      }
    }
    write_show(show);
    // tlm_ stays the line matrix this stream has set: an absolute Tm in the middle of a line
    // makes it differ from the one the object was parsed with, and a later Td must not start
    // from the parsed one.
    if (object.changed) {
      tm_known_ = false;
    } else {
      tm_ = show.tm_after;
    }
  }
  bool shows_bytes_without_font(const PageObject& object) const {
    const TextState& target = object.state->text;
    const TextState& written = state_.text;
    if (target.font || target.font_from_gs || !target.font_name.empty()) return false;
    if (!written.font && !written.font_from_gs && written.font_name.empty()) return false;
    for (const TextItem& item : object.text->items)
      if (!item.is_number && !item.bytes.empty()) return true;
    return false;
  }
  // Inside a BT, only the marked-content sections opened after its BT can end; any section
  // can begin (it ends again before the ET).
  bool marks_reachable_in_text(const PageObject& object) const {
    std::vector<const MarkNode*> target = mark_path(object.marks.get());
    size_t common = 0;
    while (common < marks_.size() && common < target.size() && marks_[common] == target[common])
      ++common;
    return common >= bt_mark_base_;
  }

  void write_painting(const PageObject& object) {
    switch (object.type) {
      case FPDF_PAGEOBJ_PATH:
        write_path(object.path);
        op(paint_operator(object));
        break;
      case FPDF_PAGEOBJ_SHADING:
        name(object.resource_name);
        op("sh");
        break;
      case FPDF_PAGEOBJ_FORM:
        name(object.resource_name);
        op("Do");
        break;
      case FPDF_PAGEOBJ_IMAGE:
        write_image(object);
        break;
      default:
        break;
    }
  }
  void write_image(const PageObject& object) {
    if (object.inline_image) {
      if (inline_data_unwritable(ctx_, object.inline_image.get()))
        throw NotWritableAgain("inline image data that cannot be written again");
      const char* cs = object.inline_colorspace.empty() ? nullptr : object.inline_colorspace.c_str();
      fz_image* image = object.inline_image.get();
      fz_buffer* bytes = fax_data(ctx_, image) ? nullptr : inline_image_bytes(ctx_, image, cs);
      if (bytes) {
        unsigned char* data = nullptr;
        size_t length = fz_buffer_storage(ctx_, bytes, &data);
        out_.append(reinterpret_cast<const char*>(data), length);
        fz_drop_buffer(ctx_, bytes);
        if (!out_.empty() && out_.back() != '\n') out_ += '\n';
        return;
      }
      // MuPDF cannot write it inline (a colour space given as an array), or fax data: an image
      // XObject.
      std::string n = fresh_name(xobject_names_, "FvIm");
      if (make_resources_) {
        pdf_obj* ref = add_image_xobject(ctx_, model_.doc(), object.inline_image.get());
        if (!ref) throw std::runtime_error("inline image");
        output_.new_xobjects.emplace_back(n, ref);
      }
      name(n);
      op("Do");
      return;
    }
    if (object.new_xobject) {
      std::string n = fresh_name(xobject_names_, "FvIm");
      if (make_resources_)
        output_.new_xobjects.emplace_back(n, pdf_keep_obj(ctx_, object.new_xobject.get()));
      name(n);
      op("Do");
      return;
    }
    name(object.resource_name);
    op("Do");
  }

  // The page's name for a font set through the interface: the name its font resources already
  // give that font, else a fresh one added with the new content.
  std::string font_resource_name(pdf_obj* font) {
    const int number = pdf_to_num(ctx_, font);
    if (auto known = font_names_by_object_.find(number); known != font_names_by_object_.end())
      return known->second;
    std::string n;
    pdf_obj* resources = pdf_dict_get_inheritable(ctx_, model_.page(), PDF_NAME(Resources));
    pdf_obj* fonts = pdf_dict_get(ctx_, resources, PDF_NAME(Font));
    for (int i = 0, count = pdf_dict_len(ctx_, fonts); i < count && number > 0; ++i) {
      if (pdf_to_num(ctx_, pdf_dict_get_val(ctx_, fonts, i)) == number) {
        n = pdf_to_name(ctx_, pdf_dict_get_key(ctx_, fonts, i));
        break;
      }
    }
    if (n.empty()) {
      n = fresh_name(font_names_, "FvF");
      if (make_resources_) output_.new_fonts.emplace_back(n, pdf_keep_obj(ctx_, font));
    }
    font_names_by_object_.emplace(number, n);
    return n;
  }

  fz_context* ctx_;
  PageModel& model_;
  std::string& out_;
  PageModel::Output& output_;
  bool make_resources_;
  fz_cookie* cookie_;  // aborted by a watchdog once the change is out of time
  NumberSpellings spellings_;
  std::set<std::string> xobject_names_;
  std::set<std::string> extgstate_names_;
  std::set<std::string> font_names_;
  std::map<int, std::string> font_names_by_object_;
  std::set<int> clip_groups_;

  AbsoluteState default_state_;
  AbsoluteState state_;
  std::vector<const ChainNode*> chain_;
  std::vector<QLevel> q_levels_;
  std::vector<const MarkNode*> marks_;

  bool in_text_ = false;
  size_t bt_mark_base_ = 0;  // sections open when the current BT began
  bool bt_clip_safe_ = false;
  fz_matrix tm_ = fz_identity;
  fz_matrix tlm_ = fz_identity;
  bool tm_known_ = false;
  int pending_mode_ = 0;
  bool pending_glyphs_ = false;
  bool pending_pristine_ = true;
  std::vector<const TextShow*> pending_shows_;
  // A clip no object asks for; only a Q removes it.
  const ChainRef alien_ = std::make_shared<const ChainNode>();
  // The clips flushed into chain_, held while it points at them.
  std::vector<ChainRef> flushed_clips_;
};

// Stores the content as one new stream and adds the new resources; nothing here holds a C++
// object with a destructor.
bool store_content(fz_context* ctx, pdf_document* doc, pdf_obj* page, const char* content,
                   size_t length, std::pair<std::string, pdf_obj*>* xobjects, size_t n_xobjects,
                   std::pair<std::string, pdf_obj*>* extgstates, size_t n_extgstates,
                   std::pair<std::string, pdf_obj*>* fonts, size_t n_fonts) {
  fz_buffer* buffer = nullptr;
  pdf_obj* stream = nullptr;
  pdf_obj* dict = nullptr;
  unsigned char* deflated = nullptr;
  bool ok = true;
  fz_var(ok);
  fz_var(buffer);
  fz_var(stream);
  fz_var(dict);
  fz_var(deflated);
  fz_try(ctx) {
    size_t deflated_length = 0;
    deflated = fz_new_deflated_data(ctx, &deflated_length,
                                    reinterpret_cast<const unsigned char*>(content), length,
                                    FZ_DEFLATE_DEFAULT);
    buffer = fz_new_buffer_from_data(ctx, deflated, deflated_length);
    deflated = nullptr;
    dict = pdf_new_dict(ctx, doc, 2);
    pdf_dict_put(ctx, dict, PDF_NAME(Filter), PDF_NAME(FlateDecode));
    stream = pdf_add_stream(ctx, doc, buffer, dict, 1);

    pdf_obj* resources = pdf_dict_get(ctx, page, PDF_NAME(Resources));
    if (!pdf_is_dict(ctx, resources) && (n_xobjects || n_extgstates || n_fonts)) {
      pdf_obj* inherited = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
      resources = pdf_is_dict(ctx, inherited) ? pdf_copy_dict(ctx, inherited)
                                              : pdf_new_dict(ctx, doc, 2);
      pdf_dict_put_drop(ctx, page, PDF_NAME(Resources), resources);
    }
    for (int pass = 0; pass < 3; ++pass) {
      auto* entries = pass == 0 ? xobjects : pass == 1 ? extgstates : fonts;
      size_t count = pass == 0 ? n_xobjects : pass == 1 ? n_extgstates : n_fonts;
      pdf_obj* key = pass == 0 ? PDF_NAME(XObject) : pass == 1 ? PDF_NAME(ExtGState) : PDF_NAME(Font);
      if (!count) continue;
      pdf_obj* category = pdf_dict_get(ctx, resources, key);
      if (!pdf_is_dict(ctx, category)) category = pdf_dict_put_dict(ctx, resources, key, 4);
      for (size_t i = 0; i < count; ++i)
        pdf_dict_puts(ctx, category, entries[i].first.c_str(), entries[i].second);
    }
    pdf_dict_put(ctx, page, PDF_NAME(Contents), stream);
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, stream);
    pdf_drop_obj(ctx, dict);
    fz_drop_buffer(ctx, buffer);
    fz_free(ctx, deflated);
  }
  fz_catch(ctx) { ok = false; }
  return ok;
}

void drop_output(fz_context* ctx, PageModel::Output& output) {
  for (auto& entry : output.new_xobjects) pdf_drop_obj(ctx, entry.second);
  for (auto& entry : output.new_extgstates) pdf_drop_obj(ctx, entry.second);
  for (auto& entry : output.new_fonts) pdf_drop_obj(ctx, entry.second);
  output.new_xobjects.clear();
  output.new_extgstates.clear();
  output.new_fonts.clear();
}

}  // namespace

std::string PageModel::content_text() {
  Output output;
  Writer writer(*this, output, false);
  writer.write_all();
  return std::move(output.content);
}

bool PageModel::generate(std::string* error, fz_cookie* cookie) {
  Output output;
  try {
    Writer writer(*this, output, true, cookie);
    writer.write_all();
  } catch (const OutOfTime&) {
    drop_output(ctx_, output);
    if (error) *error = kOutOfTime;
    return false;
  } catch (const NotWritableAgain&) {
    drop_output(ctx_, output);
    if (error) *error = kNotWritableAgain;
    return false;
  } catch (const std::exception&) {
    drop_output(ctx_, output);
    if (error) *error = "The page's new content could not be written.";
    return false;
  }
  bool ok = store_content(ctx_, doc_, page_, output.content.data(), output.content.size(),
                          output.new_xobjects.data(), output.new_xobjects.size(),
                          output.new_extgstates.data(), output.new_extgstates.size(),
                          output.new_fonts.data(), output.new_fonts.size());
  drop_output(ctx_, output);
  if (!ok && error) *error = "The page's new content could not be stored.";
  return ok;
}

}  // namespace folvane_pdf::model
