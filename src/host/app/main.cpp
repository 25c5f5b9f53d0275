// quirn: checks its own file, reads the command line and plays the show in a window or
// runs it headless.
#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/app/package_check.h"
#include "host/cli/options.h"
#include "host/headless/headless.h"
#include "host/record/plugin_loader.h"
#include "host/session/recorders.h"
#include "host/session/stop_signals.h"
#include "host/window/window_plugin.h"

namespace {

constexpr int kUsageExitCode = 2;
constexpr int kFailureExitCode = 1;

// The window host, loaded from its plugin; 1 with a one-line error when it cannot be.
int RunWindowPlugin(const host::Options& options, const std::filesystem::path& executable) {
  std::string error;
  void* handle = host::OpenPlugin(host::kWindowPluginFile, error);
  const auto* plugin =
      handle != nullptr
          ? static_cast<const host::WindowPlugin*>(dlsym(handle, host::kWindowPluginEntry))
          : nullptr;
  if (handle != nullptr && (plugin == nullptr || plugin->version != host::kWindowPluginVersion)) {
    error = std::string(host::kWindowPluginFile) + " is not this build's window host";
  }
  if (plugin == nullptr || plugin->version != host::kWindowPluginVersion) {
    std::fprintf(stderr, "quirn: cannot open a window: %s\n", error.c_str());
    return kFailureExitCode;
  }
  return plugin->run(options, executable);
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, so that a stop signal at any moment ends the run cleanly (a run polls for
  // it at frame boundaries) and a vanished terminal or pipe is a failed write, not a kill.
  host::InstallStopSignals();
  const std::optional<std::filesystem::path> executable = host::RunningExecutable();
  if (!executable) {
    std::fprintf(stderr, "quirn: cannot find the program's own file\n");
    return kFailureExitCode;
  }
  // The pictures live at the end of this file; without all of them there is no show.
  const host::PackageCheck package = host::CheckPackage(*executable);
  if (!package.ok) {
    std::fprintf(stderr, "%s\n", package.message.c_str());
    return kFailureExitCode;
  }

  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const host::ParseResult parsed = host::ParseOptions(arguments);
  if (!parsed.ok()) {
    std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return kUsageExitCode;
  }
  const host::Options& options = parsed.options;
  if (options.version) {
    std::fputs(host::VersionText().c_str(), stdout);
    return 0;
  }
  if (options.help) {
    std::fputs(host::HelpText().c_str(), stdout);
    return 0;
  }
  // Beside the program, or in an install's data folder: where DOS will open them.
  const std::filesystem::path data_directory = host::ProgramDataDirectory(*executable);
  if (const std::vector<std::string> missing = host::MissingModuleFiles(data_directory);
      !missing.empty()) {
    // The show plays without them, as the PC would: the parts they belong to are silent.
    std::string names;
    for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
    std::fprintf(stderr,
                 "quirn: warning: %s not found beside %s (in %s); the music for %s is silent\n",
                 names.c_str(), executable->c_str(), data_directory.c_str(),
                 missing.size() == 1 ? "its parts" : "their parts");
  }
  std::string error;
  if (!host::PrepareOutputs(options, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return kFailureExitCode;
  }
  return options.headless ? host::RunHeadless(options, *executable)
                          : RunWindowPlugin(options, *executable);
}
