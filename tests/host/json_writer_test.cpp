// The JSON writer: separators, escapes and virtual seconds.
#include "host/files/json_writer.h"

#include <gtest/gtest.h>

#include "pc/time.h"

namespace host {
namespace {

// Every case compares the complete output text, so a stray comma, space or newline fails it. The
// nested case puts empty containers between other values: they too need a comma before and after,
// but none inside.
TEST(JsonWriter, SeparatesNestedValues) {
  JsonWriter json;
  json.BeginObject();
  json.Key("a");
  json.BeginArray();
  json.Int(1);
  json.BeginObject();
  json.EndObject();
  json.BeginArray();
  json.EndArray();
  json.Null();
  json.EndArray();
  json.Key("b");
  json.Bool(false);
  json.EndObject();
  EXPECT_EQ(json.text(), "{\"a\":[1,{},[],null],\"b\":false}");
}

TEST(JsonWriter, EscapesStrings) {
  struct Case {
    std::string_view in;
    const char* out;
  };
  // The two views with a length hold bytes a plain literal could lose: without the 5, the view
  // would end at the NUL and drop it and the x.
  const Case kCases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"tab\there\nnew", "\"tab\\there\\nnew\""},
      {std::string_view("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
      {std::string_view("nul\0x", 5), "\"nul\\u0000x\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
  };
  for (const Case& c : kCases) EXPECT_EQ(JsonQuote(c.in), c.out);
}

TEST(JsonWriter, SecondsRoundToTheMicrosecond) {
  struct Case {
    int64_t time_ps;
    const char* text;
  };
  // Half a microsecond is 500'000 ps and rounds up. One ps short of 100 s must carry through all
  // the nines.
  const Case kCases[] = {
      {0, "0.000000"},
      {499'999, "0.000000"},
      {500'000, "0.000001"},
      {pc::kPsPerSecond * 3 / 2, "1.500000"},
      {pc::kPsPerSecond * 100 - 1, "100.000000"},
  };
  for (const Case& c : kCases) {
    JsonWriter json;
    json.Seconds(c.time_ps);
    EXPECT_EQ(json.text(), c.text) << c.time_ps;
  }
}

}  // namespace
}  // namespace host
