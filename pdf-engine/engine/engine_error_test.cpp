/*
 * Checks the exact sentences by building errors through the helpers and comparing the flattened
 * text. Library codes go through the same two steps as for a real open, from code to LibraryError
 * to message. Paths are fed in as raw bytes to pin down how invalid UTF-8 is shown.
 */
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
  // The wording is the C library's untranslated text for ENOENT, which is 2 on Linux.
  EXPECT_EQ(error_text(error), "Could not read /nowhere.pdf: No such file or directory (os error 2)");
}

}  // namespace pdf_engine

namespace pdf_engine {

TEST(PdfErrorMessage, LibraryCodesBecomeSentences) {
  struct Case {
    unsigned long code;
    bool password;
    const char* text;
  };
  // Code 4 is the one whose sentence depends on the password; 0 and 7 lie on either side of the
  // accepted range.
  const Case cases[] = {
      {3, false, "This file is not a PDF that can be read."},
      {4, false, "This PDF is locked with a password."},
      {4, true, "That password does not open this PDF."},
      {3, true, "This file is not a PDF that can be read."},
      {0, false, "The PDF library reported an unknown error."},
      {7, false, "The PDF library reported an unknown error."},
      {1, true, "The PDF library reported an unknown error."},
  };
  for (const Case& c : cases) {
    EngineError error = open_error_message(c.password, library_error_from_code(c.code));
    EXPECT_EQ(error_text(error), c.text) << c.code;
  }
  EXPECT_EQ(error_text(pdf_error_message(BindingFailure{"no page 9"})), "no page 9");
}

TEST(PathDisplayText, InvalidBytesBecomeReplacementCharacters) {
  EXPECT_EQ(path_display_text("/tmp/r\xC3\xA9sum\xC3\xA9.pdf"), "/tmp/r\xC3\xA9sum\xC3\xA9.pdf");
  // The literal is split because a hex escape takes in every hex digit after it, and "b" is one.
  EXPECT_EQ(path_display_text("/tmp/a\xFF" "b"), "/tmp/a\xEF\xBF\xBD" "b");
  // A surrogate written as UTF-8 and a truncated sequence are not valid text either.
  EXPECT_EQ(path_display_text("\xED\xA0\x80x"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx");
  // E2 announces three bytes but two are left, so each is replaced on its own.
  EXPECT_EQ(path_display_text("x\xE2\x82"), "x\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(IoErrorContext, NamesThePathAndTheSystemReason) {
  EXPECT_EQ(error_text(read_error("/no/such.pdf", ENOENT)),
            "Could not read /no/such.pdf: No such file or directory (os error 2)");
  EXPECT_EQ(error_text(picture_read_message("/a.png", "bad header")),
            "Could not read the picture /a.png: bad header");
}

}  // namespace pdf_engine
