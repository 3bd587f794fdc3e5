#pragma once
// Which language the text recognition reads: the user's languages from the locale variables,
// mapped to the recognition data's codes, among the data installed.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pdf_engine {

// Reads an environment variable; nothing when it is unset.
using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;

// The process environment.
std::optional<std::string> process_environment(const char* name);

// The recognition code of one locale name ("de_AT.UTF-8" -> "deu", "zh_TW" -> "chi_tra"), or
// nothing for C, POSIX and languages without a code here.
std::optional<std::string> recognition_code_of_locale(std::string_view locale);

// The user's languages in order of preference: the LANGUAGE list, then the first of LC_ALL,
// LC_MESSAGES and LANG that is set; mapped, without repeats.
std::vector<std::string> user_recognition_codes(const EnvironmentReader& environment);

// The folder of recognition data: TESSDATA_PREFIX when set, else the first system folder that
// exists (the Debian one when none does).
std::filesystem::path default_recognition_data_folder(const EnvironmentReader& environment);

// The languages whose data lies in `folder` ("eng" for eng.traineddata), sorted; orientation
// data ("osd") reads no text and is left out.
std::vector<std::string> installed_recognition_codes(const std::filesystem::path& folder);

// The first of the user's languages that is installed, else the first installed language.
std::optional<std::string> choose_recognition_code(const std::vector<std::string>& user_codes,
                                                   const std::vector<std::string>& installed);

}  // namespace pdf_engine
