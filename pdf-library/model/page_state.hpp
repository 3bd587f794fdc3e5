// The drawing state of page objects.
//
// Absolute state (colours, line style, text state) can be set to any value at any point of a
// content stream, so every object carries a full copy, shared copy-on-write between objects.
// Cumulative state (cm, clips, ExtGState, text clips) can only be undone by Q, so it forms a tree
// of chain nodes: an object's chain is the path from the root to its node.
#pragma once

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace folvane_pdf::model {

struct ColorState {
  // "DeviceGray", "DeviceRGB", "DeviceCMYK", a ColorSpace resource name, or "Pattern".
  std::string space = "DeviceGray";
  std::vector<float> values{0.0f};
  std::string pattern;  // Pattern resource name when space is a pattern space
  bool operator==(const ColorState&) const = default;
};

struct LineState {
  float width = 1.0f;
  int cap = 0;
  int join = 0;
  float miter = 10.0f;
  std::string dash = "[]";  // the dash array as content-stream text
  float dash_phase = 0.0f;
  bool operator==(const LineState&) const = default;
};

struct TextState {
  float char_space = 0.0f;
  float word_space = 0.0f;
  float scale = 100.0f;  // Tz operand as written
  float leading = 0.0f;
  std::string font_name;  // Font resource name; empty before any Tf
  float size = 0.0f;
  int render = 0;
  float rise = 0.0f;
  bool font_from_gs = false;  // set by an ExtGState /Font entry, not by Tf
  std::shared_ptr<pdf_font_desc> font;  // for advances and bounds; not compared
  // A font set through the interface rather than by a Tf of the content: its dictionary, which
  // the writer names in the page's font resources (font_name is then chosen on writing).
  std::shared_ptr<pdf_obj> font_dict;
  bool same_as(const TextState& o) const {
    return char_space == o.char_space && word_space == o.word_space && scale == o.scale &&
           leading == o.leading && font_name == o.font_name && size == o.size &&
           render == o.render && rise == o.rise && font_from_gs == o.font_from_gs;
  }
};

struct AbsoluteState {
  LineState line;
  std::string intent;         // ri; empty when never set
  float flatness = -1.0f;     // i; negative when never set
  ColorState fill;
  ColorState stroke;
  TextState text;
};

using AbsoluteStateRef = std::shared_ptr<const AbsoluteState>;

// One path-construction operator with its operands.
struct PathOp {
  char op;  // 'm' 'l' 'c' 'v' 'y' 'h' and 'r' for re
  float v[6];
};

// What an ExtGState sets of the absolute state, so the writer knows the state after replaying it.
struct GsEffects {
  enum : uint32_t {
    kWidth = 1, kCap = 2, kJoin = 4, kMiter = 8, kDash = 16, kIntent = 32, kFlatness = 64,
    kFont = 128, kFillAlpha = 256, kStrokeAlpha = 512, kBlend = 1024,
    kSoftMask = 2048,  // an SMask other than None: what shows through cannot be told
  };
  uint32_t mask = 0;
  LineState line;
  std::string intent;
  float flatness = 0.0f;
  std::string font_name;
  float font_size = 0.0f;
  std::shared_ptr<pdf_font_desc> font;
  float fill_alpha = 1.0f;
  float stroke_alpha = 1.0f;
  std::string blend;
};

struct TextShow;
struct TextClipMember {
  std::shared_ptr<const TextShow> show;
  AbsoluteStateRef state;
};

enum class NodeKind { Cm, Clip, Gs, TextClip, ObjectGs };

struct ChainNode;
using ChainRef = std::shared_ptr<const ChainNode>;

struct ChainNode {
  NodeKind kind = NodeKind::Cm;
  ChainRef parent;
  int depth = 1;
  fz_matrix ctm = fz_identity;  // the CTM in effect after this node

  fz_matrix cm = fz_identity;            // Cm
  std::vector<PathOp> clip_path;         // Clip
  bool even_odd = false;                 // Clip
  std::string gs_name;                   // Gs
  GsEffects effects;                     // Gs, ObjectGs
  std::vector<TextClipMember> members;   // TextClip: every text shown into the clip

  // ObjectGs: the ExtGState written for it, reused while the resources still hold it.
  mutable std::string written_name;
};

// A marked-content section the objects sit in (BMC/BDC ... EMC).
struct MarkNode;
using MarkRef = std::shared_ptr<const MarkNode>;
struct MarkNode {
  MarkRef parent;
  int depth = 1;
  std::string tag;
  std::string properties;  // operand text of BDC; empty for BMC
};

// Chain nodes from the root down to `node`.
std::vector<const ChainNode*> chain_path(const ChainNode* node);
std::vector<const MarkNode*> mark_path(const MarkNode* node);

}  // namespace folvane_pdf::model
