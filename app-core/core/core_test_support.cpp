#include "core/core_test_support.hpp"

#include <fstream>

#include "engine/document_summary.hpp"

namespace app_core::testing {

namespace {

using pdf_engine::EngineResult;
using pdf_engine::EngineState;

DocSummary summary_of(const pdf_engine::Document& document) {
  DocSummary summary = pdf_engine::document_summary(document);
  summary.can_undo = document.edits > 0;
  return summary;
}

EngineResult<EditReply> change(FakeEngine& fake, EngineState& state, const std::string& id,
                               std::string call) {
  fake.record(std::move(call));
  if (fake.during_change) fake.during_change();
  auto document = pdf_engine::document_by_id(state, id);
  if (!document) return pdf_engine::engine_failure(std::move(document).error());
  (*document)->dirty = 1;
  (*document)->edits += 1;
  return EditReply{summary_of(**document), std::nullopt};
}

}  // namespace

pdf_engine::EngineOperations fake_operations(std::shared_ptr<FakeEngine> fake) {
  pdf_engine::EngineOperations ops;
  ops.document_summary = summary_of;
  ops.open_document = [fake](EngineState& state, std::string id, fs::path path,
                             std::optional<std::string> password) -> EngineResult<DocSummary> {
    fake->record("open " + id + " " + path.native() + (password ? " password=" + *password : ""));
    if (path.native().find("bad") != std::string::npos) {
      return pdf_engine::engine_failure("This file is not a PDF that can be read.");
    }
    pdf_engine::Document document;
    document.id = id;
    document.path = path;
    auto& stored = state.documents[id] = std::move(document);
    return summary_of(stored);
  };
  ops.render_page = [fake](EngineState& state, const std::string& id, uint32_t page,
                           int32_t width) -> EngineResult<std::vector<uint8_t>> {
    fake->record("render " + id + " " + std::to_string(page) + " " + std::to_string(width));
    if (!pdf_engine::document_by_id(state, id)) return pdf_engine::engine_failure("That PDF is not open any more.");
    return std::vector<uint8_t>{0x89, 'P', 'N', 'G', static_cast<uint8_t>(page)};
  };
  ops.pick = [fake](EngineState&, const std::string& id, uint32_t page,
                    app_core::Area area) -> EngineResult<PickResult> {
    fake->record("pick " + id + " " + std::to_string(page) + (std::holds_alternative<app_core::PointArea>(area) ? " point" : " rect"));
    return PickResult{std::nullopt, std::string("No text there.")};
  };
  ops.undo_last_step = [fake](EngineState& state, const std::string& id) -> EngineResult<DocSummary> {
    auto changed = change(*fake, state, id, "undo " + id);
    if (!changed) return pdf_engine::engine_failure(std::move(changed).error());
    return changed->doc;
  };
  ops.save_document = [fake](EngineState& state, const std::string& id,
                             std::optional<fs::path> path) -> EngineResult<DocSummary> {
    fake->record("save " + id + " " + (path ? path->native() : std::string("(default)")));
    auto document = pdf_engine::document_by_id(state, id);
    if (!document) return pdf_engine::engine_failure(std::move(document).error());
    (*document)->dirty = 0;
    (*document)->saved_to = path ? *path : (*document)->path;
    return summary_of(**document);
  };
  ops.build_pdf_from_pictures = [fake](EngineState&, std::vector<fs::path> pictures, fs::path output,
                                       fs::path work, const pdf_engine::CancelToken&) -> EngineResult<void> {
    std::string call = "build";
    for (const auto& p : pictures) call += " " + p.native();
    fake->record(call + " -> " + output.native());
    if (fake->during_build) fake->during_build(work);
    if (!fs::is_directory(work)) return pdf_engine::engine_failure("no work folder");
    std::ofstream(output) << "%PDF-1.7 fake";
    if (pictures.front().native().find("bad") != std::string::npos) {
      return pdf_engine::engine_failure("Could not read the picture " + pictures.front().native() + ": not a picture");
    }
    return {};
  };
  ops.add_picture = [fake](EngineState& state, const std::string& id, app_core::Placement at,
                           pdf_engine::PictureSource picture) {
    std::string what = std::holds_alternative<pdf_engine::PictureFile>(picture)
                           ? "file " + std::get<pdf_engine::PictureFile>(picture).path.native()
                           : "data " + std::to_string(std::get<pdf_engine::PictureData>(picture).bytes.size()) + " bytes";
    return change(*fake, state, id, "add_picture " + id + " page " + std::to_string(at.page) + " " + what);
  };
  ops.replace = [fake](EngineState& state, const std::string& id, app_core::Block, std::vector<std::string> texts,
                       app_core::Align) {
    return change(*fake, state, id, "replace " + id + " " + std::to_string(texts.size()) + " lines");
  };
  ops.apply_page_tool = [fake](EngineState& state, const std::string& id, app_core::PageTool tool) {
    return change(*fake, state, id, "pages " + id + " tool " + std::to_string(tool.index()));
  };
  ops.add_mark = [fake](EngineState& state, const std::string& id, app_core::Placement at, app_core::Mark mark) {
    return change(*fake, state, id, "mark " + id + " page " + std::to_string(at.page) + " kind " + std::to_string(mark.index()));
  };
  ops.add_text = [fake](EngineState& state, const std::string& id, uint32_t page, app_core::NewText text) {
    return change(*fake, state, id, "text " + id + " page " + std::to_string(page) + " " + text.text);
  };
  ops.read_page_lines = [fake](pdf_engine::Document& document,
                               const pdf_engine::CancelToken& token) -> EngineResult<pdf_engine::PageLines> {
    fake->record("read lines " + document.id + (token.cancelled() ? " cancelled" : ""));
    return fake->page_lines;
  };
  ops.export_pictures = [fake](pdf_engine::Document& document, const std::string& extension, float dpi,
                               fs::path path, fs::path dir,
                               const pdf_engine::CancelToken&) -> EngineResult<std::vector<fs::path>> {
    fake->record("export pictures " + document.id + " " + extension + " " + std::to_string(static_cast<int>(dpi)));
    return std::vector<fs::path>{dir / ("page 1." + extension), path};
  };
  return ops;
}

std::shared_ptr<AppCore> fake_core(std::shared_ptr<FakeEngine> fake, fs::path library) {
  auto core = new_app_core(std::move(library), fs::temp_directory_path());
  core->engine.bind_library = [](const fs::path&) { return app_core::Expected<void, std::string>(); };
  core->engine.operations = std::make_shared<const pdf_engine::EngineOperations>(fake_operations(fake));
  return core;
}

JsonValue json(std::string_view text) {
  auto value = parse_json(text);
  return value ? std::move(*value) : JsonValue("unparsable test JSON");
}

std::string json_text(const Reply& reply) {
  if (reply.is_json()) return write_json(reply.json_value());
  if (reply.is_error()) return "error: " + reply.error_sentence();
  return "bytes: " + std::to_string(reply.byte_data().size());
}

std::string error_of(const Reply& reply) {
  return reply.is_error() ? reply.error_sentence() : "not an error: " + json_text(reply);
}

Reply call(AppCore& core, std::string_view cmd, std::string_view args_json) {
  return dispatch_command(core, cmd, json(args_json));
}

}  // namespace app_core::testing
