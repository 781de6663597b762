// The player behind the seven entry points: the output it was initialised with, the one module it holds, whether
// that module is playing, and the volume. Its operations are called one at a time (the entry points serialise
// them); the audio thread meets them only in Render, under the player's mutex.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "audio_output.h"
#include "module.h"

namespace vesk::player {

class Player {
 public:
  Player() = default;
  ~Player() { Free(); }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  bool Init(int device, unsigned rate, unsigned flags);
  void Free();
  bool Load(std::unique_ptr<Module> module);
  bool Play();
  void FreeModule();
  bool SetVolume(unsigned volume);
  int Volume() const;

  bool IsInitialised() const { return output_kind_ != OutputKind::kNone; }

 private:
  enum class OutputKind { kNone, kSilent, kDevice };

  static void Render(void* self, std::int16_t* buffer, int frames, int rate);
  void Stop();

  OutputKind output_kind_ = OutputKind::kNone;
  std::string device_name_;  // empty for the default output
  unsigned rate_ = 0;
  AudioOutput output_;  // open only while a module plays

  mutable std::mutex mutex_;  // between the audio thread and everything below
  std::unique_ptr<Module> module_;
  bool playing_ = false;
  unsigned volume_ = 100;
};

}  // namespace vesk::player
