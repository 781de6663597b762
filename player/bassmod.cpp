// The library's C edge: the seven exported entry points. Each takes the call lock, hands the work to the one
// Player, and catches everything, so that no exception and no half-done call ever reaches the caller.
#include "bassmod.h"

#include <mutex>
#include <optional>

#include "module.h"
#include "module_bytes.h"
#include "player.h"

namespace {

using vesk::player::Player;

std::mutex& CallLock() {
  static std::mutex lock;
  return lock;
}

// Built on the first call. Its destructor runs at process exit before libopenmpt's own, and stops the audio
// thread, for a program that ends without calling BASSMOD_Free.
Player& ThePlayer() {
  static Player player;
  return player;
}

template <typename Result, typename Work>
Result Guarded(Result on_error, Work work) noexcept {
  try {
    std::lock_guard lock(CallLock());
    return work(ThePlayer());
  } catch (...) {
    return on_error;
  }
}

template <typename Work>
void Guarded(Work work) noexcept {
  try {
    std::lock_guard lock(CallLock());
    work(ThePlayer());
  } catch (...) {
  }
}

}  // namespace

extern "C" {

BASSMOD_API int BASSMOD_Init(int device, unsigned freq, unsigned flags) {
  return Guarded(0, [&](Player& player) { return player.Init(device, freq, flags) ? 1 : 0; });
}

BASSMOD_API void BASSMOD_Free(void) {
  Guarded([](Player& player) { player.Free(); });
}

BASSMOD_API int BASSMOD_MusicLoad(int mem, const void* file, unsigned offset, unsigned length, unsigned flags) {
  return Guarded(0, [&](Player& player) {
    if (!player.IsInitialised()) return 0;
    auto bytes = mem ? vesk::player::CopyModuleMemory(file, offset, length)
                     : vesk::player::ReadModuleFile(static_cast<const char*>(file), offset, length);
    if (!bytes) return 0;
    auto module = vesk::player::Module::FromBytes(*bytes, flags);
    return player.Load(std::move(module)) ? 1 : 0;
  });
}

BASSMOD_API int BASSMOD_MusicPlay(void) {
  return Guarded(0, [](Player& player) { return player.Play() ? 1 : 0; });
}

BASSMOD_API void BASSMOD_MusicFree(void) {
  Guarded([](Player& player) { player.FreeModule(); });
}

BASSMOD_API int BASSMOD_SetVolume(unsigned volume) {
  return Guarded(0, [&](Player& player) { return player.SetVolume(volume) ? 1 : 0; });
}

BASSMOD_API int BASSMOD_GetVolume(void) {
  return Guarded(-1, [](Player& player) { return player.Volume(); });
}

}  // extern "C"
