// The music player: the library behind the five entry points, and the tracks menu.
#include "shell/music_player.h"

#include <dlfcn.h>

#include <cstdint>

#include "ansi/ansi_display.h"
#include "console/console.h"
#include "shell/exit_steps.h"
#include "shell/program_state.h"
#include "shell/resources.h"
#include "shell/scratch_files.h"
#include "widgets/input_dialog.h"
#include "widgets/lightbar.h"

namespace {

// The library's entry points, C calling convention; booleans in the low byte.
using InitFn = int (*)(int device, unsigned freq, unsigned flags);
using VoidFn = void (*)();
using LoadFn = int (*)(int mem, const void* file, unsigned offset, unsigned length, unsigned flags);
using PlayFn = int (*)();
using SetVolumeFn = int (*)(unsigned volume);
using GetVolumeFn = int (*)();

struct PlayerEntryPoints {
  InitFn Init = nullptr;
  VoidFn Free = nullptr;
  LoadFn MusicLoad = nullptr;
  PlayFn MusicPlay = nullptr;
  VoidFn MusicFree = nullptr;
  SetVolumeFn SetVolume = nullptr;  // looked up, never called: there is no volume control
  GetVolumeFn GetVolume = nullptr;
};

void* PlayerHandle = nullptr;
PlayerEntryPoints Player;

// Loop forever, interpolate, ramp volumes, keep the module's panning.
constexpr unsigned kModuleFlags = 0x306;

struct Track {
  const char* line;
  const char* resource;
};

const Track kTracks[] = {
    {"blinded monarch          -  36kb  - 3:12", "music1"},
    {"chip party               -  87kb  - 4:18", "music2"},
    {"sparta external remix    -  54kb  - 1:50", "music3"},
    {"aryx                     -  21kb  - 2:20", "music4"},
    {"mechanism eight          - 745kb  - 6:25", "music5"},
};
constexpr int kTrackCount = sizeof kTracks / sizeof kTracks[0];

// The panel behind the tracks menu: red and black block art, up to 57 columns,
// with the caption near the left end of its first line.
const char* const kPanelLines[] = {
    "\x1B[31m\xDB\xDB\x1B[1;41m\xDB\xDB\xDB\xB2\xB1\xB0\x1B[0;30;41m  \x1B[1;31mTracks...\x1B[0;30;41m                     \x1B[31m\xDC\xDC\xDB\xDC\x1B[1;37m\xB0\x1B[0;31;41m     \x1B[1m\xB2\xDF\x1B[0;31;40m\xDB\x1B[37m \xB0\x1B[31m \x1B[37m ",
    "\x1B[31m\xB2\xDB\x1B[1;41m\xDB\x1B[0;31;40m\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\x1B[41m\xDB\xDB\xDC\xDB\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC  \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\x1B[30m \x1B[31m\xDB\xDB\xDB\xDB \x1B[1m\xB2\x1B[0;31;40m\xDB\xDB\x1B[37m \xB2\xB0",
    "\x1B[31m\xB2\xDB\x1B[1;41m\xDB\x1B[0;31;40m\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\x1B[30;41m         \x1B[31m\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\x1B[30m \x1B[31m\xDB\xDB\xDB\xDB\xDC\x1B[1m\xB0\x1B[0;31;40m\xDB\xDB\x1B[37m \xDB\xB2",
    "\x1B[31m\xB1\xDB\xDB\xDB\xDB\x1B[30;41m                                              \x1B[31;40m\xDB\xDB\x1B[37m \xDF\xDB",
    "\x1B[31m\xB0\xDB\xDB\xDB\xDB\xDB\x1B[30;41m                            \x1B[31;40m\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDF\x1B[37m \xDB\x1B[1;47m\xB0\x1B[40m\xB0\x1B[0m",
    "\x1B[31m\xB0\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\x1B[30;41m \x1B[31;40m\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\x1B[1;41m\xDB\x1B[0;31;40m\xDB\x1B[37m \xDB\xDB\xDB",
    "\x1B[1;31m \x1B[0;30;41m                                  \x1B[31;40m\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\x1B[1;41m\xB0\xB1\xB2\xDB\xDF\x1B[0;31;40m\xDB\x1B[37m \xDB\xDB",
    "\x1B[1;31m \x1B[0;30;41m             \x1B[31;40m\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDF\xDF\xDF\xDF\x1B[37m \xDC\xDB\xDB",
    "\x1B[31m \x1B[37m\xDC\xDC\xDC\xDC\x1B[1m\xDC\x1B[0;37;40m\xDC\xDC\xDC\xDC\x1B[1m\xDC\xDC\x1B[0;37;40m\xDC\xDC\x1B[1m\xDC\x1B[0;37;40m\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDB\xDB\xDB\xDB\xDF\xDF ",
    "\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\x1B[1m\xDF\xDF\x1B[0;37;40m\xDF\xDF\xDF\x1B[1m\xDF\x1B[0;37;40m\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF       \x1B[23C ",
};

template <typename Fn>
bool LookUp(Fn& entry, const char* name) {
  entry = reinterpret_cast<Fn>(dlsym(PlayerHandle, name));
  return entry != nullptr;
}

bool LookUpEntryPoints(ShortStr& missing) {
  const struct {
    bool found;
    const char* name;
  } lookups[] = {
      {LookUp(Player.Init, "BASSMOD_Init"), "BASSMOD_Init"},
      {LookUp(Player.Free, "BASSMOD_Free"), "BASSMOD_Free"},
      {LookUp(Player.MusicLoad, "BASSMOD_MusicLoad"), "BASSMOD_MusicLoad"},
      {LookUp(Player.MusicPlay, "BASSMOD_MusicPlay"), "BASSMOD_MusicPlay"},
      {LookUp(Player.MusicFree, "BASSMOD_MusicFree"), "BASSMOD_MusicFree"},
      {LookUp(Player.SetVolume, "BASSMOD_SetVolume"), "BASSMOD_SetVolume"},
      {LookUp(Player.GetVolume, "BASSMOD_GetVolume"), "BASSMOD_GetVolume"},
  };
  for (const auto& lookup : lookups) {
    if (!lookup.found) {
      missing = lookup.name;
      return false;
    }
  }
  return true;
}

bool LoadModule() {
  return (Player.MusicLoad(0, ModulePath.c_path().c_str(), 0, 0, kModuleFlags) & 0xFF) != 0;
}

}  // namespace

void LoadPlayer() {
  PlayerPath = ScratchPath("bassmod.so");
  WriteResourceToFile("bassmodl", PlayerPath);
  PlayerHandle = dlopen(PlayerPath.c_path().c_str(), RTLD_LAZY);
  if (PlayerHandle == nullptr) {
    const char* reason = dlerror();
    WriteLineText("Error loading DLL");
    WriteLineText(ShortStr(reason ? reason : ""));
    MusicDisabled = true;
    return;
  }
  // A library without all of its entry points cannot be called safely.
  ShortStr missing;
  if (!LookUpEntryPoints(missing)) {
    WriteLineText("Error loading DLL");
    WriteLineText("missing entry point " + missing);
    MusicDisabled = true;
    dlclose(PlayerHandle);
    PlayerHandle = nullptr;
    return;
  }
  if ((Player.Init(-1, 44100, 0) & 0xFF) == 0) {
    Player.Init(-2, 44100, 0);
    WriteLineText("Init failed");
    MusicDisabled = true;
  }
  if (MusicDisabled) {
    MusicPlaying = false;
    Player.MusicFree();
    Player.Free();
    dlclose(PlayerHandle);
    PlayerHandle = nullptr;
    return;
  }
  SetPlayerReleaseStep(ReleasePlayer);
  PlayTrack("music1");
}

void PlayTrack(const ShortStr& name) {
  if (Silent || MusicDisabled || PlayerHandle == nullptr) return;
  ModulePath = ScratchPath("music.mod");
  // The module plays from memory, so its file can be rewritten under it.
  WriteResourceToFile(name, ModulePath);
  MusicPlaying = false;
  Player.MusicFree();
  if (LoadModule()) {
    Player.MusicPlay();
    MusicPlaying = true;
  }
}

void TogglePause() {
  if (Silent || MusicDisabled || PlayerHandle == nullptr) return;
  if (MusicPlaying) {
    MusicPlaying = false;
    Player.MusicFree();  // discarded, not paused: P again starts from the top
    return;
  }
  if (LoadModule()) {
    Player.MusicPlay();
    MusicPlaying = true;
  }
}

void TracksMenu(const std::function<void(char key, std::int32_t index)>& on_key) {
  TracksMenuOpen = true;
  // The panel's colours are read out of its lines, so that the screen mirror
  // holds its cells as they show: a resize repaints them and a restore puts
  // back exactly these.
  const std::uint8_t saved_attr = CurrentAttribute();
  std::uint8_t art_attr = saved_attr;
  for (int row = 1; row <= 10; ++row) {
    art_attr = WriteArtLine(1, row, art_attr, kPanelLines[row - 1]);
    SleepMs(10);
  }
  SetAttribute(saved_attr);
  TBar bar;
  for (const Track& track : kTracks) bar.AddItem(track.line);
  bar.AddItem("[ c l o s e ]");
  bar.HiColor = "|14|20";
  bar.LoColor = "|12|20";
  bar.WaveLowerAttr = 78;
  bar.WaveUpperAttr = 78;
  bar.ScrollAttr = 0;
  bar.ThumbAttr = 8;
  bar.OnKey = on_key;
  std::int32_t remembered = 0;
  for (;;) {
    if (remembered < 0) remembered = 0;
    if (remembered > 6) remembered = 6;
    // Whatever ended the run (Enter, Esc, Left, Right), the highlighted entry counts.
    bar.Run(6, 2, 45, 6, remembered);
    remembered = bar.Current;
    if (remembered >= kTrackCount) break;
    PlayTrack(kTracks[remembered].resource);
  }
  TracksMenuOpen = false;
  SetForeground(7);
  ClearConsole();
  DisplayAnsiFile(CurrentScreen, 10000);
}

void ReleasePlayer() {
  if (MusicDisabled || PlayerHandle == nullptr) return;
  MusicPlaying = false;
  Player.MusicFree();
  Player.Free();
}
