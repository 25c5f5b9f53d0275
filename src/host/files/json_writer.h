// A small JSON writer for the files the hosts write: compact output, commas and nesting
// handled by the writer, strings escaped, virtual times as seconds with six decimals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class JsonWriter {
 public:
  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  // The next value in the current object is named key.
  void Key(std::string_view key);

  void String(std::string_view value);
  void Int(int64_t value);
  void Bool(bool value);
  void Null();
  // A virtual time in picoseconds as seconds, rounded to the microsecond ("1.500000").
  void Seconds(int64_t time_ps);

  const std::string& text() const { return text_; }

 private:
  void Open(char bracket);
  void Close(char bracket);
  void BeforeValue();

  std::string text_;
  // Per open object or array: whether it already holds an element.
  std::vector<bool> has_element_;
  bool after_key_ = false;
};

// value as a JSON string literal, quotes included.
std::string JsonQuote(std::string_view value);

}  // namespace host
