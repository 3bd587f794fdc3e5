#pragma once
// The document operations the engine jobs call, as one table. The real operations are wired in
// by default_engine_operations(); tests of the dispatcher and the jobs plug in their own.
// Every operation runs on the engine thread with the state lent to its job.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/cancel_token.hpp"
#include "engine/engine_error.hpp"
#include "engine/engine_state.hpp"
#include "engine/picture_source.hpp"
#include "pictures/decoded_picture.hpp"
#include "records/geometry.hpp"
#include "records/mark.hpp"
#include "records/new_text.hpp"
#include "records/page_tool.hpp"
#include "records/picked_text.hpp"
#include "records/replies.hpp"

namespace pdf_engine {

using app_core::DocSummary;
using app_core::EditReply;
using app_core::PickResult;
using Path = std::filesystem::path;

// The texts of each page's lines, in page order.
using PageLines = std::vector<std::vector<std::string>>;

struct EngineOperations {
  std::function<EngineResult<DocSummary>(EngineState&, std::string id, Path path,
                                         std::optional<std::string> password)>
      open_document;
  std::function<DocSummary(const Document&)> document_summary;
  std::function<EngineResult<std::vector<std::uint8_t>>(EngineState&, const std::string& id,
                                                        std::uint32_t page, std::int32_t width)>
      render_page;
  // The pixels of pdf_render's picture, for the caller to encode off the engine thread; when
  // empty, pdf_render asks render_page for the PNG instead.
  std::function<EngineResult<DecodedPicture>(EngineState&, const std::string& id, std::uint32_t page,
                                             std::int32_t width)>
      render_page_pixels;
  std::function<EngineResult<PickResult>(EngineState&, const std::string& id, std::uint32_t page,
                                         app_core::Area area)>
      pick;
  std::function<EngineResult<DocSummary>(EngineState&, const std::string& id)> undo_last_step;
  std::function<EngineResult<DocSummary>(EngineState&, const std::string& id,
                                         std::optional<Path> path)>
      save_document;
  std::function<EngineResult<void>(EngineState&, std::vector<Path> pictures, Path output,
                                   Path work_folder, const CancelToken&)>
      build_pdf_from_pictures;
  std::function<EngineResult<EditReply>(EngineState&, const std::string& id,
                                        app_core::Placement at, PictureSource picture)>
      add_picture;
  std::function<EngineResult<EditReply>(EngineState&, const std::string& id, app_core::Block block,
                                        std::vector<std::string> texts, app_core::Align align)>
      replace;
  std::function<EngineResult<EditReply>(EngineState&, const std::string& id,
                                        app_core::PageTool tool)>
      apply_page_tool;
  std::function<EngineResult<EditReply>(EngineState&, const std::string& id,
                                        app_core::Placement at, app_core::Mark mark)>
      add_mark;
  std::function<EngineResult<EditReply>(EngineState&, const std::string& id, std::uint32_t page,
                                        app_core::NewText text)>
      add_text;
  std::function<EngineResult<PageLines>(Document&, const CancelToken&)> read_page_lines;
  std::function<EngineResult<std::vector<Path>>(Document&, const std::string& extension, float dpi,
                                                Path path, Path dir, const CancelToken&)>
      export_pictures;
};

// The real operations.
EngineOperations default_engine_operations();

}  // namespace pdf_engine
