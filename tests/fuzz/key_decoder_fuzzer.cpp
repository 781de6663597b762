// Raw keyboard bytes through the key decoder until the input ends. Bytes with
// no Escape in them must come out as typed (127 as 8); with Escapes, only the
// decoder's own bounds are checked.
//
// The decoder waits 10 ms after an Escape and after each byte of a sequence for
// the next one. Here every byte is in the pipe before the first read, so those
// waits change nothing but the speed: the link wraps poll() so that a wait on
// no descriptors returns at once, while readiness polls go through.
#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/input_device.h"
#include "fuzz_console.h"

extern "C" int __real_poll(pollfd* fds, nfds_t count, int timeout);
extern "C" int __wrap_poll(pollfd* fds, nfds_t count, int timeout) {
  if (count == 0) return 0;
  return __real_poll(fds, count, timeout);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A pipe holds the whole input only up to its capacity.
  if (size > 16384) return 0;
  std::string_view typed(reinterpret_cast<const char*>(data), size);
  FuzzConsole console(typed);
  TInput& input = *ConIn;

  // A call with no key queued takes at least one byte, and one byte queues at
  // most three keys, so this many calls read the whole input and every key it
  // gives. Past the end of the input the device answers 0 at once.
  const std::size_t calls = 4 * size + 8;
  std::string keys;
  keys.reserve(calls);
  for (std::size_t i = 0; i < calls; ++i) {
    // At the end of input the descriptor reads as ready, so a key is "available".
    FUZZ_CHECK(input.KeyAvailable());
    keys.push_back(static_cast<char>(input.NextKey()));
  }

  if (typed.find('\x1b') == std::string_view::npos) {
    // Without an Escape every byte is a key of its own, as typed.
    for (std::size_t i = 0; i < size; ++i) {
      const char expected = typed[i] == 127 ? 8 : typed[i];
      FUZZ_CHECK(keys[i] == expected);
    }
    for (std::size_t i = size; i < calls; ++i) FUZZ_CHECK(keys[i] == 0);
  }
  return 0;
}
