// Screen bytes through the ANSI interpreter onto the output device. The first
// byte picks the output mode (bit 0: UTF-8) and whether the bytes go in as a
// file (AnsiFeedChar) or as expanded colour text (AnsiFeedText); the rest are
// the screen bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ansi/ansi_interpreter.h"
#include "fuzz_console.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  FuzzConsole console({}, (mode & 1) != 0);

  TAnsiState state;
  AnsiReset(state);
  if ((mode & 2) == 0) {
    for (char ch : bytes) {
      AnsiFeedChar(state, static_cast<std::uint8_t>(ch));
      FuzzConsole::CheckCursor();
    }
    if (!bytes.empty()) FUZZ_CHECK(state.PrevByte == static_cast<std::uint8_t>(bytes.back()));
  } else {
    AnsiFeedText(state, bytes);
    FuzzConsole::CheckCursor();
  }
  // However long the sequence, it holds at most the fixed number of parameters.
  FUZZ_CHECK(state.Sequences.Sequence().Count <= TCsiSequence::kMaxParams);
  FuzzConsole::CheckCursor();
  return 0;
}
