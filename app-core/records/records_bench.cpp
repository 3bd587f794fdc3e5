// Cost of the records on the api road: reading a large pdf_replace request, writing a long
// document summary, and formatting floats.

#include <benchmark/benchmark.h>

#include "records/command_args.hpp"
#include "records/json_parse.hpp"
#include "records/json_write.hpp"
#include "records/replies.hpp"

namespace {

using namespace app_core;

std::string replace_request(int lines) {
  Block block;
  block.page = 3;
  block.version = 2;
  for (int i = 0; i < lines; ++i) {
    const float y = 700.0f - 14.4f * static_cast<float>(i);
    block.lines.push_back(BlockLine{{static_cast<std::size_t>(i * 3), static_cast<std::size_t>(i * 3 + 1)},
                                    "A line of ordinary text, number " + std::to_string(i),
                                    Rect{72.03f, y - 3.1f, 523.7f, y + 9.6f}, y, 12.0f});
  }
  block.rect = Rect{72.03f, 10.0f, 523.7f, 709.6f};
  block.font = BlockFont{"ABCDEF+TimesNewRomanPSMT", "Times New Roman", false, false, true, false, "#000000"};
  JsonValue::Object args;
  args.emplace("id", JsonValue("pdf_1"));
  args.emplace("block", write_block(block));
  JsonValue::Array texts;
  // Sends back the same text for every line, so the texts and the block's lines agree in number.
  for (const auto& line : block.lines) texts.emplace_back(line.text);
  args.emplace("texts", JsonValue(std::move(texts)));
  args.emplace("align", JsonValue("LEFT"));
  return write_json(JsonValue(std::move(args)));
}

// The text is built once, outside the timed loop, so the figure covers only parsing and reading
// the arguments.
void BM_ReadReplaceRequest(benchmark::State& state) {
  const std::string text = replace_request(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto value = parse_json(text);
    // The parsed value is moved from and used up here, so each iteration has to parse the text
    // again.
    auto args = parse_replace_args(std::move(*value));
    benchmark::DoNotOptimize(args);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadReplaceRequest)->Arg(1)->Arg(50)->Arg(1000);

// The benchmark's argument is the page count; the other fields stay fixed, so growth in time comes
// from the pages.
void BM_WriteDocSummary(benchmark::State& state) {
  DocSummary doc{"pdf_1", "big.pdf", "/home/u/big.pdf", {}, 3, true, true, std::nullopt, false, false, std::nullopt};
  for (int i = 0; i < state.range(0); ++i) doc.pages.push_back(PageInfo{595.276f, 841.89f, 1});
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = write_json(write_doc_summary(doc));
    bytes += text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_WriteDocSummary)->Arg(10)->Arg(1000)->Arg(10000);

void BM_FormatFloat(benchmark::State& state) {
  double value = 595.2760009765625;
  for (auto _ : state) {
    benchmark::DoNotOptimize(format_json_float(value));
    // Changing the value makes successive iterations format different numbers instead of repeating
    // one.
    value += 0.125;
  }
}
BENCHMARK(BM_FormatFloat);

}  // namespace

BENCHMARK_MAIN();
