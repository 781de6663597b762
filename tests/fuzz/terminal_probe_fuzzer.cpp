// The terminal's answer to the UTF-8 probe, with keys typed around it. The
// input is everything the keyboard delivers during the probe; afterwards the
// keys that came with the answer must reach the keyboard in the order typed.
#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/terminal_probe.h"
#include "fuzz_console.h"

// The key reader's 10 ms waits for the rest of an escape sequence return at
// once; every byte is in the pipe before the probe starts.
extern "C" int __real_poll(pollfd* fds, nfds_t count, int timeout);
extern "C" int __wrap_poll(pollfd* fds, nfds_t count, int timeout) {
  if (count == 0) return 0;
  return __real_poll(fds, count, timeout);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 16384) return 0;
  std::string_view answer(reinterpret_cast<const char*>(data), size);
  FuzzConsole console(answer);

  // The keyboard is at its end once the bytes are read, so the probe never
  // waits for its time limit.
  const bool utf8 = TerminalDecodesUtf8(*ConOut, *ConIn, 1000);
  FuzzConsole::CheckCursor();

  if (answer.find('\x1b') != std::string_view::npos || size > 256) return 0;
  // Without an Escape there is no report: every byte is a key, as typed.
  FUZZ_CHECK(!utf8);
  for (char typed : answer) FUZZ_CHECK(ConIn->NextKey() == static_cast<std::uint8_t>(typed == 127 ? 8 : typed));
  return 0;
}
