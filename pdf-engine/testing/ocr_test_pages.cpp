/*
 * Makes test PDFs by running command-line tools and reads pages back through other tools or the
 * engine's own renderer. A scan goes through temporary files: pdftoppm writes a grey PGM, which is
 * parsed into a GreyPicture, turned if asked, given noise, deflated and wrapped as the one image
 * of a new PDF. skewed_point applies the same turn to page coordinates, so a place on the source
 * can be found on the scan. A tool or page load whose result is checked here records a test
 * failure without stopping the test, and the function still returns a value.
 */
#include "testing/ocr_test_pages.hpp"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "editor/document_page.hpp"
#include "editor/page_geometry.hpp"
#include "fonts/unicode_text.hpp"
#include "raster/ink_analysis.hpp"
#include "testing/engine_fixture.hpp"

namespace pdf_engine::testing {

namespace {

// A file that cannot be opened gives an empty string, which read_pgm turns into a picture of 0 by
// 0.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One byte a pixel, rows from the top with no padding, so pixel (x, y) is byte y * width + x.
struct GreyPicture {
  int width = 0;
  int height = 0;
  std::string pixels;
};

// A binary PGM (P5, 8 bits) as pdftoppm -gray writes it.
GreyPicture read_pgm(const fs::path& path) {
  const std::string bytes = read_file(path);
  std::istringstream header(bytes);
  std::string magic;
  int max_value = 0;
  GreyPicture picture;
  header >> magic >> picture.width >> picture.height >> max_value;
  // Reading the last number stops right behind its digits, and exactly one white-space byte
  // follows. It is skipped by count, because skipping white space would also swallow first pixels
  // whose values happen to be 9 to 13 or 32.
  const auto start = static_cast<std::size_t>(header.tellg()) + 1;
  picture.pixels = bytes.substr(start, static_cast<std::size_t>(picture.width) * picture.height);
  return picture;
}

// Sensor noise of a few grey levels, the same on every run.
void add_light_noise(GreyPicture& picture) {
  // The fixed seed makes the noise repeatable; the 32-bit unsigned arithmetic wraps round by
  // design.
  std::uint32_t seed = 12345;
  const auto uniform = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The low 8 bits are dropped and the remaining 24 scaled to the range from -0.5 up to just
    // under 0.5.
    return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) - 0.5;
  };
  for (char& pixel : picture.pixels) {
    // Three even draws added together give a bell-like spread within 21 levels either way, with a
    // standard deviation of 7 (each draw has variance 1/12, three make 1/4, and its root 0.5 times
    // 14 is 7).
    const double noise = (uniform() + uniform() + uniform()) * 14.0;
    const double value = static_cast<unsigned char>(pixel) + noise;
    // Clamped before narrowing, or white paper at 255 plus 5 would wrap round to 4, nearly black.
    pixel = static_cast<char>(static_cast<unsigned char>(std::clamp(std::lround(value), 0L, 255L)));
  }
}

// The picture turned clockwise about its middle, sampled bilinearly, white where the turned
// sheet leaves the frame.
void turn_picture(GreyPicture& picture, double degrees) {
  const double angle = degrees * M_PI / 180.0;
  const double c = std::cos(angle), s = std::sin(angle);
  const double mx = picture.width / 2.0, my = picture.height / 2.0;
  const auto at = [&](int x, int y) -> double {
    // Also serves the neighbours x0 + 1 and y0 + 1 of pixels on the last column or row, which fade
    // into white.
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return 255.0;
    return static_cast<unsigned char>(picture.pixels[static_cast<std::size_t>(y) * picture.width + x]);
  };
  // A second buffer is needed: each result reads up to four source pixels, which must not have
  // been overwritten yet.
  std::string turned(picture.pixels.size(), '\0');
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      // Rows run downwards, so clockwise on the sheet is the usual turn here; the source pixel
      // is found by turning back.
      const double dx = x + 0.5 - mx, dy = y + 0.5 - my;
      // The halves move between pixel indexes and pixel centres. At 90 degrees (c = 0, s = 1) a
      // target right of the middle, dx = 10 and dy = 0, reads the source 10 above the middle, so
      // the top edge goes to the right.
      const double sx = mx + dx * c + dy * s - 0.5, sy = my - dx * s + dy * c - 0.5;
      const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
      const double fx = sx - x0, fy = sy - y0;
      // The four weights add up to 1, so the value stays within 0 to 255 and needs no clamp.
      const double value = at(x0, y0) * (1 - fx) * (1 - fy) + at(x0 + 1, y0) * fx * (1 - fy) +
                           at(x0, y0 + 1) * (1 - fx) * fy + at(x0 + 1, y0 + 1) * fx * fy;
      turned[static_cast<std::size_t>(y) * picture.width + x] = static_cast<char>(std::lround(value));
    }
  }
  picture.pixels = std::move(turned);
}

// Gives a zlib stream, the form /FlateDecode expects. The buffer starts at zlib's worst-case size;
// compress2 sets `size` to the bytes really written, and the rest is cut off.
std::string compressed(const std::string& bytes) {
  uLongf size = compressBound(bytes.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
            bytes.size(), 6);
  out.resize(size);
  return out;
}

}  // namespace

fs::path pango_pdf(const fs::path& folder, const std::string& name, const std::string& font,
                   const std::string& text, const std::string& foreground, const std::string& background,
                   bool markup) {
  const fs::path out = folder / (name + ".pdf");
  // Glyphs at their true advances: with metrics hinted, cairo rounds every advance to a whole point.
  const CommandResult made = run_command(
      "pango-view --no-display --dpi=72 --hint-metrics=off --hinting=none --subpixel-positions --margin=36"
      " --font=" + quoted(fs::path(font)) + " --foreground=" + quoted(fs::path(foreground)) +
      " --background=" + quoted(fs::path(background)) + (markup ? " --markup" : "") + " -o " + quoted(out) +
      " -t " + quoted(fs::path(text)));
  EXPECT_EQ(made.status, 0) << "pango-view failed";
  return out;
}

// Must turn the same way as turn_picture, though y runs upwards here. On a 600 by 800 page at 90
// degrees, the top middle (300, 800) has dy = 400 and goes to (700, 400), to the right. The page
// keeps its size, so a point may land outside it.
PagePoint skewed_point(PagePoint point, double width, double height, double skew_degrees) {
  // Turned about the middle, clockwise as the page is seen (y upwards: a negative angle).
  const double angle = -skew_degrees * M_PI / 180.0;
  const double dx = point.x - width / 2, dy = point.y - height / 2;
  return {width / 2 + dx * std::cos(angle) - dy * std::sin(angle),
          height / 2 + dx * std::sin(angle) + dy * std::cos(angle)};
}

fs::path scanned_pdf(const fs::path& source, int page, int dpi, const fs::path& folder, double skew_degrees) {
  // The folder of the source is part of the name: producers' files of one stem stay apart.
  char skew[32] = "";
  // Page 1 of cairo/a.pdf at 300 dpi and 1.5 degrees becomes "cairo-a-p1-300dpi-skew1.5-scan.pdf";
  // without skew that part is absent.
  if (skew_degrees != 0) std::snprintf(skew, sizeof skew, "-skew%g", skew_degrees);
  const fs::path out = folder / (source.parent_path().filename().string() + "-" + source.stem().string() + "-p" +
                                 std::to_string(page) + "-" + std::to_string(dpi) + "dpi" + skew + "-scan.pdf");
  // Only the name is compared, so after a change to the source or to the noise the folder has to
  // be emptied to get new scans.
  if (fs::exists(out)) return out;
  fs::create_directories(folder);
  // Test programs running side by side may make the same scan at once: each works on files of its
  // own and the finished scan is renamed into place, so none reads another's half-written picture.
  const std::string own = "-" + std::to_string(::getpid());
  const fs::path stem = folder / (source.stem().string() + "-grey" + own);
  const CommandResult rendered =
      run_command("pdftoppm -gray -singlefile -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
                  std::to_string(page) + " " + quoted(source) + " " + quoted(stem));
  EXPECT_EQ(rendered.status, 0) << "pdftoppm failed";
  GreyPicture picture = read_pgm(stem.string() + ".pgm");
  fs::remove(stem.string() + ".pgm");
  // The turn comes before the noise: interpolating would smooth the grain, and the white corners
  // it fills in need noise too.
  if (skew_degrees != 0) turn_picture(picture, skew_degrees);
  add_light_noise(picture);

  // 72 points an inch: 2550 pixels at 300 dpi make 612 points.
  const double width = picture.width * 72.0 / dpi;
  const double height = picture.height * 72.0 / dpi;
  char content[128];
  // PDF draws an image into the unit square, so this matrix stretches it over the whole page.
  std::snprintf(content, sizeof content, "q %.4f 0 0 %.4f 0 0 cm /Scan Do Q", width, height);
  const std::string data = compressed(picture.pixels);
  // The references go by position in this list: "4 0 R" is the fourth entry, the content stream,
  // and "5 0 R" the image. Reordering entries means renumbering them.
  const std::string pdf = make_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " + std::to_string(height) +
          "] /Contents 4 0 R /Resources << /XObject << /Scan 5 0 R >> >> >>",
      "<< /Length " + std::to_string(std::strlen(content)) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width " + std::to_string(picture.width) + " /Height " +
          std::to_string(picture.height) + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode" +
          " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream",
  });
  // Kept in the same folder as the result, so that the rename stays within one file system.
  const fs::path partial = out.string() + own + ".part";
  write_bytes(partial, pdf);
  fs::rename(partial, out);
  return out;
}

std::vector<fs::path> producer_pdfs_with_visible_text(const fs::path& folder) {
  std::vector<fs::path> found;
  // Iterating a folder that does not exist would throw; here it simply yields no files.
  if (!fs::is_directory(folder)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().extension() == ".pdf" && entry.path().parent_path().filename() != "tesseract") {
      found.push_back(entry.path());
    }
  }
  // Directory iteration has no set order, so sorting keeps runs alike.
  std::sort(found.begin(), found.end());
  return found;
}

namespace {

// A character as mutool's XML writes it: itself, a named entity or a numeric one ("&#xfc;").
std::string xml_character(const std::string& c) {
  // Hexadecimal is tested first because "&#" matches it too. For "&#xfc;" the number starts at
  // index 3, and stoul stops at the semicolon, giving 252.
  if (c.rfind("&#x", 0) == 0) return utf8_from_code_points(std::u32string(1, static_cast<char32_t>(std::stoul(c.substr(3), nullptr, 16))));
  if (c.rfind("&#", 0) == 0) return utf8_from_code_points(std::u32string(1, static_cast<char32_t>(std::stoul(c.substr(2)))));
  if (c == "&amp;") return "&";
  if (c == "&lt;") return "<";
  if (c == "&gt;") return ">";
  if (c == "&quot;") return "\"";
  if (c == "&apos;") return "'";
  return c;
}

}  // namespace

// Scans the XML row by row with three patterns instead of parsing it. A line element opens a new
// ReadLine, a font element sets the current font and size, and each character is added to the
// latest line under that font.
std::vector<ReadLine> read_lines_with_mutool(const fs::path& pdf, int page) {
  const CommandResult read =
      run_command("mutool draw -F stext -o - " + quoted(pdf) + " " + std::to_string(page) + " 2>/dev/null");
  EXPECT_EQ(read.status, 0) << "mutool failed";
  std::vector<ReadLine> lines;
  const std::regex line_start(R"re(<line bbox="([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+)")re");
  const std::regex font(R"re(<font name="([^"]*)" size="([\d.]+)")re");
  const std::regex character(R"re(<char quad="[^"]*" x="([-\d.]+)" y="([-\d.]+)" color="(#[0-9a-f]{6})" c="([^"]*)")re");
  std::istringstream in(read.output);
  std::string row;
  std::smatch match;
  double size = 0;
  std::string font_name;
  while (std::getline(in, row)) {
    if (std::regex_search(row, match, line_start)) {
      // The bbox runs left, top, right, bottom, while ReadLine wants left, right, top, bottom;
      // hence groups 1, 3, 2, 4.
      lines.push_back({"", std::stod(match[1]), std::stod(match[3]), std::stod(match[2]), std::stod(match[4]), 0, 0, "", {}});
    } else if (std::regex_search(row, match, font)) {
      font_name = match[1];
      size = std::stod(match[2]);
    } else if (!lines.empty() && std::regex_search(row, match, character)) {
      ReadLine& line = lines.back();
      // Baseline, size and colour come from the line's first character, so a line of mixed sizes
      // reports only the first.
      if (line.text.empty()) {
        line.baseline = std::stod(match[2]);
        line.size = size;
        line.colour = match[3];
      }
      const std::string c = xml_character(match[4]);
      line.text += c;
      if (c != " " && std::find(line.fonts.begin(), line.fonts.end(), font_name) == line.fonts.end()) {
        line.fonts.push_back(font_name);
      }
    }
  }
  return lines;
}

RegionPicture render_region(const Document& document, std::uint32_t index, float x0, float y0, float x1,
                            float y1, float scale) {
  auto page = load_document_page(pdfium(), document.pdf.handle(), index);
  EXPECT_TRUE(page);
  if (!page) return {};
  auto region = render_page_region(pdfium(), page->get(), document.pdf.form(), x0, y0, x1, y1, scale);
  // The message is evaluated only when the expectation fails, so error() is not called on a good
  // result.
  EXPECT_TRUE(region) << error_text(region.error());
  return region ? std::move(*region) : RegionPicture{};
}

RegionPicture render_whole_page(const Document& document, std::uint32_t index, float scale) {
  auto page = load_document_page(pdfium(), document.pdf.handle(), index);
  EXPECT_TRUE(page);
  if (!page) return {};
  const PageGeometry geometry = page_geometry(pdfium(), page->get());
  // Taking the smaller and larger of each pair gives ordered corners even if a width or height is
  // negative.
  return render_region(document, index, std::fmin(geometry.left, geometry.left + geometry.width),
                       std::fmin(geometry.bottom, geometry.bottom + geometry.height),
                       std::fmax(geometry.left, geometry.left + geometry.width),
                       std::fmax(geometry.bottom, geometry.bottom + geometry.height), scale);
}

void write_grey_pgm(const RegionPicture& picture, const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << picture.width << " " << picture.height << "\n255\n";
  for (std::uint64_t i = 0; i < picture.width * picture.height; ++i) {
    const std::uint8_t* p = &picture.pixels[i * 4];
    // Four bytes a pixel; the first three are passed in reverse order and the fourth is ignored.
    out.put(static_cast<char>(luminance(p[2], p[1], p[0])));
  }
}

std::vector<std::string> words_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string letters_and_digits(const std::string& text) {
  std::string out;
  // The unsigned type matters, since isalnum is undefined for negative values. In the "C" locale
  // the bytes of non-ASCII letters are dropped, so "Grüße 12" gives "gre12".
  for (unsigned char c : text) {
    if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
  }
  return out;
}

std::string tesseract_reads_across(const fs::path& pdf, double top, double bottom, const fs::path& folder) {
  // Points to whole pixels at 300 dpi, rounded down and never below 0: 36 points give 150.
  const auto px = [](double points) { return std::to_string(static_cast<long>(std::max(0.0, points) * 300 / 72)); };
  const fs::path stem = folder / "line";
  // The huge width stands for the full page, as pdftoppm cuts the area at the page's edge. The
  // picture's name is fixed, so calls running at once need separate folders.
  run_command("pdftoppm -q -r 300 -f 1 -l 1 -gray -singlefile -png -y " + px(top) + " -H " + px(bottom - top) +
              " -W 100000 " + quoted(pdf) + " " + quoted(stem));
  // Mode 6 has tesseract take the strip as one uniform block of text.
  return run_command("OMP_THREAD_LIMIT=1 tesseract " + quoted(fs::path(stem.string() + ".png")) +
                     " - --psm 6 2>/dev/null")
      .output;
}

// fc-match answers with the nearest font when the pattern has no exact match, so the file may
// belong to another family. The format adds no newline, so the output can be used as a path
// directly.
fs::path installed_font_file(const std::string& pattern) {
  return run_command("fc-match -f '%{file}' " + quoted(fs::path(pattern))).output;
}

// Only builds the command line; running it is left to the caller.
std::string tesseract_command(const fs::path& picture, int dpi) {
  return "OMP_THREAD_LIMIT=1 tesseract " + quoted(picture) + " - --dpi " + std::to_string(dpi) + " >/dev/null 2>&1";
}

}  // namespace pdf_engine::testing
