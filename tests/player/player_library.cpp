/*
 * Opens the shared library and fills a PlayerLibrary with its entry points. Failures do not throw:
 * they leave null slots and a text in error, for complete() to detect and the caller to report.
 */
#include "player_library.h"

#include <dlfcn.h>

namespace {

template <typename Function>
void LookUp(PlayerLibrary& library, Function& slot, const char* name) {
  slot = reinterpret_cast<Function>(dlsym(library.handle, name));
  // Appending instead of stopping lets one run name every missing symbol.
  if (slot == nullptr) library.error += std::string("missing ") + name + "; ";
}

PlayerLibrary Open() {
  PlayerLibrary library;
  library.handle = dlopen(VESK_PLAYER_LIBRARY, RTLD_LAZY);
  if (library.handle == nullptr) {
    const char* error = dlerror();
    library.error = error ? error : "dlopen failed";
    return library;
  }
  LookUp(library, library.init, "BASSMOD_Init");
  LookUp(library, library.free, "BASSMOD_Free");
  LookUp(library, library.music_load, "BASSMOD_MusicLoad");
  LookUp(library, library.music_play, "BASSMOD_MusicPlay");
  LookUp(library, library.music_free, "BASSMOD_MusicFree");
  LookUp(library, library.set_volume, "BASSMOD_SetVolume");
  LookUp(library, library.get_volume, "BASSMOD_GetVolume");
  return library;
}

}  // namespace

const PlayerLibrary& OpenPlayerLibrary() {
  // Built on the first call, so all tests in the process share one library and its state.
  static const PlayerLibrary library = Open();
  return library;
}
