#pragma once
// Puts a picture or signature into a page rectangle; one undo takes it out again.

#include <array>
#include <string>

#include "editor/page_geometry.hpp"
#include "engine/engine_error.hpp"
#include "engine/picture_source.hpp"
#include "records/geometry.hpp"
#include "records/replies.hpp"

namespace pdf_engine {

struct EngineState;

// The body of pdf_add_picture. The picture fills the rectangle exactly, whatever its own shape.
EngineResult<app_core::EditReply> add_picture(EngineState& state, const std::string& id,
                                              app_core::Placement at, PictureSource picture);

// The matrix (a, b, c, d, e, f) that maps an image's unit square onto the rectangle as the
// page is shown, for the page's rotation, so the picture stands upright to the reader.
std::array<float, 6> placement_matrix(const PageGeometry& geometry, const app_core::Rect& shown);

}  // namespace pdf_engine
