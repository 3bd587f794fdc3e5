/*
 * Builds a PDF in memory, one page per picture, and opens the output file only after the last
 * picture has gone in. The working folder is claimed first, because pictures encoded again are
 * written there. Each picture takes one of three routes: its own JPEG bytes, an image object made
 * from its pixels when some are transparent, or a new JPEG in the folder. An error ends the build
 * at once, and the document is closed by its owner.
 */
#include "pictures/pdf_from_pictures.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <string>

#include "editor/document_page.hpp"
#include "pictures/image_objects.hpp"
#include "pictures/picture_read.hpp"
#include "pictures/picture_write.hpp"
#include "pictures/private_folder.hpp"

namespace pdf_engine {

namespace {

// `kMargins` is the sum of both opposite margins: 842 - 48 leaves 794 points, with 24 on each
// side.
constexpr float kA4Short = 595.0f, kA4Long = 842.0f, kMargins = 48.0f;

EngineError library_refused(const std::string& what) {
  return pdf_error_message(BindingFailure{"The PDF library could not " + what + "."});
}

// Closes the document on every return from the build, whether it was saved or not.
class NewDocument {
 public:
  NewDocument(const PdfiumCalls& library, FPDF_DOCUMENT document) : library_(library), document_(document) {}
  NewDocument(const NewDocument&) = delete;
  NewDocument& operator=(const NewDocument&) = delete;
  ~NewDocument() {
    if (document_ != nullptr) library_.FPDF_CloseDocument(document_);
  }
  FPDF_DOCUMENT get() const { return document_; }

 private:
  const PdfiumCalls& library_;
  FPDF_DOCUMENT document_;
};

// Goes by the name alone, not the contents. Lower-casing makes "photo.JPG" count; the `unsigned
// char` parameter matters because `tolower` is undefined for negative values.
bool has_jpeg_extension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".jpg" || extension == ".jpeg";
}

// The library's block writer into a file; remembers the first write error.
struct FileWriter : FPDF_FILEWRITE {
  int fd = -1;
  int error = 0;
};

// Called by the library for each block during a save. One `write` may take only part of the block,
// so the loop goes on until nothing is left; returning 0 tells the library that the save failed.
// The downcast holds because `save_document` passes a `FileWriter`.
int write_block(FPDF_FILEWRITE* self, const void* data, unsigned long size) {
  auto* writer = static_cast<FileWriter*>(self);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t written = ::write(writer->fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A `write` that returns 0 sets no error number, so EIO stands in for it.
      writer->error = written < 0 ? errno : EIO;
      return 0;
    }
    bytes += written;
    size -= static_cast<unsigned long>(written);
  }
  return 1;
}

// Succeeds only when the library, each write and the final close all succeed; otherwise the output
// is removed.
EngineResult<void> save_document(const PdfiumCalls& library, FPDF_DOCUMENT document,
                                 const std::filesystem::path& output) {
  FileWriter writer;
  writer.version = 1;
  writer.WriteBlock = write_block;
  // O_NOFOLLOW makes the open fail when the last component of the path is a symbolic link, and a
  // newly made file is readable and writable by its owner alone.
  writer.fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (writer.fd < 0) {
    return engine_failure(pdf_error_message(BindingFailure{error_text(write_error(output, errno))}));
  }
  const bool saved = library.FPDF_SaveAsCopy(document, &writer, 0) != 0;
  // Closing can report a write error that was held back until then. Its number is kept here
  // because the `unlink` below may change `errno`.
  const int close_error = ::close(writer.fd) != 0 ? errno : 0;
  if (saved && writer.error == 0 && close_error == 0) return {};
  ::unlink(output.c_str());  // never leave half a PDF behind
  // The first write error outranks the close error. With neither set, the library itself gave up,
  // and the general sentence is used.
  const int error = writer.error != 0 ? writer.error : close_error;
  if (error != 0) return engine_failure(pdf_error_message(BindingFailure{error_text(write_error(output, error))}));
  return engine_failure(library_refused("write the PDF"));
}

EngineResult<void> add_picture_page(const PdfiumCalls& library, FPDF_DOCUMENT document,
                                    const std::filesystem::path& path, std::size_t index,
                                    const std::filesystem::path& folder) {
  // A JPEG that goes in as it is needs only its header: its size and that it is upright.
  std::optional<JpegHeader> unchanged_jpeg;
  // When no upright header comes back, the picture is decoded in full below, so exactly one of
  // `unchanged_jpeg` and `read` is set from there on.
  if (has_jpeg_extension(path)) unchanged_jpeg = read_upright_jpeg_header(path);
  std::optional<ReadPicture> read;
  if (!unchanged_jpeg) {
    auto whole = read_picture_file(path);
    if (!whole) return engine_failure(std::move(whole.error()));
    read = std::move(whole).value();
  }
  const float pixel_width = static_cast<float>(unchanged_jpeg ? unchanged_jpeg->width : read->picture.width);
  const float pixel_height = static_cast<float>(unchanged_jpeg ? unchanged_jpeg->height : read->picture.height);
  const PictureOnPage place = place_picture_on_a4(pixel_width, pixel_height);
  // The current page count as the index appends the page, which keeps pages in the order of the
  // pictures.
  LoadedPage page(library, library.FPDFPage_New(document, library.FPDF_GetPageCount(document),
                                             place.page_width, place.page_height));
  if (page.get() == nullptr) return engine_failure(library_refused("add a page"));

  // Both routes must give back an object already scaled to its size on the page but not yet moved.
  // The pixel route passes the size along; the JPEG route stretches the one-by-one unit square
  // that a PDF image fills.
  const auto make_object = [&]() -> EngineResult<OwnedImageObject> {
    std::filesystem::path jpeg = path;
    if (!unchanged_jpeg) {
      const DecodedPicture& picture = read->picture;
      if (has_transparent_pixel(picture)) {
        return new_image_object(library, document, picture, place.width, place.height);
      }
      // A JPEG file that was decoded but needed no turning keeps its own path and is loaded from
      // its own bytes.
      if (!has_jpeg_extension(path) || read->oriented) {
        // The index keeps names apart even when the same picture is listed twice.
        jpeg = folder / ("picture-" + std::to_string(index) + ".jpg");
        if (auto written = write_picture(picture, "jpg", jpeg); !written) {
          return engine_failure(std::move(written.error()));
        }
      }
    }
    auto loaded = load_jpeg_image_object(library, document, jpeg);
    if (loaded) library.FPDFPageObj_Transform(loaded->get(), place.width, 0, 0, place.height, 0, 0);
    return loaded;
  };
  auto object = make_object();
  if (!object) return engine_failure(std::move(object.error()));
  // The move has to follow the scaling, because a later scaling would multiply the offset as well.
  library.FPDFPageObj_Transform(object->get(), 1, 0, 0, 1, place.x, place.y);
  // The page takes ownership of the inserted object, so `release` must give it up or it would be
  // freed twice.
  library.FPDFPage_InsertObject(page.get(), object->release());
  // Without this step the inserted object would not reach the page's content stream and the saved
  // page would lack it.
  if (!library.FPDFPage_GenerateContent(page.get())) return engine_failure(library_refused("write the page"));
  return {};
}

}  // namespace

// Both sides must be above zero, since they are divisors. A square is not wider than high and gets
// the upright page.
PictureOnPage place_picture_on_a4(float pixel_width, float pixel_height) {
  PictureOnPage place;
  const bool across = pixel_width > pixel_height;
  place.page_width = across ? kA4Long : kA4Short;
  place.page_height = across ? kA4Short : kA4Long;
  // The smaller ratio makes both sides fit: 3000 by 2000 gives min(794 / 3000, 547 / 2000) =
  // 0.2647, so 794 by 529.33 points at x 24, y 32.83. The scale may exceed 1, so small pictures
  // are enlarged.
  const float scale = std::min((place.page_width - kMargins) / pixel_width,
                               (place.page_height - kMargins) / pixel_height);
  place.width = pixel_width * scale;
  place.height = pixel_height * scale;
  place.x = (place.page_width - place.width) * 0.5f;
  place.y = (place.page_height - place.height) * 0.5f;
  return place;
}

EngineResult<void> build_pdf_from_pictures(const PdfiumCalls& library,
                                           const std::vector<std::filesystem::path>& pictures,
                                           const std::filesystem::path& output,
                                           const std::filesystem::path& folder) {
  if (auto claimed = claim_private_folder(folder); !claimed) return claimed;
  NewDocument document(library, library.FPDF_CreateNewDocument());
  if (document.get() == nullptr) {
    return engine_failure(pdf_error_message(library_error_from_code(library.FPDF_GetLastError())));
  }
  // An empty list skips the loop, and a document without pages goes on to `save_document`.
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    if (auto added = add_picture_page(library, document.get(), pictures[i], i, folder); !added) {
      return added;
    }
  }
  return save_document(library, document.get(), output);
}

}  // namespace pdf_engine
