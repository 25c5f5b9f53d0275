// The module writer: every signature and the 15-sample layout give files that libxmp reads
// with the channel count, orders, patterns, cells and loops that were written; modules that
// break a limit of the format are refused.
#include "forge/music/module_writer.h"

#include <gtest/gtest.h>
#include <xmp.h>

#include <algorithm>

namespace {

using forge::Module;

Module TinyModule(const std::string& signature, int channels) {
  Module module;
  module.title = "tiny";
  module.signature = signature;
  module.channels = channels;
  forge::ModuleSample sample;
  sample.name = "square";
  for (int i = 0; i < 64; ++i) sample.data.push_back(static_cast<int8_t>(i % 16 < 8 ? 90 : -90));
  sample.volume = 40;
  sample.loop_start = 16;
  sample.loop_length = 32;
  module.samples.push_back(sample);
  module.patterns.emplace_back(channels);
  module.patterns.emplace_back(channels);
  module.patterns[1].At(5, channels - 1) = {1, 428, 0xC, 0x20};
  module.orders = {1, 0, 1};
  return module;
}

TEST(ModuleWriterTest, EveryLayoutReadsBackInLibxmp) {
  struct Case {
    std::string signature;
    int channels;
    size_t header_bytes;
  };
  const Case kCases[] = {{"M.K.", 4, 1084}, {"FLT4", 4, 1084}, {"6CHN", 6, 1084},
                         {"8CHN", 8, 1084}, {"OCTA", 8, 1084}, {"", 4, 600}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.signature);
    std::string error;
    const std::vector<uint8_t> bytes =
        forge::WriteModule(TinyModule(c.signature, c.channels), error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(bytes.size(), c.header_bytes + 2u * 256 * c.channels + 64);
    if (!c.signature.empty()) {
      EXPECT_EQ(std::string(bytes.begin() + 1080, bytes.begin() + 1084), c.signature);
    }
    // Loops: words in the 31-sample layout, bytes in the 15-sample one.
    const size_t loop_at = 20 + 26;
    const int unit = c.signature.empty() ? 1 : 2;
    EXPECT_EQ(bytes[loop_at] << 8 | bytes[loop_at + 1], 16 / unit);
    EXPECT_EQ(bytes[loop_at + 2] << 8 | bytes[loop_at + 3], 32 / unit);

    // This libxmp does not know "OCTA"; it reads the file as the "8CHN" it is equal to.
    std::vector<uint8_t> for_xmp = bytes;
    if (c.signature == "OCTA") std::copy_n("8CHN", 4, for_xmp.begin() + 1080);
    xmp_context context = xmp_create_context();
    ASSERT_EQ(
        xmp_load_module_from_memory(context, for_xmp.data(), static_cast<long>(for_xmp.size())), 0);
    xmp_module_info info;
    xmp_get_module_info(context, &info);
    EXPECT_EQ(info.mod->chn, c.channels);
    EXPECT_EQ(info.mod->len, 3);
    EXPECT_EQ(info.mod->pat, 2);
    EXPECT_EQ(info.mod->xxo[0], 1);
    // libxmp reads the loops of the 15-sample layout as the first Soundtracker played them
    // (from the loop start on, the length in words), not as the show's player does: only
    // the 31-sample layouts compare here; the header bytes above hold for both.
    if (!c.signature.empty()) {
      EXPECT_EQ(info.mod->xxs[0].len, 64);
      EXPECT_EQ(info.mod->xxs[0].lps, 16);
      EXPECT_EQ(info.mod->xxs[0].lpe, 48);
    }
    const xmp_track* track = info.mod->xxt[info.mod->xxp[1]->index[c.channels - 1]];
    EXPECT_EQ(track->event[5].ins, 1);
    EXPECT_EQ(track->event[5].fxt, 0xC);
    EXPECT_EQ(track->event[5].fxp, 0x20);
    xmp_release_module(context);
    xmp_free_context(context);
  }
}

TEST(ModuleWriterTest, RefusesWhatThePlayerCannotHold) {
  struct Case {
    const char* what;
    void (*spoil)(Module&);
  };
  const Case kCases[] = {
      {"signature and channels differ", [](Module& m) { m.channels = 6; }},
      {"unknown signature", [](Module& m) { m.signature = "m.k."; }},
      {"order names a missing pattern", [](Module& m) { m.orders.push_back(2); }},
      {"odd sample length", [](Module& m) { m.samples[0].data.push_back(0); }},
      {"two-word sample, read as empty", [](Module& m) { m.samples[0].data.resize(4); }},
      {"sample over 16-bit bytes", [](Module& m) { m.samples[0].data.resize(65536); }},
      {"loop past the end", [](Module& m) { m.samples[0].loop_length = 60; }},
      {"loop not whole words", [](Module& m) { m.samples[0].loop_start = 15; }},
      {"volume above 64", [](Module& m) { m.samples[0].volume = 65; }},
  };
  for (const Case& c : kCases) {
    Module module = TinyModule("M.K.", 4);
    c.spoil(module);
    std::string error;
    EXPECT_TRUE(forge::WriteModule(module, error).empty()) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

}  // namespace
