// Runs a program as a user would, in a child process: stdin and stdout on /dev/null, stderr
// kept, optionally a file-size limit that makes the disk look full (writes past it fail
// with EFBIG rather than a signal), and a deadline after which the child counts as hung.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct Outcome {
  int exit_code = -1;  // -1: killed by a signal (a crash) or past the deadline (a hang)
  std::string err;     // all of stderr, or "hung"
};

// Starts program in a child process; stderr goes to err_file. file_limit_bytes = 0 means
// no limit. Returns the child's pid.
inline pid_t StartProgram(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments,
                          const std::filesystem::path& err_file, rlim_t file_limit_bytes = 0) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int null_fd = open("/dev/null", O_RDWR);
  const int err_fd = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(null_fd, 0);
  dup2(null_fd, 1);
  dup2(err_fd, 2);
  if (file_limit_bytes > 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{file_limit_bytes, file_limit_bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  std::vector<std::string> copies = arguments;
  std::string name = program.string();
  std::vector<char*> argv{name.data()};
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  execv(name.c_str(), argv.data());
  _exit(127);
}

// Waits for a started child: its exit code, or -1 for a signal or a run past timeout_s
// (the child is then killed and *hung set).
inline int WaitProgram(pid_t pid, int timeout_s, bool* hung = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      if (hung != nullptr) *hung = true;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ReadErrFile(const std::filesystem::path& err_file) {
  std::ifstream in(err_file);
  std::stringstream err;
  err << in.rdbuf();
  return err.str();
}

// Starts program and waits for it.
inline Outcome RunProgram(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments,
                          const std::filesystem::path& err_file, int timeout_s,
                          rlim_t file_limit_bytes = 0) {
  bool hung = false;
  const int exit_code =
      WaitProgram(StartProgram(program, arguments, err_file, file_limit_bytes), timeout_s, &hung);
  if (hung) return {-1, "hung"};
  return {exit_code, ReadErrFile(err_file)};
}

// Runs a shell command line with stdout and stderr together in output (appended); the exit
// code, or -1 for a signal or a command that could not be started.
inline int RunCapturingOutput(const std::string& command_line, std::string& output) {
  FILE* pipe = popen((command_line + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing_support
