// libFuzzer target: request text through the JSON parser, every argument reader and the writer.
// Any crash, sanitizer report or broken round trip is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "records/command_args.hpp"
#include "records/json_parse.hpp"
#include "records/json_write.hpp"
#include "records/picked_text.hpp"

namespace {

using namespace app_core;

void check(bool condition) {
  if (!condition) std::abort();
}

template <class Parser>
void run_parser(Parser parse, const JsonValue& args) {
  auto record = parse(args);
  if (!record) check(record.error().starts_with(kBadRequest));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = parse_json(text);
  if (!parsed) return 0;
  const JsonValue& args = *parsed;

  // What the writer writes parses back to the same value.
  const std::string written = write_json(args);
  auto again = parse_json(written);
  check(again && *again == args);

  run_parser(parse_id_args, args);
  run_parser(parse_render_args, args);
  run_parser(parse_pick_args, args);
  run_parser(parse_add_text_args, args);
  run_parser(parse_add_mark_args, args);
  run_parser(parse_add_picture_args, args);
  run_parser(parse_pages_args, args);
  run_parser(parse_save_args, args);
  run_parser(parse_export_text_args, args);
  run_parser(parse_export_pictures_args, args);
  run_parser(parse_open_args, args);
  run_parser(parse_from_pictures_args, args);
  run_parser(parse_preview_args, args);

  // A block that reads goes out and comes back unchanged (when all its numbers are finite).
  if (auto replace = parse_replace_args(args)) {
    auto back = read_block(write_block(replace->block));
    if (back) check(*back == replace->block);
  } else {
    check(replace.error().starts_with(kBadRequest));
  }
  if (auto block = read_block(args)) {
    auto back = parse_json(write_json(write_block(*block)));
    check(bool(back));
  }
  return 0;
}
