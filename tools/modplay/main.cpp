// quirn-modplay: any MOD file through the show's own player on the virtual sound card, out
// of the sound device (paced to it, with a tracker view on a terminal) or into a WAV file
// (as fast as the host allows), at the card's own rate or converted.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "modplay_options.h"
#include "module_probe.h"
#include "play_session.h"

namespace {

constexpr int kFailureExitCode = 1;
constexpr int kUsageExitCode = 2;
// More than the header of either layout and one four-channel pattern.
constexpr size_t kProbeBytes = 4096;

// The file's first bytes and its size; false when it cannot be read.
bool ReadHead(const std::filesystem::path& path, std::vector<uint8_t>& head, uint64_t& size) {
  std::error_code code;
  if (std::filesystem::is_directory(path, code)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  head.resize(kProbeBytes);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  size = std::filesystem::file_size(path, code);
  return !code;
}

// Prints the summary, or the one-line reason the file is not played; false for the latter.
bool Summarise(const modplay::ModuleProbe& probe, const std::string& name, uint64_t file_bytes) {
  using Verdict = modplay::ModuleProbe::Verdict;
  if (probe.verdict == Verdict::kNotAModule) {
    std::fprintf(stderr, "quirn-modplay: %s: not a module\n", name.c_str());
    return false;
  }
  if (probe.verdict == Verdict::kUnsupportedSignature) {
    std::fprintf(stderr, "quirn-modplay: %s: unsupported signature %s\n", name.c_str(),
                 probe.signature.c_str());
    return false;
  }
  const modplay::ModuleSummary& summary = probe.summary;
  std::printf("%s\n  title: %s\n  layout: %s, %d channels, %d of %d samples\n", name.c_str(),
              summary.title.c_str(), summary.layout.c_str(), summary.channels, summary.samples_used,
              summary.sample_slots);
  std::fflush(stdout);
  if (file_bytes < summary.expected_bytes) {
    // The loader reads what is there; what is missing plays as silence.
    std::fprintf(stderr,
                 "quirn-modplay: %s: warning: the file ends %llu bytes short of its patterns "
                 "and samples; the missing part plays as silence\n",
                 name.c_str(),
                 static_cast<unsigned long long>(summary.expected_bytes - file_bytes));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const modplay::ModplayParse parsed = modplay::ParseModplayOptions(arguments);
  if (!parsed.ok()) {
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return kUsageExitCode;
  }
  const modplay::ModplayOptions& options = parsed.options;
  if (options.help) {
    std::fputs(modplay::ModplayHelpText().c_str(), stdout);
    return 0;
  }
  const std::string name = options.module_file.string();
  std::error_code code;
  const std::filesystem::path module_path = std::filesystem::absolute(options.module_file, code);
  // The probe looks at the header and the first pattern only; the player reads the file
  // itself, so a file of any size costs no more than these bytes.
  std::vector<uint8_t> head;
  uint64_t file_bytes = 0;
  if (!ReadHead(module_path, head, file_bytes)) {
    std::fprintf(stderr, "quirn-modplay: %s: cannot read the file\n", name.c_str());
    return kFailureExitCode;
  }
  if (!Summarise(modplay::ProbeModule(head), name, file_bytes)) return kFailureExitCode;
  return modplay::PlaySession(options, module_path, name);
}
