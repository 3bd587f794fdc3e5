#pragma once
// How one shell command call is answered: raw bytes, a JSON value, or a rejection.

#include <string>

namespace desktop {

struct ShellAnswer {
  enum class Kind { Bytes, Json, Error };
  Kind kind = Kind::Json;
  // Bytes: the bytes. Json: compact JSON text. Error: the rejection value as JSON text
  // (for the api command a JSON string holding the sentence).
  std::string data;

  static ShellAnswer bytes(std::string data) { return {Kind::Bytes, std::move(data)}; }
  static ShellAnswer json(std::string text) { return {Kind::Json, std::move(text)}; }
  static ShellAnswer null() { return {Kind::Json, "null"}; }
  // A rejection carrying the sentence as a JSON string.
  static ShellAnswer rejection(std::string_view sentence);
};

}  // namespace desktop
