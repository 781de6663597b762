// SaveAsText, StripAnsiColours and the check on typed file names.
#include "widgets/save_as_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "console/csi_tokenizer.h"
#include "util/file_access.h"
#include "util/platform.h"
#include "util/string_utils.h"

namespace {

constexpr std::size_t kLineLimit = 255;

// Reads a file line by line; a line ends at LF, CR, or CR followed by LF.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // False at the end of the file. Characters past the 255th of a line are
  // skipped. A read error ends the file, and its errno value is remembered.
  bool Next(ShortStr& line) {
    line.clear();
    bool any = false;
    for (;;) {
      int ch = Get();
      if (ch < 0) return any;
      any = true;
      if (ch == '\n') return true;
      if (ch == '\r') {
        if (Peek() == '\n') Get();
        return true;
      }
      if (line.size() < kLineLimit) line += static_cast<char>(ch);
    }
  }
  int Error() const { return error_; }

 private:
  int Peek() {
    if (pos_ == len_ && !Fill()) return -1;
    return static_cast<unsigned char>(buffer_[pos_]);
  }
  int Get() {
    int ch = Peek();
    if (ch >= 0) ++pos_;
    return ch;
  }
  bool Fill() {
    ssize_t got;
    do got = read(fd_, buffer_, sizeof buffer_);
    while (got < 0 && errno == EINTR);
    if (got < 0) error_ = errno;
    pos_ = 0;
    len_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    return len_ > 0;
  }

  int fd_;
  char buffer_[4096];
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  int error_ = 0;
};

}  // namespace

ShortStr StripAnsiColours(const ShortStr& text) {
  ShortStr result;
  TCsiTokenizer tokenizer;
  // Text after a sequence that does not end in "m" (a cursor move, or ESC and
  // any other byte) is dropped up to and including the next "m": saved copies
  // have always read so.
  bool dropping = false;
  for (char ch : text) {
    const auto byte = static_cast<std::uint8_t>(ch);
    const TCsiState before = tokenizer.State();
    switch (tokenizer.Feed(byte)) {
      case TCsiStep::Text:
        if (!dropping)
          result += ch;
        else if (ch == 'm')
          dropping = false;
        break;
      case TCsiStep::Swallowed:
        if (before == TCsiState::Normal) dropping = true;                    // the ESC
        if (before == TCsiState::EscapeSeen && ch == 'm') dropping = false;  // ESC m
        break;
      case TCsiStep::Sequence: dropping = tokenizer.Sequence().Final != 'm'; break;
    }
  }
  return result;
}

bool IsSafeFileName(const ShortStr& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char ch : name) {
    auto byte = static_cast<unsigned char>(ch);
    if (ch == '/' || byte < 32 || byte == 127) return false;
  }
  return true;
}

bool SaveAsText(std::string_view source, std::string_view target) {
  int error = 0;
  return SaveAsText(source, target, error);
}

bool SaveAsText(std::string_view source_path, std::string_view target_path, int& error) {
  const std::string source(source_path);
  const std::string target(target_path);
  error = ENOENT;
  if (!IsFile(source)) return false;
  int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = errno;
    return false;
  }
  // The check for an existing file and the creation are one step, so nothing can
  // appear under the name in between; a symbolic link there counts as existing.
  int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (out < 0) {
    error = errno == ELOOP ? EEXIST : errno;
    close(in);
    return false;
  }
  struct stat made {};
  const bool known = fstat(out, &made) == 0;
  LineReader reader(in);
  std::string copy;
  ShortStr line;
  bool ok = true;
  // Each failure is reported by the errno value it set, taken where it happened.
  while (ok && reader.Next(line)) {
    copy.append(StripAnsiColours(RemovePipeColours(line)).view());
    copy.push_back('\n');
    if (copy.size() >= 4096) {
      ok = WriteAll(out, copy);
      if (!ok) error = errno;
      copy.clear();
    }
  }
  if (ok && reader.Error() != 0) {
    ok = false;
    error = reader.Error();
  }
  if (ok && !WriteAll(out, copy)) {
    ok = false;
    error = errno;
  }
  if (close(out) != 0 && ok) {
    ok = false;
    error = errno;
  }
  close(in);
  // A copy that could not be written whole is not left behind as if it were the
  // article; only the file made here goes, never one that took its name since.
  if (!ok && known) RemoveIfStillMade(target, made);
  if (ok) error = 0;
  return ok;
}
