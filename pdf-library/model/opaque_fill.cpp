/*
 * Decides whether a path object covers an upright rectangle with opaque paint, and which part of
 * it is left after clipping. The object's path is reduced to corner points in page space, those
 * are tested as a rectangle, and the result is cut by each clip on the object's chain. Whatever
 * the tests cannot settle counts as not opaque, so a false answer does not prove that something
 * shows through.
 */
#include "model/opaque_fill.hpp"

#include <cmath>
#include <vector>

#include "model/page_object_geometry.hpp"
#include "pdfium_interface.h"

namespace folvane_pdf::model {
namespace {

constexpr float kSameCoordinate = 0.01f;

bool same(float a, float b) { return std::fabs(a - b) <= kSameCoordinate; }

// The points of a path's single figure through `m`; false for curves or a second figure.
bool figure_points(const std::vector<PathOp>& path, fz_matrix m, std::vector<fz_point>* points) {
  bool started = false, closed = false;
  for (const PathOp& op : path) {
    switch (op.op) {
      case 'm':
        // A move straight after the first one only moves the figure's start.
        if (started && !(points->size() == 1 && !closed)) return false;
        // Of two moves in a row only the second counts: "0 0 m 5 5 m" starts the figure at 5 5.
        if (started) points->clear();
        started = true;
        points->push_back(fz_transform_point_xy(op.v[0], op.v[1], m));
        break;
      case 'l':
        if (!started || closed) return false;
        points->push_back(fz_transform_point_xy(op.v[0], op.v[1], m));
        break;
      case 'h':
        closed = true;
        break;
      case 'r': {
        if (started) return false;
        started = closed = true;
        const float x = op.v[0], y = op.v[1], w = op.v[2], h = op.v[3];
        for (const fz_point p : {fz_point{x, y}, fz_point{x + w, y}, fz_point{x + w, y + h}, fz_point{x, y + h}})
          points->push_back(fz_transform_point(p, m));
        break;
      }
      default:
        return false;  // curves
    }
  }
  // A figure without a closing "h" is accepted as well, because filling closes it anyway.
  return started;
}

bool path_rectangle(const std::vector<PathOp>& path, fz_matrix m, fz_rect* out) {
  std::vector<fz_point> points;
  if (!figure_points(path, m, &points)) return false;
  return upright_rectangle(points.data(), points.size(), out);
}

bool plain_blend(const std::string& blend) { return blend.empty() || blend == "Normal" || blend == "Compatible"; }

}  // namespace

bool upright_rectangle(const fz_point* points, std::size_t count, fz_rect* out) {
  // A figure that returns to its start visits that corner twice.
  if (count == 5 && same(points[0].x, points[4].x) && same(points[0].y, points[4].y)) count = 4;
  if (count != 4) return false;
  // The first side fixes the pattern and the rest must alternate. For (0,0) (10,0) (10,5) (0,5),
  // sides 0 and 2 must keep their y and sides 1 and 3 their x.
  bool horizontal_first = same(points[0].y, points[1].y);
  for (std::size_t i = 0; i < 4; ++i) {
    const fz_point a = points[i], b = points[(i + 1) % 4];
    const bool horizontal = (i % 2 == 0) == horizontal_first;
    if (horizontal ? !same(a.y, b.y) : !same(a.x, b.x)) return false;
  }
  fz_rect r = fz_empty_rect;
  for (std::size_t i = 0; i < 4; ++i) r = fz_include_point_in_rect(r, points[i]);
  // Written as negated comparisons so that a NaN size is refused along with one too thin.
  if (!(r.x1 - r.x0 > kSameCoordinate) || !(r.y1 - r.y0 > kSameCoordinate)) return false;
  *out = r;
  return true;
}

bool opaque_rectangle(const PageObject& object, fz_rect* out) {
  if (object.type != FPDF_PAGEOBJ_PATH || object.fill_mode == 0 || !object.state) return false;
  if (object.state->fill.space == "Pattern") return false;
  if (!(effective_alpha(object, false) >= 1.0f)) return false;
  if (object.has_own_gs && !plain_blend(object.own_blend)) return false;
  for (const MarkNode* mark : mark_path(object.marks.get()))
    if (mark->tag == "OC") return false;
  fz_rect shown;
  if (!path_rectangle(object.path, object.ctm(), &shown)) return false;
  // This is the chain without the object's own ExtGState and transform: the blend was tested
  // above, and ctm() has already applied the transform.
  for (const ChainNode* node : chain_path(object.chain.get())) {
    switch (node->kind) {
      case NodeKind::Gs:
      case NodeKind::ObjectGs:
        if ((node->effects.mask & GsEffects::kBlend) && !plain_blend(node->effects.blend)) return false;
        if (node->effects.mask & GsEffects::kSoftMask) return false;
        break;
      case NodeKind::Clip: {
        fz_rect clip;
        // A clip is placed by the matrix stored in its own node, so the object's transform moves
        // the fill but not the clip.
        if (!path_rectangle(node->clip_path, node->ctm, &clip)) return false;
        shown = fz_intersect_rect(shown, clip);
        break;
      }
      case NodeKind::TextClip:
        return false;
      // Nothing to do, since each node's ctm already includes the matrices above it.
      case NodeKind::Cm:
        break;
    }
  }
  // Clips that miss the fill leave nothing painted. `out` is written only on success.
  if (fz_is_empty_rect(shown)) return false;
  *out = shown;
  return true;
}

}  // namespace folvane_pdf::model
