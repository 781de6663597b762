// Scratch folder choice, no-follow creation of scratch files and their removal.
// A folder is used only while this run holds an exclusive flock on the folder
// itself: a second copy started from the same folder sees the lock and moves to
// a private folder, and the lock vanishes with the process, leaving no file.
// The noted paths live in a fixed table of plain character arrays so that the
// removal can run inside a signal handler.
#include "shell/scratch_files.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace {

constexpr int kMaxNotedFiles = 64;
// The longest path an entry of the table of noted files holds: the table is
// fixed, for the termination handler, and 64 entries of 256 bytes keep it small.
// A scratch folder keeps room after its path for the longest scratch name (an
// article key with "_hdr.ans"); a deeper folder cannot hold the names whole and
// the private folder is used instead.
constexpr std::size_t kMaxPath = 255;
constexpr std::size_t kScratchNameRoom = 32;

bool RoomForNames(std::size_t folder_length) { return folder_length + kScratchNameRoom <= kMaxPath; }

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

struct TNotedPath {
  volatile sig_atomic_t used = 0;  // set only after `path` is complete
  char path[kMaxPath + 1] = {};
};

TNotedPath g_noted[kMaxNotedFiles];
char g_private_dir[kMaxPath + 1] = {};
volatile sig_atomic_t g_private_made = 0;

bool WritableFolder(const std::string& dir) { return access(dir.c_str(), W_OK | X_OK) == 0; }

// Takes the run's exclusive lock on `dir`; false when another copy holds it, or
// when the folder cannot even be opened to lock it.
bool LockFolder(const std::string& dir, int& lock_fd) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    close(fd);
    return false;
  }
  // Any other lock failure (a file system without locks) cannot tell us about
  // other copies; the folder is used as it would be without the lock.
  lock_fd = fd;
  return true;
}

bool SameFolder(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool MakePrivateFolderIn(const char* base) {
  if (base == nullptr || base[0] != '/') return false;
  std::string pattern = WithSlash(base) + "vesk-XXXXXX";
  if (!RoomForNames(pattern.size() + 1)) return false;   // the final "/" and the names
  if (mkdtemp(pattern.data()) == nullptr) return false;  // mkdtemp makes it mode 0700
  memcpy(g_private_dir, pattern.c_str(), pattern.size() + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_private_made = 1;
  return true;
}

// The private folder of this run, ending in "/", made on first use under
// $TMPDIR or /tmp; empty when neither can hold it.
std::string PrivateFolder() {
  if (!g_private_made && !MakePrivateFolderIn(getenv("TMPDIR")) && !MakePrivateFolderIn("/tmp")) {
    return std::string();
  }
  return std::string(g_private_dir) + "/";
}

// The current folder ending in "/", so that messages name the whole path; empty
// (bare names) when its path is too long for a scratch path.
std::string CurrentFolder() {
  char here[kMaxPath + 1];
  if (getcwd(here, sizeof here) == nullptr || here[0] != '/') return std::string();
  const std::string folder = WithSlash(here);
  return folder.size() + 16 <= kMaxPath ? folder : std::string();
}

int FindNoted(std::string_view path) {
  for (int i = 0; i < kMaxNotedFiles; ++i) {
    if (g_noted[i].used && path == g_noted[i].path) return i;
  }
  return -1;
}

// Notes `path` before its file exists, so that a signal in between cannot leave
// the file behind. Answers the slot, or -1 when the table is full.
int Note(const std::string& path) {
  for (int i = 0; i < kMaxNotedFiles; ++i) {
    if (g_noted[i].used) continue;
    memcpy(g_noted[i].path, path.data(), path.size());
    g_noted[i].path[path.size()] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_noted[i].used = 1;
    return i;
  }
  return -1;
}

void Forget(int slot) {
  if (slot >= 0) g_noted[slot].used = 0;
}

}  // namespace

TScratchFolder::~TScratchFolder() { DropLocks(); }

void TScratchFolder::DropLocks() {
  for (int* lock_fd : {&program_dir_lock_, &current_dir_lock_}) {
    if (*lock_fd >= 0) close(*lock_fd);
    *lock_fd = -1;
  }
}

bool TScratchFolder::Choose(std::string_view program_folder, bool private_only) {
  DropLocks();
  if (private_only) {
    // A caller's run: nothing of it lands in a folder another node could share.
    dir_ = PrivateFolder();
    current_prefix_ = dir_;
    return !dir_.empty();
  }
  const std::string program_dir = program_folder.empty() ? std::string("./") : WithSlash(std::string(program_folder));
  const bool program_dir_ok =
      RoomForNames(program_dir.size()) && WritableFolder(program_dir) && LockFolder(program_dir, program_dir_lock_);
  dir_ = program_dir_ok ? program_dir : PrivateFolder();
  if (dir_.empty()) dir_ = program_dir;  // its writes will fail with a clear message

  bool current_dir_ok;
  if (SameFolder(".", program_dir)) {
    current_dir_ok = program_dir_ok;  // one folder, one lock: ours or another copy's
  } else {
    current_dir_ok = WritableFolder(".") && LockFolder(".", current_dir_lock_);
  }
  current_prefix_ = current_dir_ok ? CurrentFolder() : PrivateFolder();
  return true;
}

namespace {

// `folder` + `name`, unless a file that is not ours already stands there: the
// reader's own file is neither overwritten nor deleted, and the scratch file
// goes to the private folder instead.
std::string FreeScratchPath(const std::string& folder, std::string_view name) {
  const std::string path = folder + std::string(name);
  struct stat entry {};
  if (lstat(path.c_str(), &entry) != 0 || FindNoted(path) >= 0) return path;
  const std::string elsewhere = PrivateFolder();
  return elsewhere.empty() ? path : elsewhere + std::string(name);
}

}  // namespace

std::string TScratchFolder::Path(std::string_view name) const { return FreeScratchPath(dir_, name); }

std::string TScratchFolder::CurrentFolderPath(std::string_view name) const {
  return FreeScratchPath(current_prefix_, name);
}

bool IsScratchFile(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder(slash == std::string_view::npos ? std::string_view(".") : path.substr(0, slash + 1));
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (const TNotedPath& noted : g_noted) {
    if (!noted.used) continue;
    const std::string_view noted_path(noted.path);
    const std::size_t noted_slash = noted_path.rfind('/');
    const std::string_view noted_name =
        noted_slash == std::string_view::npos ? noted_path : noted_path.substr(noted_slash + 1);
    if (noted_name != name) continue;
    const std::string noted_folder(noted_slash == std::string_view::npos ? std::string_view(".")
                                                                         : noted_path.substr(0, noted_slash + 1));
    if (SameFolder(noted_folder, folder)) return true;
  }
  return false;
}

int CreateScratchFile(const std::string& path) {
  if (path.size() > kMaxPath) {
    errno = ENAMETOOLONG;  // more than the table of noted files holds
    return -1;
  }
  const bool was_noted = FindNoted(path) >= 0;
  const int slot = was_noted ? -1 : Note(path);
  if (!was_noted && slot < 0) {
    errno = EMFILE;
    return -1;
  }
  // Only a file this run made may be written over; any other is left alone.
  const int flags = was_noted ? O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC
                              : O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd;
  do {
    fd = open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // Nothing was created; whatever stands at the name is not ours to remove.
    int error_number = errno;
    struct stat entry {};
    if (error_number == EEXIST && lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode))
      error_number = ELOOP;  // said as such: a link is never followed
    Forget(slot);
    errno = error_number;
  }
  return fd;
}

void RemoveScratchFile(const std::string& path) {
  // A file this run did not make is not ours to delete.
  const int slot = FindNoted(path);
  if (slot < 0) return;
  unlink(path.c_str());
  Forget(slot);
}

void RemoveAllScratchFiles() {
  for (TNotedPath& noted : g_noted) {
    if (!noted.used) continue;
    unlink(noted.path);
    noted.used = 0;
  }
  if (g_private_made) {
    rmdir(g_private_dir);
    g_private_made = 0;
  }
}
