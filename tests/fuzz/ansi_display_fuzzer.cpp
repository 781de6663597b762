// A screen file drawn with DisplayAnsiFile while keys are pressed. The first
// byte holds the number of key bytes (low 3 bits), the pace (next 3 bits) and
// the output mode (bit 6: UTF-8); then come the key bytes, and the rest is the
// file. Blocks of 4096 bytes matter to the display, so inputs may be long.
// The drawing only polls the keyboard, which never waits while it polls.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ansi/ansi_display.h"
#include "fuzz_console.h"

namespace {

// Kept for the whole run (never destroyed), so the exit handler can still use it.
const std::string& ScreenPath() {
  static const std::string* const path = [] {
    const char* dir = std::getenv("TMPDIR");
    auto* pattern = new std::string(std::string(dir && *dir ? dir : "/tmp") + "/vesk_display_fuzz_XXXXXX");
    int fd = mkstemp(pattern->data());
    FUZZ_CHECK(fd >= 0);
    close(fd);
    std::atexit([] { unlink(ScreenPath().c_str()); });
    return pattern;
  }();
  return *path;
}

void WriteScreen(std::string_view bytes) {
  int fd = open(ScreenPath().c_str(), O_WRONLY | O_TRUNC);
  FUZZ_CHECK(fd >= 0);
  if (!bytes.empty()) FUZZ_CHECK(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  close(fd);
}

// Paces the callers use, and the edges of the pause rule.
constexpr std::int32_t kPaces[8] = {0, 1, 3, 30, 1000, 4096, 4097, -3};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  const std::size_t key_count = std::min<std::size_t>(control & 7, size - 1);
  std::string_view keys(reinterpret_cast<const char*>(data + 1), key_count);
  std::string_view screen(reinterpret_cast<const char*>(data + 1 + key_count), size - 1 - key_count);

  WriteScreen(screen);
  // The display reads keys only when one is waiting, so the keyboard can stay
  // open; at its end every byte drawn would cost a read.
  FuzzConsole console(keys, (control & 64) != 0, FuzzConsole::KeyboardEnd::Open);
  DisplayAnsiFile(ScreenPath(), kPaces[(control >> 3) & 7], "7");
  FuzzConsole::CheckCursor();
  return 0;
}
