#include "engine/engine_error.hpp"

#include <cerrno>
#include <gtest/gtest.h>

namespace pdf_engine {

TEST(ErrorText, JoinsTheCauseChainOutermostFirst) {
  EXPECT_EQ(error_text(EngineError("This PDF has no pages.")), "This PDF has no pages.");
  EngineError nested("Could not create /tmp/x", EngineError("middle", EngineError("inner")));
  EXPECT_EQ(error_text(nested), "Could not create /tmp/x: middle: inner");
}

TEST(ErrorText, SystemErrorCarriesTheOsErrorNumber) {
  EngineError error("Could not read /nowhere.pdf", system_error(ENOENT));
  EXPECT_EQ(error_text(error), "Could not read /nowhere.pdf: No such file or directory (os error 2)");
}

}  // namespace pdf_engine
