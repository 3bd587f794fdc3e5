// The file's bytes as MuPDF reads them while a document opens, within a budget of work.
//
// MuPDF's repair of a damaged file runs without a cookie, and one broken object stream can make it
// decode and parse the same stream again for every object the stream lists: hours for a 1.5 MB
// file whose object stream lists 65,000 objects. The repair reads the file through this stream,
// which counts the bytes read and the memory blocks made (one or more per object parsed) since
// the open began; once either passes its allowance every further read fails, so the repair ends at
// once, and the open is refused. Both are counts of work, so a file opens or is refused the same
// way on a quick machine and on a slow or sanitized one.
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

// Memory blocks an open may make, per byte of the file and on top of that: a highly compressed
// object stream parsed again and again reads few bytes but makes a block or more per object.
inline constexpr size_t kOpenBlocksPerFileByte = 2;
inline constexpr size_t kOpenBlocksBeyondFile = size_t{4} << 20;

struct OpenReading {
  size_t allowed = 0;         // bytes that may be read
  size_t read = 0;            // bytes read so far
  size_t blocks_allowed = 0;  // memory blocks that may be made
  size_t blocks_at_start = 0; // the thread's count of blocks when the open began
  bool spent = false;         // a read was refused: the work allowed ran out
};

// The error a read throws once the budget is spent. MuPDF's repair swallows every other error of
// an object it loads and goes on to the next one, each load paying its set-up again (an object
// stream's tables, sized by its count, before a byte of it is read); this one, which MuPDF keeps
// for data still to come, it passes up, so the open ends at once. Code that goes over objects
// while opening passes it up too.
inline constexpr int kOpenWorkSpent = FZ_ERROR_TRYLATER;

// Begins a fresh budget for one attempt at opening a file of `file_size` bytes.
void start_open_reading(OpenReading* reading, size_t file_size);

// A stream over `bytes` (which outlive it) whose reads count against `reading` until
// end_open_reading; throws like any MuPDF call.
fz_stream* open_reading_stream(fz_context* ctx, std::span<const unsigned char> bytes, OpenReading* reading);

// From here on the stream reads freely: what is done with an open document has budgets of its own.
void end_open_reading(fz_stream* stream);

}  // namespace folvane_pdf
