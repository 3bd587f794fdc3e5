// GIF through giflib: the first frame, drawn on the logical screen over transparency.

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "pictures/picture_codecs.hpp"

namespace pdf_engine {

namespace {

// Read position over the caller's bytes. `offset` must not exceed `size`, because the reader
// subtracts the two without a sign.
struct GifMemorySource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t offset;
};

// Near the end this returns fewer bytes than were asked for, which giflib takes as a read error,
// so a cut file fails there and nothing is read past the data. A negative length reads nothing.
int read_from_memory(GifFileType* gif, GifByteType* out, int length) {
  auto* source = static_cast<GifMemorySource*>(gif->UserData);
  const std::size_t wanted = length < 0 ? 0 : static_cast<std::size_t>(length);
  const std::size_t count = std::min(wanted, source->size - source->offset);
  std::memcpy(out, source->data + source->offset, count);
  source->offset += count;
  return static_cast<int>(count);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    // Closing happens once the outcome of the decoding is settled, so its error is dropped.
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// giflib returns null for a code it does not know, hence the general sentence.
std::string gif_reason(int code) {
  const char* text = GifErrorString(code);
  return text != nullptr ? text : "the GIF data is damaged";
}

}  // namespace

CodecResult<CodecPicture> decode_gif(std::span<const std::uint8_t> bytes) {
  GifMemorySource source{bytes.data(), bytes.size(), 0};
  int error = 0;
  // giflib keeps the address of `source` in UserData, so `source` must stay in place for as long
  // as `gif` is open.
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, read_from_memory, &error));
  if (!gif) return app_core::unexpected(gif_reason(error));

  // -1 means no transparent colour; it cannot equal a colour index, which is an unsigned byte.
  int transparent_index = -1;
  GifRecordType record;
  do {
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) {
      return app_core::unexpected(gif_reason(gif->Error));
    }
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* extension = nullptr;
      if (DGifGetExtension(gif.get(), &code, &extension) == GIF_ERROR) {
        return app_core::unexpected(gif_reason(gif->Error));
      }
      // The first byte is the block's length. Bit 0 of the flags says whether the index in byte 4
      // counts: 04 01 00 00 07 makes colour 7 transparent. A later control block before the
      // picture replaces an earlier one.
      if (code == GRAPHICS_EXT_FUNC_CODE && extension != nullptr && extension[0] >= 4) {
        transparent_index = (extension[1] & 1) != 0 ? extension[4] : -1;
      }
      // The remaining sub-blocks must be read up to the null that ends them, or the next record
      // would be looked for in the middle of the extension.
      while (extension != nullptr) {
        if (DGifGetExtensionNext(gif.get(), &extension) == GIF_ERROR) {
          return app_core::unexpected(gif_reason(gif->Error));
        }
      }
    } else if (record == TERMINATE_RECORD_TYPE) {
      return app_core::unexpected(std::string("the GIF file holds no picture"));
    }
  } while (record != IMAGE_DESC_RECORD_TYPE);

  if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return app_core::unexpected(gif_reason(gif->Error));
  // This copy still points at the colour table owned by `gif`, so it is usable while `gif` stays
  // open.
  const GifImageDesc frame = gif->Image;
  if (frame.Width <= 0 || frame.Height <= 0) {
    return app_core::unexpected(std::string("the GIF frame has no pixels"));
  }
  // A screen size of zero falls back to the size of the frame.
  const std::uint32_t width = gif->SWidth > 0 ? gif->SWidth : frame.Width;
  const std::uint32_t height = gif->SHeight > 0 ? gif->SHeight : frame.Height;
  // Two buffers are checked because the frame may be larger than the screen: the screen takes 4
  // bytes per pixel, the frame's colour indices take 1.
  if (auto problem = decode_allowance_problem(width, height, 4)) {
    return app_core::unexpected(std::move(*problem));
  }
  if (auto problem = decode_allowance_problem(frame.Width, frame.Height, 1)) {
    return app_core::unexpected(std::move(*problem));
  }
  const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  if (colours == nullptr) return app_core::unexpected(std::string("the GIF file has no colour table"));

  CodecPicture result;
  result.picture = make_picture(width, height, PixelLayout::Rgba, PixelDepth::U8);
  std::vector<GifPixelType> indices(static_cast<std::size_t>(frame.Width) * frame.Height);
  if (frame.Interlace) {
    // Interlaced rows arrive in four passes. For a height of 10 they are 0, 8, then 4, then 2, 6,
    // then 1, 3, 5, 7, 9. Writing each row at its own `y` puts them back in order, so the drawing
    // below need not know about interlacing.
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int y = kStart[pass]; y < frame.Height; y += kStep[pass]) {
        if (DGifGetLine(gif.get(), indices.data() + static_cast<std::size_t>(y) * frame.Width,
                        frame.Width) == GIF_ERROR) {
          return app_core::unexpected(gif_reason(gif->Error));
        }
      }
    }
  } else {
    for (int y = 0; y < frame.Height; ++y) {
      if (DGifGetLine(gif.get(), indices.data() + static_cast<std::size_t>(y) * frame.Width,
                      frame.Width) == GIF_ERROR) {
        return app_core::unexpected(gif_reason(gif->Error));
      }
    }
  }

  // The part of the frame that falls on the screen; the rest of the screen stays transparent.
  for (int y = 0; y < frame.Height; ++y) {
    const long screen_y = static_cast<long>(frame.Top) + y;
    if (screen_y < 0 || screen_y >= static_cast<long>(height)) continue;
    for (int x = 0; x < frame.Width; ++x) {
      // A frame 4 wide at Left 8 on a screen 10 wide draws its columns 0 and 1 at 8 and 9 and
      // skips the other two.
      const long screen_x = static_cast<long>(frame.Left) + x;
      if (screen_x < 0 || screen_x >= static_cast<long>(width)) continue;
      const int index = indices[static_cast<std::size_t>(y) * frame.Width + x];
      // Skipped pixels keep the zeroes from make_picture, which is full transparency. The second
      // test also keeps an index beyond the colour table from reading past it.
      if (index == transparent_index || index >= colours->ColorCount) continue;
      std::uint8_t* pixel =
          result.picture.pixels.data() + (static_cast<std::size_t>(screen_y) * width + screen_x) * 4;
      pixel[0] = colours->Colors[index].Red;
      pixel[1] = colours->Colors[index].Green;
      pixel[2] = colours->Colors[index].Blue;
      pixel[3] = 255;
    }
  }
  return result;
}

}  // namespace pdf_engine
