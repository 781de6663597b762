// The module player library once it is loaded: its handle from the dynamic
// loader and its entry points (C calling convention; booleans in the low byte).
#pragma once

struct TPlayerLibrary {
  using InitFn = int (*)(int device, unsigned freq, unsigned flags);
  using VoidFn = void (*)();
  using LoadFn = int (*)(int mem, const void* file, unsigned offset, unsigned length, unsigned flags);
  using PlayFn = int (*)();
  using SetVolumeFn = int (*)(unsigned volume);
  using GetVolumeFn = int (*)();

  void* Handle = nullptr;  // null: not loaded
  InitFn Init = nullptr;
  VoidFn Free = nullptr;
  LoadFn MusicLoad = nullptr;
  PlayFn MusicPlay = nullptr;
  VoidFn MusicFree = nullptr;
  SetVolumeFn SetVolume = nullptr;  // looked up, never called: there is no volume control
  GetVolumeFn GetVolume = nullptr;
};
