// Where the scratch files of a run live, and their removal on every way out.
// Normally they go next to the executable; when that folder cannot be written,
// another copy of the magazine already runs from it, or its path is too long to
// hold the scratch names whole, they go to a private folder (mode 0700) made
// for this run under the system's temporary folder.
// Every file written is noted, so that one call, safe inside a signal handler,
// removes what is left.
#pragma once

#include <string>
#include <string_view>

// The folders a run writes its scratch files to, and the locks that tell other
// copies of the magazine that this run uses them.
class TScratchFolder {
 public:
  TScratchFolder() = default;
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;
  ~TScratchFolder();

  // Chooses the folders: `program_dir` (the executable's folder, ending in "/";
  // empty: the current folder) unless it cannot be used. With `private_only` (a
  // caller's run on a board) it is always a private folder, and false means
  // that none could be made.
  bool Choose(std::string_view program_dir, bool private_only = false);
  // The folder of the scratch files, ending in "/".
  const std::string& Dir() const { return dir_; }
  // Dir() + name; the private folder + name when a file that this run did not
  // make already stands at that name.
  std::string Path(std::string_view name) const;
  // The path of a scratch file that belongs in the current folder ("tmp.ans"):
  // the current folder's, or the private folder's when the current folder
  // cannot be written.
  std::string CurrentFolderPath(std::string_view name) const;

 private:
  void DropLocks();

  std::string dir_ = "./";
  std::string current_prefix_;  // folder of "tmp.ans", ending in "/"; empty: bare names
  int program_dir_lock_ = -1;
  int current_dir_lock_ = -1;
};

// Creates a scratch file without following a symbolic link at its name and
// notes it for removal; answers the descriptor, or -1 with errno set. Only a
// file this run made is truncated: any other file at the name stays as it is
// (TScratchFolder::Path never names one).
int CreateScratchFile(const std::string& path);
// Deletes a scratch file this run made (a missing one is no error) and forgets
// it; any other file is left alone.
void RemoveScratchFile(const std::string& path);
// Whether `path` names one of this run's scratch files, in whatever spelling of
// its folder: such a name is not the reader's to save under.
bool IsScratchFile(std::string_view path);
// Deletes every noted file that is still there and the private folder, if any.
// Async-signal-safe: uses only unlink and rmdir on prepared paths.
void RemoveAllScratchFiles();
