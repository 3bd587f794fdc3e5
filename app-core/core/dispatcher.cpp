#include "core/dispatcher.hpp"

#include <array>
#include <filesystem>
#include <utility>
#include <variant>

#include "core/command_preparation.hpp"
#include "core/engine_jobs.hpp"
#include "core/inline_commands.hpp"
#include "core/job_handover.hpp"
#include "core/open_requests.hpp"
#include "core/picture_preview.hpp"
#include "core/update_check.hpp"
#include "operations/engine_operations.hpp"
#include "raster/page_render.hpp"
#include "records/command_args.hpp"
#include "undo/private_files.hpp"

namespace app_core {

namespace {

namespace fs = std::filesystem;
using pdf_engine::EngineResult;
using pdf_engine::EngineState;

template <class T, class Convert>
Reply reply_from(EngineResult<T> result, Convert convert) {
  if (!result) return Reply::error(pdf_engine::error_text(result.error()));
  return convert(std::move(*result));
}

// Whether the engine has ever started; pdf_docs and pdf_close never start it.
bool engine_started(pdf_engine::EngineHandle& engine) {
  std::lock_guard<std::mutex> hold(engine.jobs_lock);
  return engine.jobs.has_value();
}

std::string draw_document_id(pdf_engine::EngineHandle& engine) {
  return "pdf_" + std::to_string(engine.next_document_number.fetch_add(1));
}

const pdf_engine::EngineOperations& ops(EngineState& state) { return *state.operations; }

Reply busy_command(AppCore& core, JsonValue) { return reply_optional_text(busy(core)); }

Reply fonts_command(AppCore&, JsonValue) { return reply_value_list(fonts()); }

Reply app_info_command(AppCore& core, JsonValue) { return reply_value(app_info(core)); }

Reply open_requests_command(AppCore& core, JsonValue) {
  return reply_text_list(take_open_requests(core));
}

Reply update_check_command(AppCore& core, JsonValue) {
  return reply_value(update_check(core.client, core.update_site));
}

Reply picture_preview_command(AppCore&, JsonValue args) {
  auto read = parse_preview_args(std::move(args));
  if (!read) return Reply::error(read.error());
  return run_picture_preview(read->path, preview_bound(read->max));
}

Reply pdf_docs_command(AppCore& core, JsonValue) {
  if (!engine_started(core.engine)) return reply_doc_list({});
  return reply_from(run_job<std::vector<DocSummary>>(core.engine, pdf_docs_job), reply_doc_list);
}

Reply pdf_open_command(AppCore& core, JsonValue args) {
  auto read = parse_open_args(std::move(args));
  if (!read) return Reply::error(read.error());
  std::string id = draw_document_id(core.engine);
  auto result = run_job<DocSummary>(
      core.engine, [id = std::move(id), path = fs::path(read->path),
                    password = std::move(read->password)](EngineState& state) mutable {
        return ops(state).open_document(state, std::move(id), std::move(path), std::move(password));
      });
  return reply_from(std::move(result), reply_doc);
}

Reply pdf_close_command(AppCore& core, JsonValue args) {
  auto read = parse_id_args(std::move(args));
  if (!read) return Reply::error(read.error());
  if (!engine_started(core.engine)) return Reply::json(nullptr);
  auto result = run_job<std::monostate>(core.engine, [id = read->id](EngineState& state) {
    return pdf_close_job(state, id);
  });
  return reply_from(std::move(result), [](std::monostate) { return Reply::json(nullptr); });
}

Reply pdf_render_command(AppCore& core, JsonValue args) {
  auto read = parse_render_args(std::move(args));
  if (!read) return Reply::error(read.error());
  // The engine draws; the PNG is encoded here, on the caller's thread, so that renders asked
  // for at once encode side by side while the engine draws the next page.
  using Drawn = std::variant<pdf_engine::DecodedPicture, std::vector<std::uint8_t>>;
  auto result = run_job<Drawn>(
      core.engine, [id = read->id, page = read->page, width = read->width](EngineState& state) -> EngineResult<Drawn> {
        if (ops(state).render_page_pixels) {
          auto pixels = ops(state).render_page_pixels(state, id, page, width);
          if (!pixels) return app_core::unexpected(std::move(pixels).error());
          return Drawn(std::move(pixels).value());
        }
        auto png = ops(state).render_page(state, id, page, width);
        if (!png) return app_core::unexpected(std::move(png).error());
        return Drawn(std::move(png).value());
      });
  if (!result) return Reply::error(pdf_engine::error_text(result.error()));
  if (auto* png = std::get_if<std::vector<std::uint8_t>>(&*result)) return Reply::bytes(std::move(*png));
  auto png = pdf_engine::page_picture_png(std::get<pdf_engine::DecodedPicture>(*result));
  return reply_from(std::move(png), [](std::vector<std::uint8_t> bytes) { return Reply::bytes(std::move(bytes)); });
}

Reply pdf_pick_command(AppCore& core, JsonValue args) {
  auto read = parse_pick_args(std::move(args));
  if (!read) return Reply::error(read.error());
  auto result = run_job<PickResult>(
      core.engine, [id = read->id, area = read->area, page = read->page](EngineState& state) {
        return ops(state).pick(state, id, page, area);
      });
  return reply_from(std::move(result), reply_pick);
}

Reply pdf_undo_command(AppCore& core, JsonValue args) {
  auto read = parse_id_args(std::move(args));
  if (!read) return Reply::error(read.error());
  auto result = run_changing_job<DocSummary>(core.engine, [id = read->id](EngineState& state) {
    return ops(state).undo_last_step(state, id);
  });
  return reply_from(std::move(result), reply_doc);
}

Reply pdf_save_command(AppCore& core, JsonValue args) {
  auto read = parse_save_args(std::move(args));
  if (!read) return Reply::error(read.error());
  if (read->path && read->path->empty()) return Reply::error(pdf_engine::kNoFileNameSentence);
  std::optional<fs::path> target;
  if (read->path) target = fs::path(*read->path);
  auto result = run_job<DocSummary>(
      core.engine, [id = read->id, target = std::move(target)](EngineState& state) mutable {
        return ops(state).save_document(state, id, std::move(target));
      });
  return reply_from(std::move(result), [](DocSummary doc) {
    return reply_value(JsonValue::Object{{"doc", write_doc_summary(doc)}});
  });
}

Reply pdf_from_pictures_command(AppCore& core, JsonValue args) {
  auto read = parse_from_pictures_args(std::move(args));
  if (!read) return Reply::error(read.error());
  std::vector<fs::path> pictures(read->paths.begin(), read->paths.end());
  if (pictures.empty()) return Reply::error("Choose at least one picture.");
  fs::path shown = shown_pdf_path(pictures.front());
  std::string id = draw_document_id(core.engine);
  fs::path folder = from_pictures_folder(id);
  // Made private (0700); one already there must be our own real folder, never a link another
  // user planted in the shared temporary folder.
  if (auto made = pdf_engine::make_private_folders(folder); !made) {
    return Reply::error(pdf_engine::error_text(made.error()));
  }
  fs::path output = folder / "made.pdf";
  auto result = run_job<DocSummary>(
      core.engine, [pictures = std::move(pictures), output, folder, id = std::move(id),
                    shown = std::move(shown)](EngineState& state) mutable {
        return pdf_from_pictures_job(state, std::move(pictures), std::move(output), std::move(folder),
                                     std::move(id), std::move(shown));
      });
  // The job has the built PDF in memory by now, whatever its answer.
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return reply_from(std::move(result), reply_doc);
}

Reply pdf_add_picture_command(AppCore& core, JsonValue args) {
  auto read = parse_add_picture_args(std::move(args));
  if (!read) return Reply::error(read.error());
  auto source = picture_source_from(read->path, read->png);
  if (!source) return Reply::error(source.error());
  auto result = run_changing_job<EditReply>(
      core.engine, [id = read->id, at = read->at, picture = std::move(*source)](EngineState& state) mutable {
        return ops(state).add_picture(state, id, at, std::move(picture));
      });
  return reply_from(std::move(result), reply_edit);
}

Reply pdf_replace_command(AppCore& core, JsonValue args) {
  auto read = parse_replace_args(std::move(args));
  if (!read) return Reply::error(read.error());
  auto result = run_changing_job<EditReply>(
      core.engine, [id = read->id, block = std::move(read->block), texts = std::move(read->texts),
                    align = read->align](EngineState& state) mutable {
        return ops(state).replace(state, id, std::move(block), std::move(texts), align);
      });
  return reply_from(std::move(result), reply_edit);
}

Reply pdf_pages_command(AppCore& core, JsonValue args) {
  auto read = parse_pages_args(std::move(args));
  if (!read) return Reply::error(read.error());
  auto result = run_changing_job<EditReply>(
      core.engine, [id = read->id, tool = std::move(read->tool)](EngineState& state) mutable {
        return ops(state).apply_page_tool(state, id, std::move(tool));
      });
  return reply_from(std::move(result), reply_edit);
}

Reply pdf_add_mark_command(AppCore& core, JsonValue args) {
  auto read = parse_add_mark_args(std::move(args));
  if (!read) return Reply::error(read.error());
  auto result = run_changing_job<EditReply>(
      core.engine, [id = read->id, at = read->at, mark = std::move(read->mark)](EngineState& state) mutable {
        return ops(state).add_mark(state, id, at, std::move(mark));
      });
  return reply_from(std::move(result), reply_edit);
}

Reply pdf_add_text_command(AppCore& core, JsonValue args) {
  auto read = parse_add_text_args(std::move(args));
  if (!read) return Reply::error(read.error());
  auto result = run_changing_job<EditReply>(
      core.engine, [id = read->id, text = std::move(read->text), page = read->page](EngineState& state) mutable {
        return ops(state).add_text(state, id, page, std::move(text));
      });
  return reply_from(std::move(result), reply_edit);
}

Reply pdf_export_text_command(AppCore& core, JsonValue args) {
  auto read = parse_export_text_args(std::move(args));
  if (!read) return Reply::error(read.error());
  if (read->path.empty()) return Reply::error(pdf_engine::kNoFileNameSentence);
  auto text = run_job<std::string>(core.engine, [id = read->id](EngineState& state) {
    return pdf_export_text_job(state, id);
  });
  if (!text) return Reply::error(pdf_engine::error_text(text.error()));
  auto written = write_text_file(read->path, *text);
  if (!written) return Reply::error(written.error());
  return reply_value(JsonValue::Object{{"path", read->path}});
}

Reply pdf_export_pictures_command(AppCore& core, JsonValue args) {
  auto read = parse_export_pictures_args(std::move(args));
  if (!read) return Reply::error(read.error());
  std::string extension = export_picture_extension(read->format);
  float dpi = export_picture_dpi(read->dpi);
  auto result = run_job<std::vector<fs::path>>(
      core.engine, [id = read->id, extension = std::move(extension), path = fs::path(read->path),
                    dir = fs::path(read->dir), dpi](EngineState& state) mutable {
        return pdf_export_pictures_job(state, id, extension, std::move(path), std::move(dir), dpi);
      });
  return reply_from(std::move(result), [](std::vector<fs::path> files) {
    JsonValue::Array shown;
    for (const auto& file : files) shown.emplace_back(pdf_engine::path_display_text(file));
    return reply_value(JsonValue::Object{{"files", std::move(shown)}});
  });
}

struct Command {
  std::string_view name;
  Reply (*run)(AppCore&, JsonValue);
};

constexpr std::array<Command, 21> commands = {{
    {"busy", busy_command},
    {"fonts", fonts_command},
    {"app_info", app_info_command},
    {"open_requests", open_requests_command},
    {"update_check", update_check_command},
    {"picture_preview", picture_preview_command},
    {"pdf_docs", pdf_docs_command},
    {"pdf_open", pdf_open_command},
    {"pdf_close", pdf_close_command},
    {"pdf_render", pdf_render_command},
    {"pdf_pick", pdf_pick_command},
    {"pdf_undo", pdf_undo_command},
    {"pdf_save", pdf_save_command},
    {"pdf_from_pictures", pdf_from_pictures_command},
    {"pdf_add_picture", pdf_add_picture_command},
    {"pdf_replace", pdf_replace_command},
    {"pdf_pages", pdf_pages_command},
    {"pdf_add_mark", pdf_add_mark_command},
    {"pdf_add_text", pdf_add_text_command},
    {"pdf_export_text", pdf_export_text_command},
    {"pdf_export_pictures", pdf_export_pictures_command},
}};

}  // namespace

Reply dispatch_command(AppCore& core, std::string_view cmd, JsonValue args) {
  for (const Command& command : commands) {
    if (command.name == cmd) {
      try {
        return command.run(core, std::move(args));
      } catch (const std::exception& fault) {
        // Out of memory and the like: an answer all the same, never a lost call.
        return Reply::error(std::string("The command could not be finished: ") + fault.what());
      }
    }
  }
  return Reply::error("Unknown command " + std::string(cmd));
}

}  // namespace app_core
