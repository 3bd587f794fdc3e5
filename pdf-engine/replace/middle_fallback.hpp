#pragma once
// When the new text of one text object holds characters the object's font cannot write, only
// its changed middle goes into an installed font: the words at the object's start and end that
// still read the same stay as they were written, in the page's font with their codes, kerning
// and gaps, where they were. A table row written as one object (a label and numbers placed by
// gaps) keeps its columns, and a long line does not become one string in a wider font.

#include <cstddef>
#include <optional>
#include <string>

#include "engine/engine_error.hpp"
#include "engine/engine_state.hpp"
#include "engine/pdfium_binding.hpp"
#include "replace/font_fallback.hpp"

namespace pdf_engine {

// Which whole words of the object's text stay at its start and end, in UTF-16 units of the old
// text (as the library reads it), and the new text between them without blanks at its ends.
struct KeptEnds {
  std::size_t start_units = 0;  // the old text's units before the middle (0: no start kept)
  std::size_t end_units = 0;    // the old text's units before its kept end
  bool end_kept = false;
  bool appended = false;        // the whole old text is the kept start: the middle only adds words
  bool start_ends_blank = false;  // ... and draws the blank before them itself
  std::string middle;           // the new text between the kept start and the kept end
  std::string middle_to_end;    // the new text after the kept start, for an end that cannot stay
};

// None when no whole word stays at either end, or the middle would be empty in either text.
std::optional<KeptEnds> kept_object_ends(const std::string& old_text, const std::string& new_text);

struct MiddleFallback {
  int middle = 0;                // the new object in the installed font: the page's last but one or last
  std::optional<int> end;        // the object holding the kept end, appended after it
  bool start_kept = false;       // the old object still holds the kept start
  bool appended = false;         // the middle only adds words after the whole old object
  float old_middle_right = 0;    // where the replaced middle's ink ended
  std::optional<std::string> note;
};

// Cuts the object at `index` by `ends` and sets the middle in the font `choose_font` finds, at
// the middle's old start, size and colour; words only added after the whole object go a blank
// after its last glyph's advance, and the object stays whole. `end_right`, when given, is where the kept end's ink
// ended on the page as written (the object's may have moved since). None when the object cannot
// be cut (nothing on the page has changed then); a sentence when no installed font writes the
// middle.
EngineResult<std::optional<MiddleFallback>> set_middle_in_installed_font(const PdfiumCalls& library,
                                                                        Document& document, FPDF_PAGE page,
                                                                        int index, const KeptEnds& ends,
                                                                        std::optional<float> end_right,
                                                                        const TextFontChooser& choose_font);

}  // namespace pdf_engine
