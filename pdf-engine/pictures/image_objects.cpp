/*
 * Builds PDF image objects, either by copying a decoded picture into a library bitmap or by
 * letting the library read a JPEG file through read_block. A new object goes straight into an
 * OwnedImageObject, so a later failure destroys it on return. The scaled variant builds the
 * unscaled object first and then sets its size. The results are on no page; putting them on one is
 * left to the caller.
 */
#include "pictures/image_objects.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "raster/library_bitmap.hpp"

namespace pdf_engine {

namespace {

// `what` completes the sentence "could not ...", so pass a verb phrase such as "make an image".
EngineError library_refused(const std::string& what) {
  return pdf_error_message(BindingFailure{"The PDF library could not " + what + "."});
}

// Closes the descriptor on whichever return is taken. A failed open may be stored as -1, and
// copying is barred so that one descriptor is not closed twice.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(int fd) : fd_(fd) {}
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The library's block reader over an open file.
int read_block(void* param, unsigned long position, unsigned char* buffer, unsigned long size) {
  const int fd = *static_cast<int*>(param);
  unsigned long done = 0;
  while (done < size) {
    // pread may return less than was asked for: after 60 of 100 bytes the next turn asks for 40 at
    // position + 60. It also leaves the file offset alone, so blocks can be fetched in whatever
    // order the library wants.
    const ssize_t count = ::pread(fd, buffer + done, size - done, static_cast<off_t>(position + done));
    if (count < 0 && errno == EINTR) continue;
    // An error or the end of the file before the block is full fails the whole block; a partly
    // filled buffer is not reported as success.
    if (count <= 0) return 0;
    done += static_cast<unsigned long>(count);
  }
  return 1;
}

}  // namespace

EngineResult<OwnedImageObject> new_unscaled_image_object(const PdfiumCalls& library,
                                                         FPDF_DOCUMENT document,
                                                         const DecodedPicture& picture) {
  // The width limit keeps `width * 4` below within an int, and the height must fit the int the
  // library takes.
  if (picture.width == 0 || picture.height == 0 || picture.width > INT_MAX / 4 ||
      picture.height > INT_MAX) {
    return engine_failure(library_refused("make a picture of that size"));
  }
  FPDF_PAGEOBJECT made = library.FPDFPageObj_NewImageObj(document);
  if (made == nullptr) return engine_failure(library_refused("make an image"));
  OwnedImageObject object(library, made);

  const int width = static_cast<int>(picture.width), height = static_cast<int>(picture.height);
  LibraryBitmap bitmap(library, library.FPDFBitmap_CreateEx(width, height, FPDFBitmap_BGRA, nullptr, 0));
  auto* buffer = bitmap.get() != nullptr ? static_cast<std::uint8_t*>(library.FPDFBitmap_GetBuffer(bitmap.get())) : nullptr;
  const int stride = bitmap.get() != nullptr ? library.FPDFBitmap_GetStride(bitmap.get()) : 0;
  // The stride may exceed `width * 4` because of padding, so rows in the bitmap are found by
  // stride and rows in the source by row_bytes().
  if (buffer == nullptr || stride < width * 4) {
    return engine_failure(library_refused("make a picture of " + std::to_string(width) + " by " +
                                          std::to_string(height) + " pixels"));
  }
  const DecodedPicture rgba = to_rgba8(picture);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* source = rgba.pixels.data() + static_cast<std::size_t>(y) * rgba.row_bytes();
    std::uint8_t* row = buffer + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < width; ++x, source += 4, row += 4) {
      // The bitmap wants blue first, so red and blue change places; alpha stays last.
      row[0] = source[2];
      row[1] = source[1];
      row[2] = source[0];
      row[3] = source[3];
    }
  }
  // The object is on no page yet, so there are no loaded pages to pass.
  if (!library.FPDFImageObj_SetBitmap(nullptr, 0, object.get(), bitmap.get())) {
    return engine_failure(library_refused("put the picture into the image"));
  }
  return object;
}

EngineResult<OwnedImageObject> new_image_object(const PdfiumCalls& library, FPDF_DOCUMENT document,
                                                const DecodedPicture& picture, float width, float height) {
  auto object = new_unscaled_image_object(library, document, picture);
  if (!object) return object;
  // An image fills the unit square, so this matrix makes it `width` by `height`: with 200 and 100
  // the corner (1, 1) moves to (200, 100) and the origin stays.
  library.FPDFPageObj_Transform(object->get(), width, 0, 0, height, 0, 0);
  return object;
}

EngineResult<OwnedImageObject> load_jpeg_image_object(const PdfiumCalls& library,
                                                      FPDF_DOCUMENT document,
                                                      const std::filesystem::path& path) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe, which the
  // S_ISREG test then refuses.
  ReadOnlyFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat status {};
  // The order matters for errno: after a failed open fstat is not called, so the reason reported
  // is the one from open.
  if (file.fd() < 0 || ::fstat(file.fd(), &status) != 0) {
    return engine_failure(pdf_error_message(BindingFailure{error_text(read_error(path, errno))}));
  }
  if (!S_ISREG(status.st_mode)) {
    return engine_failure(pdf_error_message(BindingFailure{error_text(read_error(path, EINVAL))}));
  }
  FPDF_PAGEOBJECT made = library.FPDFPageObj_NewImageObj(document);
  if (made == nullptr) return engine_failure(library_refused("make an image"));
  OwnedImageObject object(library, made);
  // `fd`, `access` and the open file last until this function returns. That is enough because the
  // inline variant copies the JPEG data during the call.
  int fd = file.fd();
  FPDF_FILEACCESS access{};
  access.m_FileLen = static_cast<unsigned long>(status.st_size);
  access.m_GetBlock = read_block;
  access.m_Param = &fd;
  if (!library.FPDFImageObj_LoadJpegFileInline(nullptr, 0, object.get(), &access)) {
    return engine_failure(library_refused("take the JPEG picture " + path_display_text(path)));
  }
  return object;
}

}  // namespace pdf_engine
