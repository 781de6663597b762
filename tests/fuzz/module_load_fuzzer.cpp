// Module bytes loaded from memory through the player's entry points, on its
// no-output device, then freed; a module that loads is also rendered for a
// moment through the player's own decoding wrapper.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bassmod.h"
#include "fuzz_check.h"
#include "module.h"
#include "module_bytes.h"

namespace {
constexpr unsigned kLoadFlags = 0x306;  // interpolated, looping, ramped, stereo
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = BASSMOD_Init(BASSMOD_DEVICE_NOSOUND, 44100, 0) != 0;
  FUZZ_CHECK(ready);

  const bool loaded = BASSMOD_MusicLoad(1, data, 0, static_cast<unsigned>(size), kLoadFlags) != 0;
  if (size == 0) FUZZ_CHECK(!loaded);
  if (loaded) FUZZ_CHECK(BASSMOD_MusicPlay() != 0);
  BASSMOD_MusicFree();
  FUZZ_CHECK(BASSMOD_MusicPlay() == 0);  // nothing is held after the free

  if (!loaded) return 0;
  // The same bytes decode into a module, which renders a moment of music.
  auto module = vesk::player::Module::FromBytes(vesk::player::ModuleBytes(data, data + size), kLoadFlags);
  FUZZ_CHECK(module != nullptr);
  std::vector<std::int16_t> frames(2 * 2048);
  module->Render(8000, 2048, frames.data());
  return 0;
}
