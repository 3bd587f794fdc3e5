// Objects a rebuilt cross-reference table missed. Plain MuPDF code: call it inside the caller's
// guarded_call, so nothing here owns a C++ object.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

extern "C" {
#include <mupdf/pdf.h>
}

namespace folvane_pdf {

// After the table was rebuilt from the file: gives every object the rebuild left without an entry,
// but whose "num gen obj" starts a line of the file, an entry at the last such place, as other
// readers' rebuilds find it. MuPDF's rebuild skips everything from a "stream" to the next
// "endstream", so a stream whose end was lost (a chunk of the file deleted) hides every object up
// to the end of the next stream, page objects and their content included.
void list_hidden_objects(fz_context* ctx, pdf_document* doc, const unsigned char* bytes, size_t size);

// The table rebuilt without MuPDF's scan, which gives up on a whole file when an object it cannot
// parse comes before the catalogue: every object whose entry is missing, free or not at its
// "num gen obj" gets an entry at the last line that opens it, as other readers find them.
// Entries that are right stay, and so do objects kept in object streams.
void list_objects_by_headers(fz_context* ctx, pdf_document* doc, const unsigned char* bytes, size_t size);

// The file with a cross-reference table of its own appended: every object at the last line that
// opens it, and a trailer naming the catalogue (the last /Root the file names, unless the object
// it names is plainly something else, else the last object that says it is a catalogue), with the
// file's /Encrypt, /ID and /Info. Opening that
// reads a file whose own table and MuPDF's rebuild of it both fail, as other readers read it.
// Empty when the file names no catalogue. Plain C++: call it outside guarded_call.
std::vector<unsigned char> with_table_of_headers(std::span<const unsigned char> bytes);

}  // namespace folvane_pdf
