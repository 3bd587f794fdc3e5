// The file's bytes as MuPDF reads them while a document opens, within a budget.
//
// MuPDF's repair of a damaged file runs without a cookie, and one broken object stream can make it
// decode and parse the same stream again for every object the stream lists: hours for a 1.5 MB
// file whose object stream lists 65,000 objects. The repair reads the file through this stream,
// which counts the bytes read and watches a deadline; once either is spent every further read
// fails, so the repair ends at once, and the open is refused.
#pragma once

#include <cstddef>
#include <span>

extern "C" {
#include <mupdf/fitz.h>
}

namespace folvane_pdf {

// Bytes an open may read, per byte of the file and on top of that: a sound file is read about
// once, a repaired one a few times (the scan, the object streams, the objects).
inline constexpr size_t kOpenReadsPerFileByte = 8;
inline constexpr size_t kOpenReadsBeyondFile = size_t{4} << 20;

struct OpenReading {
  fz_cookie cookie{};   // aborted by a Deadline once the open's time is up
  size_t allowed = 0;   // bytes that may be read
  size_t read = 0;      // bytes read so far
  bool spent = false;   // a read was refused: the budget or the time ran out
};

// A stream over `bytes` (which outlive it) whose reads count against `reading` until
// end_open_reading; throws like any MuPDF call.
fz_stream* open_reading_stream(fz_context* ctx, std::span<const unsigned char> bytes, OpenReading* reading);

// From here on the stream reads freely: what is done with an open document has budgets of its own.
void end_open_reading(fz_stream* stream);

}  // namespace folvane_pdf
