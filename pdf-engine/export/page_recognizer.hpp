#pragma once
// How the text export reads a page that has no text of its own: text recognition of the page's
// rendered visible box. Each answer line is the words of one recognised line joined by single
// spaces, in the recognizer's order.

#include <functional>
#include <string>
#include <vector>

#include "engine/engine_error.hpp"
#include "raster/page_render.hpp"

namespace pdf_engine {

using PageRecognizer = std::function<EngineResult<std::vector<std::string>>(const RegionPicture&)>;

// Text recognition of the rendered page, each line's words joined by single spaces.
PageRecognizer default_page_recognizer();

}  // namespace pdf_engine
