// Opening and feeding SDL2's audio output without a word on the terminal.
#include "audio_output.h"

#include <cstring>

#include "quiet_stderr.h"

namespace vesk::player {

namespace {

// SDL logs through this callback only; its disk driver, for one, logs a warning at the critical level.
void SDLCALL DropSdlLog(void*, int, SDL_LogPriority, const char*) {}

// A block of 1024 frames is about 23 ms at 44100: short enough for a quick stop, long enough not to stutter.
constexpr Uint16 kBlockFrames = 1024;

}  // namespace

bool StartAudioSubsystem() {
  SilenceAlsa();
  SDL_LogSetOutputFunction(DropSdlLog, nullptr);
  // The audio subsystem brings SDL's event subsystem with it, which would otherwise take over SIGINT and SIGTERM
  // from the program.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  StderrToNull quiet;
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void StopAudioSubsystem() {
  StderrToNull quiet;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int CountPlaybackDevices() {
  StderrToNull quiet;
  return SDL_GetNumAudioDevices(0);
}

std::string PlaybackDeviceName(int index) {
  const char* name = SDL_GetAudioDeviceName(index, 0);
  return name != nullptr ? std::string(name) : std::string();
}

bool AudioOutput::Open(const std::string& device_name, int rate, RenderCallback render, void* user) {
  Close();
  render_ = render;
  user_ = user;
  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = kBlockFrames;
  wanted.callback = Feed;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  StderrToNull quiet;
  device_ = SDL_OpenAudioDevice(device_name.empty() ? nullptr : device_name.c_str(), 0, &wanted, &obtained,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  rate_ = device_ != 0 ? obtained.freq : 0;
  return device_ != 0;
}

void AudioOutput::Start() {
  if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

void AudioOutput::Close() {
  if (device_ == 0) return;
  StderrToNull quiet;
  // Waits for the audio thread to finish its current block and end.
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

void SDLCALL AudioOutput::Feed(void* self, Uint8* stream, int length) {
  auto* output = static_cast<AudioOutput*>(self);
  int frames = length / static_cast<int>(2 * sizeof(std::int16_t));
  output->render_(output->user_, reinterpret_cast<std::int16_t*>(stream), frames, output->rate_);
}

}  // namespace vesk::player
