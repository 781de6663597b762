// Reading a module's bytes into memory.
#include "module_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vesk::player {

namespace {

// Both ways in give back a vector that owns its bytes, or nothing at all. For a file, the
// descriptor is opened, checked and measured, and the wanted range is tested against that size
// before memory is allocated; the read must then fill the whole range. The descriptor closes
// itself on every return path.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool ReadFully(int fd, unsigned char* out, std::size_t count, off_t offset) {
  // pread may deliver less than asked, so pointer, offset and count move on together until nothing
  // is left.
  while (count > 0) {
    ssize_t got = ::pread(fd, out, count, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // an error, or the file shrank while it was read
    out += got;
    offset += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

std::optional<ModuleBytes> ReadModuleFile(const char* path, std::size_t offset, std::size_t length) {
  if (path == nullptr || *path == '\0') return std::nullopt;
  FileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) return std::nullopt;
  struct stat info {};
  // Only regular files: a pipe or a device would have no end to read up to.
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  auto size = static_cast<std::size_t>(info.st_size);
  if (offset > size) return std::nullopt;
  // With offset 40 in a 100-byte file, 0 becomes 60; at offset 100 it stays 0 and the next test
  // refuses it.
  if (length == 0) length = size - offset;
  // The subtraction cannot wrap, since offset is at most size here; offset + length could.
  if (length == 0 || length > size - offset) return std::nullopt;
  ModuleBytes bytes(length);
  if (!ReadFully(file.get(), bytes.data(), length, static_cast<off_t>(offset))) return std::nullopt;
  return bytes;
}

std::optional<ModuleBytes> CopyModuleMemory(const void* data, std::size_t offset, std::size_t length) {
  if (data == nullptr || length == 0) return std::nullopt;
  const auto* start = static_cast<const unsigned char*>(data) + offset;
  return ModuleBytes(start, start + length);
}

}  // namespace vesk::player
