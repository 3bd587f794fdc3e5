// JPEG through libjpeg(-turbo). libjpeg reports errors by longjmp, so the functions that call
// it keep no C++ object with a destructor between setjmp and the calls: every such object
// belongs to the caller and is reached through a pointer.

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include "pictures/picture_codecs.hpp"

namespace pdf_engine {

namespace {

// `base` must stay the first member: libjpeg hands back a pointer to it, and on_jpeg_error casts
// that to the whole structure.
struct JpegErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg does not expect this handler to return. It stores the text in the manager, which the
// caller owns, and then jumps to the setjmp of the raw function that is running.
void on_jpeg_error(j_common_ptr info) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
  (*info->err->format_message)(info, manager->message);
  std::longjmp(manager->jump, 1);
}

// Warnings (a truncated file, extra bytes) do not stop the decoding.
void on_jpeg_message(j_common_ptr, int) {}

// jpeg_std_error fills in the whole table, so the two replacements must follow it. Run this before
// creating a libjpeg object, since creating one can already report an error.
void set_up_errors(JpegErrorManager* manager) {
  jpeg_std_error(&manager->base);
  manager->base.error_exit = on_jpeg_error;
  manager->base.emit_message = on_jpeg_message;
  manager->message[0] = '\0';
}

// Turns a failed allocation into false, so decode_jpeg_raw can destroy its libjpeg state before
// leaving instead of being unwound past it.
bool allocate_bytes(std::vector<std::uint8_t>* bytes, std::size_t size) noexcept {
  try {
    bytes->assign(size, 0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void copy_message(JpegErrorManager* errors, const char* text) {
  std::snprintf(errors->message, sizeof errors->message, "%s", text);
}

// CMYK rows (Adobe files store them inverted) become RGB, in place.
void cmyk_to_rgb(std::uint8_t* pixels, std::size_t count, bool inverted) {
  for (std::size_t i = 0; i < count; ++i) {
    // Pixel i is read from i * 4 and written to i * 3, and its four values are taken before the
    // first write. Going upwards therefore overwrites nothing unread: pixel 1 reads bytes 4 to 7
    // and writes 3 to 5.
    unsigned c = pixels[i * 4], m = pixels[i * 4 + 1], y = pixels[i * 4 + 2], k = pixels[i * 4 + 3];
    // Brings both kinds to the inverted form, where 255 means no ink: a plain 55 becomes 200.
    if (!inverted) {
      c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k;
    }
    // Light left by the colour times light left by black, rounded: 200 with black 128 gives (25600
    // + 127) / 255 = 100.
    pixels[i * 3] = static_cast<std::uint8_t>((c * k + 127) / 255);
    pixels[i * 3 + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
    pixels[i * 3 + 2] = static_cast<std::uint8_t>((y * k + 127) / 255);
  }
}

// Starts reading and reads the markers up to the first scan, keeping APP1 for EXIF. Leaves by
// longjmp on errors, like the libjpeg calls it makes.
void read_markers(jpeg_decompress_struct* info, const std::uint8_t* data, std::size_t size) {
  jpeg_create_decompress(info);
  jpeg_mem_src(info, data, static_cast<unsigned long>(size));
  // Must come before jpeg_read_header, which would otherwise skip APP1. The limit 0xffff covers
  // the longest segment a marker can have.
  jpeg_save_markers(info, JPEG_APP0 + 1, 0xffff);
  jpeg_read_header(info, TRUE);
}

// The orientation an EXIF block among the read markers records; upright without one.
Orientation stored_orientation(const jpeg_decompress_struct& info) {
  // APP1 also carries other data such as XMP, so the Exif prefix decides, and the length is tested
  // before the prefix is compared. The first match wins. The markers belong to `info`, so call
  // this before destroying it.
  for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next) {
    if (marker->marker == JPEG_APP0 + 1 && marker->data_length >= 6 &&
        std::memcmp(marker->data, "Exif\0\0", 6) == 0) {
      return orientation_from_exif({marker->data, static_cast<std::size_t>(marker->data_length)});
    }
  }
  return Orientation::Identity;
}

// On false the reason is in `errors->message`, and `out` may be partly filled. The pixels live in
// the caller's picture, so a jump out of libjpeg leaks none of them.
bool decode_jpeg_raw(const std::uint8_t* data, std::size_t size, JpegErrorManager* errors,
                     DecodedPicture* out, unsigned* orientation) {
  jpeg_decompress_struct info;
  set_up_errors(errors);
  info.err = &errors->base;
  // Returns 0 when the jump point is set and 1 when on_jpeg_error jumps here; the calls below
  // depend on it being set first.
  if (setjmp(errors->jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  read_markers(&info, data, size);
  *orientation = static_cast<unsigned>(stored_orientation(info));

  // libjpeg turns YCCK into CMYK but not into RGB, so both kinds are decoded as CMYK and converted
  // below.
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
  info.out_color_space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_RGB;
  // Fills in output_width and output_height from the settings above, so the size can be checked
  // and the buffer allocated before decoding starts.
  jpeg_calc_output_dimensions(&info);
  const std::size_t decoded_channels = cmyk ? 4 : grey ? 1 : 3;
  // `problem` has a destructor, so its scope ends with this block, before the next libjpeg call
  // that can jump.
  if (const auto problem = decode_allowance_problem(info.output_width, info.output_height,
                                                    decoded_channels)) {
    copy_message(errors, problem->c_str());
    jpeg_destroy_decompress(&info);
    return false;
  }
  out->width = info.output_width;
  out->height = info.output_height;
  out->layout = grey ? PixelLayout::Grey : PixelLayout::Rgb;
  out->depth = PixelDepth::U8;
  // Not `out->row_bytes()`: a CMYK picture is already labelled Rgb but holds 4 bytes per pixel
  // until it is converted. At 100 pixels wide its rows take 400 bytes here, not 300.
  const std::size_t row_bytes = std::size_t{info.output_width} * decoded_channels;
  if (!allocate_bytes(&out->pixels, row_bytes * info.output_height)) {
    copy_message(errors, "out of memory");
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_start_decompress(&info);
  // libjpeg writes output_components bytes per pixel, so a different count would not fit the rows
  // just allocated.
  if (static_cast<std::size_t>(info.output_components) != decoded_channels) {
    copy_message(errors, "unexpected number of colour components");
    jpeg_destroy_decompress(&info);
    return false;
  }
  // jpeg_read_scanlines advances output_scanline. A truncated file still gets through the loop, as
  // libjpeg warns and fills in the missing rows.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out->pixels.data() + std::size_t{info.output_scanline} * row_bytes;
    jpeg_read_scanlines(&info, &row, 1);
  }
  if (cmyk) {
    cmyk_to_rgb(out->pixels.data(), std::size_t{out->width} * out->height,
                info.saw_Adobe_marker != 0);
    // Cuts the buffer from 4 to 3 bytes per pixel, the size the Rgb layout promises.
    out->pixels.resize(out->row_bytes() * out->height);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// The size and EXIF orientation from the markers before the first scan; nothing is decoded.
bool read_jpeg_header_raw(const std::uint8_t* data, std::size_t size, JpegErrorManager* errors,
                          JpegHeader* out) {
  jpeg_decompress_struct info;
  set_up_errors(errors);
  info.err = &errors->base;
  if (setjmp(errors->jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  read_markers(&info, data, size);
  out->orientation = stored_orientation(info);
  // The stored size, before the orientation is applied.
  out->width = info.image_width;
  out->height = info.image_height;
  jpeg_destroy_decompress(&info);
  return true;
}

constexpr std::size_t kWriteBufferBytes = 8192;
// From this quality up the colour planes are stored at full resolution (4:4:4).
constexpr int kFullChromaQuality = 90;

// `base` comes first for the same cast as in JpegErrorManager. `sink` is borrowed, and
// `error_number` keeps the system's reason for a failed write, which libjpeg's own message would
// lose.
struct JpegSinkDestination {
  jpeg_destination_mgr base;
  ByteSink* sink;
  int error_number;
  JOCTET buffer[kWriteBufferBytes];
};

// Run by libjpeg at the start and again after each flush to make the whole buffer free.
void init_destination(j_compress_ptr info) {
  auto* destination = reinterpret_cast<JpegSinkDestination*>(info->dest);
  destination->base.next_output_byte = destination->buffer;
  destination->base.free_in_buffer = kWriteBufferBytes;
}

boolean empty_output_buffer(j_compress_ptr info) {
  auto* destination = reinterpret_cast<JpegSinkDestination*>(info->dest);
  // libjpeg calls this when the buffer is full and expects all of it to be written, so
  // free_in_buffer is not consulted.
  if (!destination->sink->write(destination->buffer, kWriteBufferBytes)) {
    destination->error_number = destination->sink->error_number();
    // Jumps away through on_jpeg_error and does not return, so the error number must be saved
    // first.
    ERREXIT(info, JERR_FILE_WRITE);
  }
  init_destination(info);
  return TRUE;
}

void term_destination(j_compress_ptr info) {
  auto* destination = reinterpret_cast<JpegSinkDestination*>(info->dest);
  // Writes the unfilled rest: with 8000 of 8192 bytes still free, 192 are written.
  const std::size_t used = kWriteBufferBytes - destination->base.free_in_buffer;
  if (used > 0 && !destination->sink->write(destination->buffer, used)) {
    destination->error_number = destination->sink->error_number();
    ERREXIT(info, JERR_FILE_WRITE);
  }
}

// JFIF holds whole dots per inch in 16 bits; 0 (no resolution) for one that is not a positive number.
std::uint16_t dots_per_inch(double dpi) {
  if (!(dpi > 0)) return 0;
  // The lower limit keeps a small positive value from turning into "no resolution": 0.3 rounds to
  // 0 and becomes 1. At the other end 70000 becomes 65535 instead of wrapping round.
  return static_cast<std::uint16_t>(std::clamp(std::round(dpi), 1.0, 65535.0));
}

bool encode_jpeg_raw(const DecodedPicture* picture, int quality, std::uint16_t dots_per_inch,
                     JpegSinkDestination* destination, JpegErrorManager* errors) {
  jpeg_compress_struct info;
  set_up_errors(errors);
  info.err = &errors->base;
  if (setjmp(errors->jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  destination->base.init_destination = init_destination;
  destination->base.empty_output_buffer = empty_output_buffer;
  destination->base.term_destination = term_destination;
  info.dest = &destination->base;
  info.image_width = picture->width;
  info.image_height = picture->height;
  // Anything but Grey is read as 3-byte RGB, so encode_jpeg must have refused the other layouts
  // and depths.
  const bool grey = picture->layout == PixelLayout::Grey;
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // Needs in_color_space set beforehand and resets the other parameters, so quality, density and
  // sampling have to follow it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (dots_per_inch > 0) {
    // Unit 1 stands for dots per inch.
    info.density_unit = 1;
    info.X_density = dots_per_inch;
    info.Y_density = dots_per_inch;
  }
  // At high quality the colours keep full resolution too: halved chroma would blend the colours
  // of small pictures (a two-pixel coloured line of a signature, a logo's edges) together.
  if (!grey && quality >= kFullChromaQuality) {
    // By default brightness is sampled 2 by 2 against 1 by 1 for the colours. Lowering it to 1 by
    // 1 makes the three equal, so no colour plane is halved.
    info.comp_info[0].h_samp_factor = 1;
    info.comp_info[0].v_samp_factor = 1;
  }
  jpeg_start_compress(&info, TRUE);
  const std::size_t row_bytes = picture->row_bytes();
  while (info.next_scanline < info.image_height) {
    // libjpeg's row type is not const, but the compressor does not change the rows it is given.
    JSAMPROW row = const_cast<JSAMPROW>(picture->pixels.data() + info.next_scanline * row_bytes);
    jpeg_write_scanlines(&info, &row, 1);
  }
  // Writes the last bytes through term_destination, so a failing sink can still cause a jump here.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

CodecResult<JpegHeader> read_jpeg_header(std::span<const std::uint8_t> bytes) {
  JpegErrorManager errors;
  JpegHeader header;
  if (!read_jpeg_header_raw(bytes.data(), bytes.size(), &errors, &header)) {
    return app_core::unexpected(std::string(errors.message));
  }
  return header;
}

CodecResult<CodecPicture> decode_jpeg(std::span<const std::uint8_t> bytes) {
  JpegErrorManager errors;
  CodecPicture result;
  unsigned orientation = 1;
  if (!decode_jpeg_raw(bytes.data(), bytes.size(), &errors, &result.picture, &orientation)) {
    return app_core::unexpected(std::string(errors.message));
  }
  // The raw function hands the orientation over as a plain number, which becomes the enum again
  // here.
  result.orientation = orientation_from_value(orientation);
  return result;
}

std::optional<std::string> encode_jpeg(const DecodedPicture& picture, int quality,
                                       ByteSink& sink, double dpi) {
  if (picture.depth != PixelDepth::U8 ||
      (picture.layout != PixelLayout::Rgb && picture.layout != PixelLayout::Grey)) {
    return std::string("JPEG needs an 8-bit RGB or grey picture");
  }
  // JPEG stores each side in 16 bits.
  if (picture.width < 1 || picture.width > 65535 || picture.height < 1 ||
      picture.height > 65535) {
    return std::string("a JPEG picture must be between 1 and 65535 pixels on each side");
  }
  // The structure contains the 8192-byte buffer, so it goes on the heap. It belongs to this
  // function, which lets `error_number` be read after a jump has ended the raw function.
  auto destination = std::make_unique<JpegSinkDestination>();
  destination->sink = &sink;
  destination->error_number = 0;
  JpegErrorManager errors;
  // A quality outside 1 to 100 is brought to the nearest end: 0 becomes 1 and 150 becomes 100.
  if (!encode_jpeg_raw(&picture, quality < 1 ? 1 : quality > 100 ? 100 : quality, dots_per_inch(dpi),
                       destination.get(), &errors)) {
    // A failed write is reported with the system's reason, ahead of libjpeg's general message.
    if (destination->error_number != 0) return system_message(destination->error_number);
    return std::string(errors.message);
  }
  return std::nullopt;
}

}  // namespace pdf_engine
