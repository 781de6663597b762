// Keeps the audio libraries' messages off the terminal. SDL's ALSA back end prints "ALSA lib ..." lines straight
// to standard error while it looks for a sound card, and ALSA reports underruns the same way later, from SDL's
// audio thread; the magazine's screen owns the terminal, so none of that may get through.
#pragma once

namespace vesk::player {

// Points descriptor 2 at /dev/null for its lifetime and puts the old descriptor back afterwards. Wraps the SDL
// calls that probe devices, where libraries write to standard error without asking anyone.
class StderrToNull {
 public:
  StderrToNull();
  ~StderrToNull();
  StderrToNull(const StderrToNull&) = delete;
  StderrToNull& operator=(const StderrToNull&) = delete;

 private:
  int saved_ = -1;
};

// Gives ALSA an error handler that drops every message, if ALSA is installed. ALSA's handler is process-wide and
// SDL loads the same libasound, so this silences the messages SDL's back end triggers at any time. Cheap to call
// again.
void SilenceAlsa();

}  // namespace vesk::player
