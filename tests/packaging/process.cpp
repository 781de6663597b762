// Running a program with its output captured.
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace packaging {

namespace {

// The monotonic clock keeps a change of the system time from moving a deadline. 2 s and 500000000
// ns give 2500.
long long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Entries of options.env replace inherited ones of the same name. Splitting at the first '=' keeps
// later ones in the value: "A=b=c" is A with "b=c".
std::vector<std::string> Environment(const RunOptions& options) {
  std::map<std::string, std::string> merged;
  if (!options.clean_env) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      std::string text = *entry;
      const auto equals = text.find('=');
      if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
  }
  for (const auto& [key, value] : options.env) merged[key] = value;
  std::vector<std::string> result;
  for (const auto& [key, value] : merged) result.push_back(key + "=" + value);
  return result;
}

}  // namespace

RunResult RunProgram(const std::vector<std::string>& argv, const RunOptions& options) {
  RunResult result;
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  // Close-on-exec leaves the new program only the copies that dup2 makes, which do not inherit the
  // flag.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) return result;

  // Built before the fork, so the child has nothing to allocate; args and envp point into these
  // strings, which must outlive the exec.
  std::vector<std::string> env_strings = Environment(options);
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& entry : env_strings) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, 0);
    if (options.stdout_path.empty()) {
      dup2(out_pipe[1], 1);
    } else {
      const int file = open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (file < 0) _exit(126);
      dup2(file, 1);
    }
    dup2(err_pipe[1], 2);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    // A name without a slash is looked up in the test's own PATH, not in the one passed in envp.
    // The next line is reached only if this fails, and the caller then sees status 127.
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  // While the parent held a write end, its reads would never reach end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (pid < 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    return result;
  }

  const long long deadline = NowMs() + options.timeout_ms;
  // Both pipes are watched together, since a program blocks once a pipe that nobody reads is full.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  bool timed_out = false;
  while (open_count > 0) {
    const long long left = deadline - NowMs();
    if (left <= 0) {
      timed_out = true;
      break;
    }
    // An interrupted wait is tried again, with the time left computed anew.
    if (poll(fds, 2, static_cast<int>(left)) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors, so a finished pipe is not reported again.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (auto& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  // The kill must precede waitpid, which would otherwise wait for a program that may not end.
  // Output read so far is kept and status stays -1.
  if (timed_out) kill(pid, SIGKILL);
  int raw = 0;
  waitpid(pid, &raw, 0);
  if (timed_out) return result;
  // A program ended by signal 9 gives 137.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return result;
}

std::string Describe(const std::vector<std::string>& argv, const RunResult& result) {
  std::string text = "$";
  for (const auto& arg : argv) text += " " + arg;
  text += "\nstatus " + std::to_string(result.status) + "\n--- stdout\n" + result.out + "--- stderr\n" + result.err;
  return text;
}

}  // namespace packaging
