// Retrying file primitives, I/O codes and path helpers.
#include "util/file_access.h"

#include "util/platform.h"
#include "util/short_string.h"
#include "util/string_utils.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

// Opens and reads files with repeated attempts, and works out paths. A TFile goes through
// AssignFile, OpenRetry, ReadRetry and CloseFile in that order. Opening and reading pass their
// system call to Retry, which maps its errno through IoCodeFromErrno into the shared LastIoCode
// and pauses through IoRetryWait. ExeDir builds on ExePath and PathPart.
int LastIoCode = 0;

void (*IoRetryWait)(unsigned milliseconds) = SleepMilliseconds;

int IoCodeFromErrno(int error_number) {
  switch (error_number) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENAMETOOLONG: return 3;
    case EMFILE:
    case ENFILE: return 4;
    // These errors share code 5, so Retry repeats them too: opening a directory for writing uses
    // up all 20 attempts.
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case EROFS:
    case ENOTEMPTY: return 5;
    case EBADF: return 6;
    case EINTR:
    case EIO:
    case EAGAIN:
    case ENOSPC:
    case EPIPE: return 101;
    case ENOMEM:
    case EFAULT: return 217;
    case EINVAL: return 218;
    default: return error_number;
  }
}

// Runs `attempt` (which answers the system error of one try, 0 on success) up to
// 20 times while the answer maps to "access denied", waiting 100 ms in between.
template <typename Attempt>
static bool Retry(Attempt attempt) {
  // Starting at the retried code lets the loop condition admit the first attempt.
  LastIoCode = 5;
  for (int attempts = 0; attempts < 20 && LastIoCode == 5;) {
    LastIoCode = IoCodeFromErrno(attempt());
    ++attempts;
    if (LastIoCode == 5) IoRetryWait(100);
  }
  return LastIoCode == 0;
}

void AssignFile(TFile& file, std::string_view path) {
  file.path = path;
  // The old descriptor is forgotten, not closed, so an open file must go through CloseFile first.
  file.fd = -1;
  file.record_size = 1;
}

bool OpenRetry(TFile& file, int record_size, std::uint8_t mode) {
  int access = O_RDONLY;
  switch (mode & 3) {
    case 1: access = O_WRONLY; break;
    case 2: access = O_RDWR; break;
    default: break;
  }
  // ReadRetry divides by this size, so it must stay at least 1.
  file.record_size = record_size > 0 ? record_size : 1;
  return Retry([&]() -> int {
    if (file.fd >= 0) close(file.fd);
    file.fd = open(file.path.c_str(), access | O_CLOEXEC);
    return file.fd >= 0 ? 0 : errno;
  });
}

bool ReadRetry(TFile& file, void* buffer, int count, int& records_read) {
  records_read = 0;
  return Retry([&]() -> int {
    if (file.fd < 0) return EBADF;
    ssize_t got;
    do {
      got = read(file.fd, buffer, static_cast<size_t>(count) * file.record_size);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return errno;
    // Only whole records count: 10 bytes in records of 4 give 2.
    records_read = static_cast<int>(got / file.record_size);
    return 0;
  });
}

void CloseFile(TFile& file) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
}

bool IsFile(std::string_view path) {
  if (path.empty()) return false;
  struct stat info {};
  if (stat(std::string(path).c_str(), &info) != 0) return false;
  return !S_ISDIR(info.st_mode);
}

std::string ExePath() {
  // Larger than the 255-byte limit, so an overlong target is noticed, not silently cut to fit.
  char target[512];
  ssize_t length = readlink("/proc/self/exe", target, sizeof target);
  // The program's folder must fit a short text with room for the names under it.
  if (length <= 0 || length > static_cast<ssize_t>(ShortStr::kMaxLength) || target[0] != '/') return std::string();
  return std::string(target, static_cast<std::size_t>(length));
}

std::string PathPart(std::string_view path) {
  if (path.find('/') == std::string_view::npos) return std::string();
  // A backslash counts only once a "/" is present: "/a/b\c" gives "/a/b\".
  std::size_t last = path.find_last_of("/\\");
  return std::string(path.substr(0, last + 1));
}

std::string ExeDir() {
  std::string dir = PathPart(ExePath());
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}
