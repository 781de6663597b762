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

#include "shell/program_state.h"
#include "util/string_utils.h"

namespace {

constexpr int kMaxNotedFiles = 64;
// Room kept after a scratch folder's path for the longest scratch name (an
// article key with "_hdr.ans"): a path longer than a short text would be cut,
// and a cut path names another file; two scratch files could even meet under
// one cut name.
constexpr std::size_t kScratchNameRoom = 32;

bool RoomForNames(std::size_t folder_length) { return folder_length + kScratchNameRoom <= ShortStr::kMaxLength; }

struct TNotedPath {
  volatile sig_atomic_t used = 0;  // set only after `path` is complete
  char path[ShortStr::kMaxLength + 1] = {};
};

TNotedPath g_noted[kMaxNotedFiles];
char g_private_dir[ShortStr::kMaxLength + 1] = {};
volatile sig_atomic_t g_private_made = 0;

bool g_chosen = false;
ShortStr g_scratch_dir;
ShortStr g_current_prefix;  // folder of "tmp.ans", ending in "/"; empty: bare names
int g_program_dir_lock = -1;
int g_current_dir_lock = -1;

bool WritableFolder(const ShortStr& dir) { return access(dir.c_path().c_str(), W_OK | X_OK) == 0; }

// Takes the run's exclusive lock on `dir`; false when another copy holds it, or
// when the folder cannot even be opened to lock it.
bool LockFolder(const ShortStr& dir, int& lock_fd) {
  const int fd = open(dir.c_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

bool SameFolder(const ShortStr& a, const ShortStr& b) {
  struct stat sa {}, sb {};
  if (stat(a.c_path().c_str(), &sa) != 0 || stat(b.c_path().c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool MakePrivateFolderIn(const char* base) {
  if (base == nullptr || base[0] != '/') return false;
  const ShortStr pattern = WithTrailingSlash(ShortStr(base)) + "vesk-XXXXXX";
  if (!RoomForNames(pattern.size() + 1)) return false;  // the final "/" and the names
  char buffer[ShortStr::kMaxLength + 1];
  memcpy(buffer, pattern.data(), pattern.size());
  buffer[pattern.size()] = '\0';
  if (mkdtemp(buffer) == nullptr) return false;  // mkdtemp makes it mode 0700
  memcpy(g_private_dir, buffer, pattern.size() + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_private_made = 1;
  return true;
}

// The private folder of this run, ending in "/", made on first use under
// $TMPDIR or /tmp; empty when neither can hold it.
ShortStr PrivateFolder() {
  if (!g_private_made && !MakePrivateFolderIn(getenv("TMPDIR")) && !MakePrivateFolderIn("/tmp")) {
    return ShortStr();
  }
  return ShortStr(g_private_dir) + "/";
}

// The current folder ending in "/", so that messages name the whole path; empty
// (bare names) when its path is too long for a scratch path.
ShortStr CurrentFolder() {
  char here[ShortStr::kMaxLength + 1];
  if (getcwd(here, sizeof here) == nullptr || here[0] != '/') return ShortStr();
  const ShortStr folder = WithTrailingSlash(ShortStr(here));
  return folder.size() + 16 <= ShortStr::kMaxLength ? folder : ShortStr();
}

int FindNoted(const ShortStr& path) {
  for (int i = 0; i < kMaxNotedFiles; ++i) {
    if (g_noted[i].used && path == g_noted[i].path) return i;
  }
  return -1;
}

// Notes `path` before its file exists, so that a signal in between cannot leave
// the file behind. Answers the slot, or -1 when the table is full.
int Note(const ShortStr& path) {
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

bool ChooseScratchFolder(bool private_only) {
  for (int* lock_fd : {&g_program_dir_lock, &g_current_dir_lock}) {
    if (*lock_fd >= 0) close(*lock_fd);
    *lock_fd = -1;
  }
  if (private_only) {
    // A caller's run: nothing of it lands in a folder another node could share.
    g_scratch_dir = PrivateFolder();
    g_current_prefix = g_scratch_dir;
    g_chosen = true;
    return !g_scratch_dir.empty();
  }
  const ShortStr program_dir = ProgramDir.empty() ? ShortStr("./") : ProgramDir;
  const bool program_dir_ok =
      RoomForNames(program_dir.size()) && WritableFolder(program_dir) && LockFolder(program_dir, g_program_dir_lock);
  g_scratch_dir = program_dir_ok ? program_dir : PrivateFolder();
  if (g_scratch_dir.empty()) g_scratch_dir = program_dir;  // its writes will fail with a clear message

  bool current_dir_ok;
  if (SameFolder(".", program_dir)) {
    current_dir_ok = program_dir_ok;  // one folder, one lock: ours or another copy's
  } else {
    current_dir_ok = WritableFolder(".") && LockFolder(".", g_current_dir_lock);
  }
  g_current_prefix = current_dir_ok ? CurrentFolder() : PrivateFolder();
  g_chosen = true;
  return true;
}

const ShortStr& ScratchDir() { return g_chosen ? g_scratch_dir : ProgramDir; }

namespace {

// `folder` + `name`, unless a file that is not ours already stands there: the
// reader's own file is neither overwritten nor deleted, and the scratch file
// goes to the private folder instead.
ShortStr FreeScratchPath(const ShortStr& folder, const ShortStr& name) {
  const ShortStr path = folder + name;
  struct stat entry {};
  if (lstat(path.c_path().c_str(), &entry) != 0 || FindNoted(path) >= 0) return path;
  const ShortStr elsewhere = PrivateFolder();
  return elsewhere.empty() ? path : elsewhere + name;
}

}  // namespace

ShortStr ScratchPath(const ShortStr& name) { return FreeScratchPath(ScratchDir(), name); }

ShortStr CurrentFolderScratchPath(const ShortStr& name) { return FreeScratchPath(g_current_prefix, name); }

bool IsScratchFile(const ShortStr& path) {
  const std::size_t slash = path.view().rfind('/');
  const ShortStr folder = slash == std::string_view::npos ? ShortStr(".") : path.substr(0, slash + 1);
  const ShortStr name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (const TNotedPath& noted : g_noted) {
    if (!noted.used) continue;
    const std::string_view noted_path(noted.path);
    const std::size_t noted_slash = noted_path.rfind('/');
    const std::string_view noted_name =
        noted_slash == std::string_view::npos ? noted_path : noted_path.substr(noted_slash + 1);
    if (noted_name != name.view()) continue;
    const ShortStr noted_folder(noted_slash == std::string_view::npos ? std::string_view(".")
                                                                      : noted_path.substr(0, noted_slash + 1));
    if (SameFolder(noted_folder, folder)) return true;
  }
  return false;
}

int CreateScratchFile(const ShortStr& path) {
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
    fd = open(path.c_path().c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // Nothing was created; whatever stands at the name is not ours to remove.
    int error_number = errno;
    struct stat entry {};
    if (error_number == EEXIST && lstat(path.c_path().c_str(), &entry) == 0 && S_ISLNK(entry.st_mode))
      error_number = ELOOP;  // said as such: a link is never followed
    Forget(slot);
    errno = error_number;
  }
  return fd;
}

void RemoveScratchFile(const ShortStr& path) {
  // A file this run did not make is not ours to delete.
  const int slot = FindNoted(path);
  if (slot < 0) return;
  unlink(path.c_path().c_str());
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
