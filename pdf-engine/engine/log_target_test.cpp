/*
 * Checks level lookup and filter parsing on plain LogFilter values; no destination is installed
 * and no logger requested, so the process-wide registry is not involved.
 */
#include "engine/log_target.hpp"

#include <gtest/gtest.h>

namespace pdf_engine {
namespace {

using spdlog::level::level_enum;

TEST(LogFilter, DefaultPassesInfoButTheBindingOnlyFromWarnings) {
  LogFilter filter = default_log_filter();
  EXPECT_EQ(filter.level_for("app_core"), spdlog::level::info);
  EXPECT_EQ(filter.level_for("pdf_engine::undo"), spdlog::level::info);
  EXPECT_EQ(filter.level_for("pdf_engine::pdfium"), spdlog::level::warn);
  EXPECT_EQ(filter.level_for("pdf_engine::pdfium::load"), spdlog::level::warn);
  // Shares the binding's prefix but lacks the "::" that has to follow it, so the general level
  // applies.
  EXPECT_EQ(filter.level_for("pdf_engine::pdfiumx"), spdlog::level::info);
  EXPECT_EQ(filter.most_detailed(), spdlog::level::info);
}

TEST(LogFilter, ParsesTheFacilitysSyntaxAndRejectsUnusableText) {
  // The spaces before the third entry and around its equals sign exercise the trimming.
  auto parsed = parse_log_filter("debug,pdf_engine::undo=trace, app_core = warn");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->level_for("quillfold_lib"), spdlog::level::debug);
  EXPECT_EQ(parsed->level_for("pdf_engine::undo"), spdlog::level::trace);
  EXPECT_EQ(parsed->level_for("app_core"), spdlog::level::warn);
  // An override replaces the default entirely: the binding is no longer held back.
  EXPECT_EQ(parsed->level_for("pdf_engine::pdfium"), spdlog::level::debug);
  EXPECT_EQ(parsed->most_detailed(), spdlog::level::trace);

  // In turn: no text, an unknown level, a target with an unknown level, a level without a target
  // name, and nothing but empty entries.
  for (const char* unusable : {"", "loud", "x=loud", "=info", ",,"}) {
    EXPECT_FALSE(parse_log_filter(unusable)) << unusable;
  }
}

}  // namespace
}  // namespace pdf_engine
