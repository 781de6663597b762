// The player library opened the way the magazine opens it: dlopen with lazy binding on the built file, then
// each entry point looked up by name.
#pragma once

#include <string>

struct PlayerLibrary {
  using Init = int (*)(int, unsigned, unsigned);
  using Free = void (*)();
  using MusicLoad = int (*)(int, const void*, unsigned, unsigned, unsigned);
  using MusicPlay = int (*)();
  using MusicFree = void (*)();
  using SetVolume = int (*)(unsigned);
  using GetVolume = int (*)();

  void* handle = nullptr;
  std::string error;  // the loader's text when something could not be opened or found

  Init init = nullptr;
  Free free = nullptr;
  MusicLoad music_load = nullptr;
  MusicPlay music_play = nullptr;
  MusicFree music_free = nullptr;
  SetVolume set_volume = nullptr;
  GetVolume get_volume = nullptr;

  bool complete() const { return init && free && music_load && music_play && music_free && set_volume && get_volume; }

  // Loads from a file, as the magazine does: mem false, offset 0, length 0.
  bool LoadFile(const std::string& path, unsigned flags = kMagazineFlags) const {
    return music_load(0, path.c_str(), 0, 0, flags) != 0;
  }

  static constexpr unsigned kMagazineFlags = 0x306;
};

// Opened once per process and never closed, like the magazine's own handle.
const PlayerLibrary& OpenPlayerLibrary();
