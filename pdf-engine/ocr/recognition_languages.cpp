/*
 * Turns locale settings into recognition data codes and picks one that has data on disk. The
 * locale variables, read through a passed-in reader, are mapped one by one and gathered in order
 * of preference; separately, a folder is chosen and its file names are turned into codes. The
 * final choice compares the two lists. No state is kept between calls, and unknown locales or
 * unreadable folders shorten a list instead of raising an error.
 */
#include "ocr/recognition_languages.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace pdf_engine {

namespace {

// Two-letter language codes and the three-letter codes of the recognition data.
constexpr std::pair<std::string_view, std::string_view> kLanguageCodes[] = {
    {"af", "afr"}, {"am", "amh"}, {"ar", "ara"}, {"az", "aze"}, {"be", "bel"}, {"bg", "bul"},
    {"bn", "ben"}, {"bs", "bos"}, {"ca", "cat"}, {"cs", "ces"}, {"cy", "cym"}, {"da", "dan"},
    {"de", "deu"}, {"el", "ell"}, {"en", "eng"}, {"eo", "epo"}, {"es", "spa"}, {"et", "est"},
    {"eu", "eus"}, {"fa", "fas"}, {"fi", "fin"}, {"fr", "fra"}, {"ga", "gle"}, {"gl", "glg"},
    {"gu", "guj"}, {"he", "heb"}, {"hi", "hin"}, {"hr", "hrv"}, {"hu", "hun"}, {"hy", "hye"},
    {"id", "ind"}, {"is", "isl"}, {"it", "ita"}, {"ja", "jpn"}, {"ka", "kat"}, {"kk", "kaz"},
    {"km", "khm"}, {"kn", "kan"}, {"ko", "kor"}, {"lt", "lit"}, {"lv", "lav"}, {"mk", "mkd"},
    {"ml", "mal"}, {"mr", "mar"}, {"ms", "msa"}, {"mt", "mlt"}, {"nb", "nor"}, {"nl", "nld"},
    {"nn", "nor"}, {"no", "nor"}, {"pa", "pan"}, {"pl", "pol"}, {"pt", "por"}, {"ro", "ron"},
    {"ru", "rus"}, {"sk", "slk"}, {"sl", "slv"}, {"sq", "sqi"}, {"sr", "srp"}, {"sv", "swe"},
    {"ta", "tam"}, {"te", "tel"}, {"th", "tha"}, {"tr", "tur"}, {"uk", "ukr"}, {"ur", "urd"},
    {"uz", "uzb"}, {"vi", "vie"},
};

constexpr std::array<std::string_view, 4> kSystemDataFolders{
    "/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tesseract-ocr/4.00/tessdata",
    "/usr/share/tessdata", "/usr/local/share/tessdata"};

constexpr std::string_view kDataSuffix = ".traineddata";

// Keeps the first position of a repeated code, so "de_AT:de:en" gives deu, eng.
void add_unique(std::vector<std::string>& codes, std::optional<std::string> code) {
  if (code && std::find(codes.begin(), codes.end(), *code) == codes.end()) codes.push_back(std::move(*code));
}

}  // namespace

std::optional<std::string> process_environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  // Copied because a later change to the environment may invalidate the pointer; a variable set to
  // nothing gives an empty string, not nullopt.
  return std::string(value);
}

std::optional<std::string> recognition_code_of_locale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  const std::size_t language_end = locale.find_first_of("_.@");
  const std::string_view language = locale.substr(0, language_end);
  if (language == "zh") {
    // Only an underscore introduces a territory: "zh_HK.UTF-8" gives "HK", while "zh.UTF-8" gives
    // "" and so chi_sim.
    const std::string_view territory =
        language_end != std::string_view::npos && locale[language_end] == '_' ? locale.substr(language_end + 1, 2) : "";
    return territory == "TW" || territory == "HK" || territory == "MO" ? "chi_tra" : "chi_sim";
  }
  // The whole language part must match, so "C", "POSIX" and an empty entry fall through to
  // nullopt.
  for (const auto& [two_letters, code] : kLanguageCodes) {
    if (language == two_letters) return std::string(code);
  }
  return std::nullopt;
}

std::vector<std::string> user_recognition_codes(const EnvironmentReader& environment) {
  std::vector<std::string> codes;
  if (const auto list = environment("LANGUAGE")) {
    std::string_view rest = *list;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      add_unique(codes, recognition_code_of_locale(rest.substr(0, colon)));
      // The last entry needs its own case: npos + 1 wraps to 0, and the loop would never end.
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const auto value = environment(name);
    if (value && !value->empty()) {
      add_unique(codes, recognition_code_of_locale(*value));
      // Stops at the first non-empty variable even if it maps to nothing: LC_ALL=C hides
      // LANG=de_DE.
      break;
    }
  }
  return codes;
}

std::filesystem::path default_recognition_data_folder(const EnvironmentReader& environment) {
  if (const auto prefix = environment("TESSDATA_PREFIX"); prefix && !prefix->empty()) return *prefix;
  for (const std::string_view folder : kSystemDataFolders) {
    // With an error code, a folder that cannot be examined counts as absent instead of throwing.
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return folder;
  }
  return kSystemDataFolders.front();
}

std::vector<std::string> installed_recognition_codes(const std::filesystem::path& folder) {
  std::vector<std::string> codes;
  std::error_code error;
  // A folder that cannot be opened gives an empty list; an error midway ends the loop and keeps
  // the codes found so far.
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.size() <= kDataSuffix.size() || !name.ends_with(kDataSuffix)) continue;
    // Kept apart from the loop's error, so one unreadable entry is skipped without ending the
    // listing.
    std::error_code type_error;
    if (!entry->is_regular_file(type_error)) continue;
    std::string code = name.substr(0, name.size() - kDataSuffix.size());
    if (code != "osd") codes.push_back(std::move(code));
  }
  // Directory order is unspecified; sorting makes the fallback to the first installed code
  // repeatable.
  std::sort(codes.begin(), codes.end());
  return codes;
}

std::optional<std::string> choose_recognition_code(const std::vector<std::string>& user_codes,
                                                   const std::vector<std::string>& installed) {
  // The user's order decides, not the folder's: {deu, fra} against {eng, fra} gives fra.
  for (const std::string& code : user_codes) {
    if (std::find(installed.begin(), installed.end(), code) != installed.end()) return code;
  }
  if (installed.empty()) return std::nullopt;
  return installed.front();
}

}  // namespace pdf_engine
