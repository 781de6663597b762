// Runs the composer as a program, the way the build does, in a scratch
// folder that is removed afterwards.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

// Gives tests a scratch folder, a launcher that waits for the composer to finish, and a reader for
// the files it leaves. The folder object must outlive the reads, because its destructor deletes
// the results and the error file with it. Failures come back as plain values, an empty path, empty
// bytes or -1, so each caller has to check them.
extern char** environ;

// A file that cannot be opened gives an empty vector, the same as an empty file.
inline std::vector<char> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vesk-compose-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    // If mkdtemp fails, the path stays empty and the destructor removes nothing.
    if (made) path_ = made;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs vesk_compose SONG OUTDIR with stderr sent to a file; the exit status.
inline int Compose(const std::filesystem::path& song, const std::filesystem::path& outDir,
                   const std::filesystem::path& errors) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string program = VESK_COMPOSE, songText = song.string(), outText = outDir.string();
  char* argv[] = {program.data(), songText.data(), outText.data(), nullptr};
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // Death by a signal gives -1, which no real exit status (0 to 255) can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
