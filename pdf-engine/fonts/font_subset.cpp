/*
 * Cuts a font down to one text with HarfBuzz and names the result. subset_font_for_text first
 * looks up the text's characters, then tells the subsetter which glyphs, characters and tables to
 * keep, and finally opens the new bytes to check that the characters survived. Its three outcomes
 * matter to the caller: a subset, a font that cannot write the text, or a failed cut after which
 * the whole file is still usable. subset_tag derives a repeatable name from the bytes through
 * font_bytes_hash.
 */
#include "fonts/font_subset.hpp"

#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "engine/log_target.hpp"
#include "fonts/unicode_text.hpp"

namespace pdf_engine {

namespace {

// HarfBuzz objects are reference counted: destroy gives up one reference, and the object lives on
// while another object still holds it. A face therefore keeps its blob after the Blob handle is
// gone.
struct BlobDrop { void operator()(hb_blob_t* b) const { hb_blob_destroy(b); } };
struct FaceDrop { void operator()(hb_face_t* f) const { hb_face_destroy(f); } };
struct FontDrop { void operator()(hb_font_t* f) const { hb_font_destroy(f); } };
struct InputDrop { void operator()(hb_subset_input_t* i) const { hb_subset_input_destroy(i); } };
using Blob = std::unique_ptr<hb_blob_t, BlobDrop>;
using Face = std::unique_ptr<hb_face_t, FaceDrop>;
using Font = std::unique_ptr<hb_font_t, FontDrop>;
using Input = std::unique_ptr<hb_subset_input_t, InputDrop>;

// Table tags have four characters, so short ones are padded with a blank, as in "cvt ". A table in
// neither list is dropped from the subset.
constexpr std::array<const char*, 11> kKeptTables = {"cmap", "head", "hhea", "hmtx", "maxp", "name",
                                                     "OS/2", "post", "cvt ", "fpgm", "prep"};
// The outlines themselves, written by the subsetter for the kept glyphs.
constexpr std::array<const char*, 4> kOutlineTables = {"glyf", "loca", "CFF ", "CFF2"};

// U+0085 falls in the second range and counts as a control; U+00A0 lies just past it and does not.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool kept(hb_tag_t tag) {
  for (const char* name : kKeptTables)
    if (hb_tag_from_string(name, 4) == tag) return true;
  for (const char* name : kOutlineTables)
    if (hb_tag_from_string(name, 4) == tag) return true;
  return false;
}

// An unmapped character and one mapped to glyph 0 both give 0, so callers need a single test for
// "no glyph".
hb_codepoint_t glyph_of(hb_font_t* font, char32_t c) {
  hb_codepoint_t glyph = 0;
  return hb_font_get_nominal_glyph(font, c, &glyph) ? glyph : 0;
}

// Font 0 of the bytes (a single font or a collection); null when they hold no font.
Face face_of(const unsigned char* data, size_t size) {
  // Read-only mode borrows the bytes without copying them, so they must outlive the returned face.
  Blob blob(hb_blob_create(reinterpret_cast<const char*>(data), static_cast<unsigned>(size),
                           HB_MEMORY_MODE_READONLY, nullptr, nullptr));
  Face face(hb_face_create(blob.get(), 0));
  // hb_face_create does not return null for bytes that are no font; a face without glyphs is the
  // sign of it.
  if (hb_face_get_glyph_count(face.get()) == 0) return nullptr;
  return face;
}

}  // namespace

std::u32string printable_chars(std::u32string_view text) {
  std::u32string printable;
  for (char32_t c : text)
    if (!is_control(c)) printable += c;
  return printable;
}

SubsetResult subset_font_for_text(const FontBytes& bytes, std::u32string_view text) {
  Face face = face_of(bytes.data(), bytes.size());
  if (!face) return NoSubset{};
  Font font(hb_font_create(face.get()));

  std::vector<hb_codepoint_t> glyphs{0};
  std::u32string wanted(text);
  // The space is added even when the text has none, so an empty text still asks for glyph 0 and
  // the space.
  wanted += U' ';
  for (char32_t c : wanted) {
    if (is_control(c)) continue;
    hb_codepoint_t glyph = glyph_of(font.get(), c);
    // White space without a glyph is tolerated and adds glyph 0 again, which the unique step below
    // folds away. Any other missing character ends the work before the subsetter runs.
    if (glyph == 0 && c != U' ' && !is_unicode_white_space(c)) return FontLacksText{};
    glyphs.push_back(glyph);
  }
  std::sort(glyphs.begin(), glyphs.end());
  glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());

  Input input(hb_subset_input_create_or_fail());
  if (!input) {
    log_target("pdf_engine::subset")->info("Could not cut the font down ({}); it goes in whole", "no memory for the subsetter");
    return NoSubset{};
  }
  // Glyph ids stay those of the font, so a later subset of it for more characters can take this
  // one's place under text already written with glyph ids as codes.
  hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS);
  hb_set_t* glyph_set = hb_subset_input_glyph_set(input.get());
  for (hb_codepoint_t glyph : glyphs) hb_set_add(glyph_set, glyph);
  // The character map must map the text's characters, or the subset's comes out empty.
  hb_set_t* unicode_set = hb_subset_input_unicode_set(input.get());
  for (char32_t c : wanted)
    if (!is_control(c)) hb_set_add(unicode_set, c);
  hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
  // HarfBuzz fills this set with defaults of its own; clearing it leaves the choice to kept()
  // alone.
  hb_set_clear(dropped);
  std::array<hb_tag_t, 64> tags;
  // count goes in as the room in tags and comes out as the number written. With 70 tables the
  // rounds give 64 and then 6, which ends the loop; with exactly 64 a second round gives 0.
  for (unsigned start = 0;;) {
    unsigned count = tags.size();
    hb_face_get_table_tags(face.get(), start, &count, tags.data());
    for (unsigned i = 0; i < count; ++i)
      if (!kept(tags[i])) hb_set_add(dropped, tags[i]);
    if (count < tags.size()) break;
    start += count;
  }

  Face subset(hb_subset_or_fail(face.get(), input.get()));
  if (!subset) {
    log_target("pdf_engine::subset")->info("Could not cut the font down ({}); it goes in whole", "the subsetter refused the font");
    return NoSubset{};
  }
  Blob blob(hb_face_reference_blob(subset.get()));
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob.get(), &length);
  if (!data || length == 0) return NoSubset{};
  // The data belongs to the blob, so it is copied before the blob is released.
  FontBytes out(data, data + length);

  // Read back: every character that is not white space still has its glyph.
  Face again = face_of(out.data(), out.size());
  if (!again) return NoSubset{};
  Font check(hb_font_create(again.get()));
  // Skips the same characters that were allowed to lack a glyph above, so a font without a space
  // glyph can still pass.
  for (char32_t c : text) {
    if (is_control(c) || c == U' ' || is_unicode_white_space(c)) continue;
    if (glyph_of(check.get(), c) == 0) return NoSubset{};
  }
  return out;
}

uint64_t font_bytes_hash(const FontBytes& bytes) {
  uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a
  // The product wraps modulo 2^64, which unsigned arithmetic defines, so the result is the same on
  // every platform. Empty input gives the starting value.
  for (unsigned char byte : bytes) hash = (hash ^ byte) * 0x100000001B3ull;
  return hash;
}

std::string subset_tag(const FontBytes& subset) {
  // The hash written as six base-26 digits.
  uint64_t hash = font_bytes_hash(subset);
  // The lowest digit comes first: a hash of 27 gives "BBAAAA". Only the hash modulo 26^6
  // (308,915,776) counts, so equal tags do not prove equal bytes.
  std::string tag(6, 'A');
  for (char& letter : tag) {
    letter = static_cast<char>('A' + hash % 26);
    hash /= 26;
  }
  return tag;
}

std::u32string mapped_characters(const FontBytes& font) {
  std::u32string chars;
  Face face = face_of(font.data(), font.size());
  if (!face) return chars;
  std::unique_ptr<hb_set_t, decltype(&hb_set_destroy)> unicodes(hb_set_create(), hb_set_destroy);
  hb_face_collect_unicodes(face.get(), unicodes.get());
  // Starting from HB_SET_VALUE_INVALID makes hb_set_next give the smallest member first; it then
  // climbs and returns false after the last, which yields the ascending order.
  for (hb_codepoint_t c = HB_SET_VALUE_INVALID; hb_set_next(unicodes.get(), &c);)
    if (!is_control(c)) chars += static_cast<char32_t>(c);
  return chars;
}

}  // namespace pdf_engine
