// The JSON writer: separators and escapes.
#include "host/files/json_writer.h"

#include <cinttypes>
#include <cstdio>

#include "pc/time.h"

namespace host {

// Builds JSON text by appending to one string. Keys, values and opening brackets first go through
// BeforeValue, which uses the has_element_ stack and the after_key_ flag to decide on a comma.
// Callers must pair opens with closes and follow each key with one value.
std::string JsonQuote(std::string_view value) {
  std::string out = "\"";
  for (const char c : value) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass the
    // control-character test below; as unsigned it is 195 and is copied.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", byte);
          out += escape;
        } else {
          out += c;  // other bytes pass as they are (names are ASCII or UTF-8)
        }
    }
  }
  out += '"';
  return out;
}

void JsonWriter::BeforeValue() {
  // Key already placed the pair's comma, so its value takes none.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!has_element_.empty()) {
    if (has_element_.back()) text_ += ',';
    has_element_.back() = true;
  }
}

void JsonWriter::Open(char bracket) {
  BeforeValue();
  text_ += bracket;
  // Pushed only after BeforeValue has counted the new container as an element of its parent.
  has_element_.push_back(false);
}

void JsonWriter::Close(char bracket) {
  text_ += bracket;
  if (!has_element_.empty()) has_element_.pop_back();
}

void JsonWriter::Key(std::string_view key) {
  BeforeValue();
  text_ += JsonQuote(key);
  text_ += ':';
  after_key_ = true;
}

void JsonWriter::String(std::string_view value) {
  BeforeValue();
  text_ += JsonQuote(value);
}

void JsonWriter::Int(int64_t value) {
  BeforeValue();
  text_ += std::to_string(value);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  text_ += value ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  text_ += "null";
}

void JsonWriter::Seconds(int64_t time_ps) {
  BeforeValue();
  constexpr int64_t kPsPerMicrosecond = pc::kPsPerUs;
  const bool negative = time_ps < 0;
  const int64_t magnitude = negative ? -time_ps : time_ps;
  // Half a unit is added to round to nearest: 1,500,000 ps becomes 2 microseconds, printed as
  // 0.000002.
  const int64_t micros = (magnitude + kPsPerMicrosecond / 2) / kPsPerMicrosecond;
  char number[40];
  // The sign is printed apart because the whole part of -0.5 s is 0 and would lose it.
  std::snprintf(number, sizeof number, "%s%" PRId64 ".%06" PRId64, negative ? "-" : "",
                micros / 1'000'000, micros % 1'000'000);
  text_ += number;
}

}  // namespace host
