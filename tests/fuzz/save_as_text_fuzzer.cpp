// An article saved as plain text. The input is the article file; its first 255
// bytes also go through StripAnsiColours alone. The saved copy is checked line
// by line against the source's lines, and a second save onto it must fail and
// leave it as it was.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_console.h"
#include "util/string_utils.h"
#include "widgets/save_as_text.h"

namespace {

// Kept for the whole run (never destroyed), so the exit handler can still use it.
const std::string& WorkDir() {
  static const std::string* const dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    auto* path = new std::string(std::string(tmp && *tmp ? tmp : "/tmp") + "/vesk_save_fuzz_XXXXXX");
    FUZZ_CHECK(mkdtemp(path->data()) != nullptr);
    std::atexit([] {
      unlink((WorkDir() + "/article.txt").c_str());
      unlink((WorkDir() + "/saved.txt").c_str());
      rmdir(WorkDir().c_str());
    });
    return path;
  }();
  return *dir;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  FUZZ_CHECK(fd >= 0);
  if (!bytes.empty()) FUZZ_CHECK(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  close(fd);
}

std::string ReadFile(const std::string& path) {
  std::string bytes;
  int fd = open(path.c_str(), O_RDONLY);
  FUZZ_CHECK(fd >= 0);
  char chunk[4096];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<std::size_t>(got));
  close(fd);
  return bytes;
}

// The source's lines: each ends at LF, CR or CR LF; a last line without an end counts too.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view article(reinterpret_cast<const char*>(data), size);

  const ShortStr head(article.substr(0, ShortStr::kMaxLength));
  const ShortStr stripped = StripAnsiColours(head);
  FUZZ_CHECK(stripped.view().find('\x1b') == std::string_view::npos);
  if (head.view().find('\x1b') == std::string_view::npos) FUZZ_CHECK(stripped == head);

  const std::string source = WorkDir() + "/article.txt";
  const std::string target = WorkDir() + "/saved.txt";
  WriteFile(source, article);
  unlink(target.c_str());
  FUZZ_CHECK(SaveAsText(ShortStr(source), ShortStr(target)));

  const std::string saved = ReadFile(target);
  std::string expected;
  for (std::string_view line : SplitLines(article)) {
    const ShortStr cut(line.substr(0, ShortStr::kMaxLength));
    expected += StripAnsiColours(RemovePipeColours(cut)).view();
    expected += '\n';
  }
  FUZZ_CHECK(saved == expected);

  // An existing file is never overwritten.
  FUZZ_CHECK(!SaveAsText(ShortStr(source), ShortStr(target)));
  FUZZ_CHECK(ReadFile(target) == saved);
  return 0;
}
