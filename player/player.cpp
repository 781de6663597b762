// The player's states: not initialised; initialised with no module; a module loaded and stopped; playing.
#include "player.h"

#include <cstring>

#include "bassmod.h"

namespace vesk::player {

namespace {

constexpr unsigned kLowestRate = 8000;
constexpr unsigned kHighestRate = 192000;

}  // namespace

bool Player::Init(int device, unsigned rate, unsigned /*flags: none defined*/) {
  if (IsInitialised()) return false;
  if (rate == 0) rate = BASSMOD_DEFAULT_RATE;
  if (rate < kLowestRate || rate > kHighestRate) return false;
  if (device != BASSMOD_DEVICE_NOSOUND && device != BASSMOD_DEVICE_DEFAULT && device < 1) return false;

  {
    std::lock_guard lock(mutex_);
    volume_ = BASSMOD_MAX_VOLUME;
  }
  rate_ = rate;
  if (device == BASSMOD_DEVICE_NOSOUND) {
    output_kind_ = OutputKind::kSilent;
    return true;
  }

  if (!StartAudioSubsystem()) return false;
  std::string name;
  if (device >= 1) {
    if (device > CountPlaybackDevices() || (name = PlaybackDeviceName(device - 1)).empty()) {
      StopAudioSubsystem();
      return false;
    }
  }
  // Opening the device once proves that the output is there; it is opened again for each module played, so
  // that nothing holds the sound card while the music is off.
  if (!output_.Open(name, static_cast<int>(rate), Render, this)) {
    StopAudioSubsystem();
    return false;
  }
  output_.Close();
  device_name_ = name;
  output_kind_ = OutputKind::kDevice;
  return true;
}

void Player::Free() {
  if (!IsInitialised()) return;
  FreeModule();
  if (output_kind_ == OutputKind::kDevice) StopAudioSubsystem();
  output_kind_ = OutputKind::kNone;
  device_name_.clear();
}

bool Player::Load(std::unique_ptr<Module> module) {
  if (!IsInitialised() || module == nullptr) return false;
  Stop();
  std::unique_ptr<Module> previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::move(module_);
    module_ = std::move(module);
  }
  return true;
}

bool Player::Play() {
  if (!IsInitialised()) return false;
  {
    std::lock_guard lock(mutex_);
    if (module_ == nullptr) return false;
    // A module that played to its end is still "playing" silence: start it over.
    if (module_->Ended()) module_->Rewind();
    if (playing_) return true;
  }
  if (output_kind_ == OutputKind::kDevice && !output_.IsOpen()) {
    if (!output_.Open(device_name_, static_cast<int>(rate_), Render, this)) return false;
  }
  {
    std::lock_guard lock(mutex_);
    playing_ = true;
  }
  output_.Start();
  return true;
}

void Player::FreeModule() {
  Stop();
  std::unique_ptr<Module> discarded;
  std::lock_guard lock(mutex_);
  discarded = std::move(module_);
}

bool Player::SetVolume(unsigned volume) {
  if (!IsInitialised() || volume > BASSMOD_MAX_VOLUME) return false;
  std::lock_guard lock(mutex_);
  volume_ = volume;
  return true;
}

int Player::Volume() const {
  if (!IsInitialised()) return -1;
  std::lock_guard lock(mutex_);
  return static_cast<int>(volume_);
}

// Stops playback and closes the device. The mutex must not be held across Close: Close waits for the audio
// thread, which may be waiting for the mutex in Render.
void Player::Stop() {
  {
    std::lock_guard lock(mutex_);
    playing_ = false;
  }
  output_.Close();
}

void Player::Render(void* self, std::int16_t* buffer, int frames, int rate) {
  auto* player = static_cast<Player*>(self);
  auto count = static_cast<std::size_t>(frames);
  std::size_t rendered = 0;
  try {
    std::lock_guard lock(player->mutex_);
    if (player->playing_ && player->module_ != nullptr) {
      rendered = player->module_->Render(rate, count, buffer);
      if (player->volume_ < BASSMOD_MAX_VOLUME) {
        for (std::size_t i = 0; i < 2 * rendered; ++i)
          buffer[i] = static_cast<std::int16_t>(buffer[i] * static_cast<int>(player->volume_) /
                                                static_cast<int>(BASSMOD_MAX_VOLUME));
      }
    }
  } catch (...) {
    rendered = 0;
  }
  std::memset(buffer + 2 * rendered, 0, (count - rendered) * 2 * sizeof(std::int16_t));
}

}  // namespace vesk::player
