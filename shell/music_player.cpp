// The music player: the library behind the five entry points, and the tracks menu.
#include "shell/music_player.h"

#include <dlfcn.h>

#include <cstdint>
#include <string>

#include "ansi/ansi_display.h"
#include "console/console.h"
#include "shell/exit_steps.h"
#include "shell/resources.h"
#include "shell/scratch_files.h"
#include "shell/session.h"
#include "widgets/input_dialog.h"
#include "widgets/lightbar.h"

namespace {

// Loop forever, interpolate, ramp volumes, keep the module's panning.
constexpr unsigned kModuleFlags = 0x306;

struct Track {
  const char* line;
  const char* resource;
};

const Track kTracks[] = {
    {"blinded monarch          -  36kb  - 3:12", "music1"}, {"chip party               -  87kb  - 4:18", "music2"},
    {"sparta external remix    -  54kb  - 1:50", "music3"}, {"aryx                     -  21kb  - 2:20", "music4"},
    {"mechanism eight          - 745kb  - 6:25", "music5"},
};
constexpr int kTrackCount = sizeof kTracks / sizeof kTracks[0];

// The panel behind the tracks menu: red and black block art, up to 57 columns,
// with the caption near the left end of its first line; generated from
// tools/screens/src/tracks_panel.pce.
#include "shell/tracks_panel_art.inc"

template <typename Fn>
bool LookUp(void* handle, Fn& entry, const char* name) {
  entry = reinterpret_cast<Fn>(dlsym(handle, name));
  return entry != nullptr;
}

bool LookUpEntryPoints(TPlayerLibrary& player, std::string& missing) {
  void* const handle = player.Handle;
  const struct {
    bool found;
    const char* name;
  } lookups[] = {
      {LookUp(handle, player.Init, "BASSMOD_Init"), "BASSMOD_Init"},
      {LookUp(handle, player.Free, "BASSMOD_Free"), "BASSMOD_Free"},
      {LookUp(handle, player.MusicLoad, "BASSMOD_MusicLoad"), "BASSMOD_MusicLoad"},
      {LookUp(handle, player.MusicPlay, "BASSMOD_MusicPlay"), "BASSMOD_MusicPlay"},
      {LookUp(handle, player.MusicFree, "BASSMOD_MusicFree"), "BASSMOD_MusicFree"},
      {LookUp(handle, player.SetVolume, "BASSMOD_SetVolume"), "BASSMOD_SetVolume"},
      {LookUp(handle, player.GetVolume, "BASSMOD_GetVolume"), "BASSMOD_GetVolume"},
  };
  for (const auto& lookup : lookups) {
    if (!lookup.found) {
      missing = lookup.name;
      return false;
    }
  }
  return true;
}

bool LoadModule(TSession& session) {
  return (session.Player.MusicLoad(0, session.ModulePath.c_str(), 0, 0, kModuleFlags) & 0xFF) != 0;
}

}  // namespace

void LoadPlayer(TSession& session) {
  TPlayerLibrary& player = session.Player;
  session.PlayerPath = session.Scratch.Path("bassmod.so");
  WriteResourceToFile("bassmodl", session.PlayerPath);
  player.Handle = dlopen(session.PlayerPath.c_str(), RTLD_LAZY);
  if (player.Handle == nullptr) {
    const char* reason = dlerror();
    WriteLineText("Error loading DLL");
    WriteLineText(ShortStr(reason ? reason : ""));
    session.MusicDisabled = true;
    return;
  }
  // A library without all of its entry points cannot be called safely.
  std::string missing;
  if (!LookUpEntryPoints(player, missing)) {
    WriteLineText("Error loading DLL");
    WriteLineText("missing entry point " + missing);
    session.MusicDisabled = true;
    dlclose(player.Handle);
    player = TPlayerLibrary{};
    return;
  }
  if ((player.Init(-1, 44100, 0) & 0xFF) == 0) {
    player.Init(-2, 44100, 0);
    WriteLineText("Init failed");
    session.MusicDisabled = true;
  }
  if (session.MusicDisabled) {
    session.MusicPlaying = false;
    player.MusicFree();
    player.Free();
    dlclose(player.Handle);
    player = TPlayerLibrary{};
    return;
  }
  // Nothing of the player is safe in a signal handler; the process's end stops it.
  AddExitStep([&session](const TWayOut&) { ReleasePlayer(session); });
  PlayTrack(session, "music1");
}

void PlayTrack(TSession& session, std::string_view name) {
  if (session.Silent || session.MusicDisabled || session.Player.Handle == nullptr) return;
  session.ModulePath = session.Scratch.Path("music.mod");
  // The module plays from memory, so its file can be rewritten under it.
  WriteResourceToFile(name, session.ModulePath);
  session.MusicPlaying = false;
  session.Player.MusicFree();
  if (LoadModule(session)) {
    session.Player.MusicPlay();
    session.MusicPlaying = true;
  }
}

void TogglePause(TSession& session) {
  if (session.Silent || session.MusicDisabled || session.Player.Handle == nullptr) return;
  if (session.MusicPlaying) {
    session.MusicPlaying = false;
    session.Player.MusicFree();  // discarded, not paused: P again starts from the top
    return;
  }
  if (LoadModule(session)) {
    session.Player.MusicPlay();
    session.MusicPlaying = true;
  }
}

void TracksMenu(TSession& session, const std::function<void(char key, std::int32_t index)>& on_key) {
  session.TracksMenuOpen = true;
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
    PlayTrack(session, kTracks[remembered].resource);
  }
  session.TracksMenuOpen = false;
  SetForeground(7);
  ClearConsole();
  DisplayAnsiFile(session.CurrentScreen, 10000, session.PaceArgument);
}

void ReleasePlayer(TSession& session) {
  if (session.MusicDisabled || session.Player.Handle == nullptr) return;
  session.MusicPlaying = false;
  session.Player.MusicFree();
  session.Player.Free();
}
