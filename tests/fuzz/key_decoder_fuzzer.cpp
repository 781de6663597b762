// Raw keyboard bytes through the key decoder, with the time passed in: the
// first input byte picks the gaps between the bytes (some within the Escape
// wait, some past it), the rest are the bytes typed. Bytes with no Escape in
// them must come out as typed (127 as 8, NUL dropped) whatever the gaps; with
// Escapes only the decoder's own bounds are checked. Then the same bytes go
// through the keyboard from a pipe that ends, which must hand out every key and
// then answer 0 without ever waiting.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/input_device.h"
#include "console/key_decoder.h"
#include "fuzz_console.h"

namespace {

std::string Expected(std::string_view typed) {
  std::string keys;
  for (char ch : typed) {
    if (ch == 127)
      keys.push_back(8);
    else if (ch != 0)
      keys.push_back(ch);
  }
  return keys;
}

void Collect(const TKeyEvents& events, std::string& keys, bool& reports) {
  FUZZ_CHECK(events.count <= TKeyEvents::kCapacity);
  for (std::size_t i = 0; i < events.count; ++i) {
    const TKeyEvent& event = events.items[i];
    if (event.kind != TKeyEvent::Kind::Key) {
      reports = true;
      continue;
    }
    if (event.key.code == 0) {
      FUZZ_CHECK(event.key.scan != 0);
      keys.push_back('\0');
      keys.push_back(static_cast<char>(event.key.scan));
    } else {
      FUZZ_CHECK(event.key.scan == 0);
      keys.push_back(static_cast<char>(event.key.code));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A pipe holds the whole input only up to its capacity.
  if (size < 1 || size > 16384) return 0;
  std::uint32_t gaps = data[0] * 2654435761u + 1;
  std::string_view typed(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool has_escape = typed.find('\x1b') != std::string_view::npos;

  TKeyDecoder decoder;
  std::string keys;
  bool reports = false;
  long now = 0;
  for (char ch : typed) {
    gaps = gaps * 1103515245u + 12345u;
    now += static_cast<long>((gaps >> 27) & 15);  // 0-15 ms
    TKeyEvents events;
    decoder.Expire(now, events);
    Collect(events, keys, reports);
    TKeyEvents fed;
    decoder.Feed(static_cast<std::uint8_t>(ch), now, fed);
    Collect(fed, keys, reports);
  }
  TKeyEvents events;
  decoder.Finish(events);
  Collect(events, keys, reports);
  FUZZ_CHECK(!decoder.Waiting());
  if (!has_escape) {
    FUZZ_CHECK(!reports);
    FUZZ_CHECK(keys == Expected(typed));
  }

  // The keyboard: every key, then 0 for ever (no scan code is 0).
  FuzzConsole console(typed);
  std::string handed_out;
  for (std::size_t keys_taken = 0;; ++keys_taken) {
    FUZZ_CHECK(keys_taken <= typed.size() * 2 + 1);
    const std::uint8_t key = ConIn->NextKey();
    if (key != 0) {
      handed_out.push_back(static_cast<char>(key));
      continue;
    }
    const std::uint8_t scan = ConIn->NextKey();
    if (scan == 0) break;
    handed_out.push_back('\0');
    handed_out.push_back(static_cast<char>(scan));
  }
  FUZZ_CHECK(ConIn->InputClosed());
  FUZZ_CHECK(ConIn->NextKey() == 0);
  if (!has_escape) FUZZ_CHECK(handed_out == Expected(typed));
  return 0;
}
