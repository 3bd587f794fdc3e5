/*
 * Works out the graphics state and matrix an object is drawn with, from linked nodes that objects
 * can share. Nodes point to their parents, so the path functions walk up and then reverse, giving
 * the outermost node first. An object's own settings go into extra nodes at the end of its chain,
 * leaving the shared ones untouched.
 */
#include "model/page_object.hpp"

#include <algorithm>

namespace folvane_pdf::model {

std::vector<const ChainNode*> chain_path(const ChainNode* node) {
  std::vector<const ChainNode*> path;
  for (; node; node = node->parent.get()) path.push_back(node);
  std::reverse(path.begin(), path.end());
  return path;
}

std::vector<const MarkNode*> mark_path(const MarkNode* node) {
  std::vector<const MarkNode*> path;
  for (; node; node = node->parent.get()) path.push_back(node);
  std::reverse(path.begin(), path.end());
  return path;
}

namespace {
bool is_identity(const fz_matrix& m) {
  return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0;
}
// Fills in `node`, which must not be in a chain yet. Its ctm applies the node's own matrix first
// and then the parent's.
ChainRef append(ChainRef parent, std::shared_ptr<ChainNode> node) {
  node->depth = parent ? parent->depth + 1 : 1;
  fz_matrix parent_ctm = parent ? parent->ctm : fz_identity;
  node->ctm = node->kind == NodeKind::Cm ? fz_concat(node->cm, parent_ctm) : parent_ctm;
  node->parent = std::move(parent);
  return node;
}
}  // namespace

ChainRef PageObject::effective_chain() const {
  // The result is cached, so after changing the chain, the transform or the own settings,
  // invalidate_own_chain must be called.
  if (own_chain_valid) return own_chain;
  ChainRef result = chain;
  if (has_own_gs) {
    auto node = std::make_shared<ChainNode>();
    node->kind = NodeKind::ObjectGs;
    node->effects.mask = GsEffects::kFillAlpha | GsEffects::kStrokeAlpha;
    node->effects.fill_alpha = own_fill_alpha;
    node->effects.stroke_alpha = own_stroke_alpha;
    if (!own_blend.empty()) {
      node->effects.mask |= GsEffects::kBlend;
      node->effects.blend = own_blend;
    }
    result = append(result, std::move(node));
  }
  if (!is_identity(transform)) {
    // The transform is in page space: written inside the chain it becomes C x T x C^-1.
    fz_matrix c = chain ? chain->ctm : fz_identity;
    auto node = std::make_shared<ChainNode>();
    node->kind = NodeKind::Cm;
    // With C scaling by 2 and T moving by 10, this matrix moves by 5, and the new node's ctm comes
    // out as C x T, the same as ctm().
    node->cm = fz_concat(fz_concat(c, transform), fz_invert_matrix(c));
    result = append(result, std::move(node));
  }
  own_chain = result;
  own_chain_valid = true;
  return result;
}

fz_matrix PageObject::ctm() const {
  fz_matrix c = chain ? chain->ctm : fz_identity;
  return fz_concat(c, transform);
}

AbsoluteState& PageObject::writable_state() {
  // Copies on each call, so other objects sharing the old state do not see the change.
  auto copy = std::make_shared<AbsoluteState>(state ? *state : AbsoluteState());
  AbsoluteState& ref = *copy;
  state = std::move(copy);
  return ref;
}

}  // namespace folvane_pdf::model
