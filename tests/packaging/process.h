// Runs a program the way a shell script or a package tool does: standard input
// from /dev/null, standard output into a pipe or a file, standard error into a
// pipe of its own, and waits for it.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace packaging {

struct RunOptions {
  std::string cwd;          // empty: the test's own
  std::string stdout_path;  // empty: a pipe; otherwise that file (created or truncated)
  bool clean_env = false;   // true: `env` alone; false: the test's environment plus `env`
  std::map<std::string, std::string> env;
  int timeout_ms = 120000;
};

struct RunResult {
  int status = -1;  // exit status, 128 + signal, or -1 when it could not start or timed out
  std::string out;  // standard output (empty when it went to a file)
  std::string err;  // standard error
};

RunResult RunProgram(const std::vector<std::string>& argv, const RunOptions& options = {});

// Text of a command's run for a failure message.
std::string Describe(const std::vector<std::string>& argv, const RunResult& result);

}  // namespace packaging
