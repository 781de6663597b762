// The terminal's answer to the UTF-8 probe, with keys typed around it. The
// input is everything the keyboard delivers during the probe; afterwards the
// keys that came with the answer must reach the keyboard in the order typed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/terminal_probe.h"
#include "fuzz_console.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 16384) return 0;
  std::string_view answer(reinterpret_cast<const char*>(data), size);
  FuzzConsole console(answer);

  // The keyboard is at its end once the bytes are read, so the probe never
  // waits for its time limit.
  const bool utf8 = TerminalDecodesUtf8(*ConOut, *ConIn, 1000);
  FuzzConsole::CheckCursor();

  if (answer.find('\x1b') != std::string_view::npos || size > 256) return 0;
  // Without an Escape there is no report: every byte is a key, as typed (a NUL is no key).
  FUZZ_CHECK(!utf8);
  for (char typed : answer) {
    if (typed != 0) FUZZ_CHECK(ConIn->NextKey() == static_cast<std::uint8_t>(typed == 127 ? 8 : typed));
  }
  return 0;
}
