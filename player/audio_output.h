// SDL2's audio output: the audio subsystem, set up so that SDL prints nothing and leaves the process's signals
// alone, and one playback device whose callback runs on SDL's own audio thread.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

namespace vesk::player {

// The audio subsystem, started with SDL's log silenced and without SDL's signal handlers. Answers false when SDL
// finds no audio driver that works here.
bool StartAudioSubsystem();
void StopAudioSubsystem();

// The number of playback devices SDL lists, and the name of the n-th (0-based); empty when out of range.
int CountPlaybackDevices();
std::string PlaybackDeviceName(int index);

// Fills `frames` stereo 16-bit frames at `buffer`. Runs on the audio thread.
using RenderCallback = void (*)(void* user, std::int16_t* buffer, int frames, int rate);

// One open playback device: 16-bit stereo at the rate asked or one the device prefers. The callback starts once
// Start is called and has stopped for good when Close or the destructor returns.
class AudioOutput {
 public:
  AudioOutput() = default;
  ~AudioOutput() { Close(); }
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // An empty device name opens the default output.
  bool Open(const std::string& device_name, int rate, RenderCallback render, void* user);
  void Start();
  void Close();
  bool IsOpen() const { return device_ != 0; }
  int Rate() const { return rate_; }

 private:
  static void SDLCALL Feed(void* self, Uint8* stream, int length);

  SDL_AudioDeviceID device_ = 0;
  int rate_ = 0;
  RenderCallback render_ = nullptr;
  void* user_ = nullptr;
};

}  // namespace vesk::player
