// One decoded module: libopenmpt's player for it, set up from the load flags. Not thread-safe on its own; the
// player guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "module_bytes.h"

struct openmpt_module;

namespace vesk::player {

class Module {
 public:
  // Nothing when libopenmpt cannot read the bytes as a module. The bytes are not needed afterwards.
  static std::unique_ptr<Module> FromBytes(const ModuleBytes& bytes, unsigned flags);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // Fills `out` with up to `frames` interleaved stereo frames at `rate` and answers how many it rendered; fewer
  // than asked once a module that does not loop reaches its end. The rest of `out` is left untouched.
  std::size_t Render(int rate, std::size_t frames, std::int16_t* out);

  bool Ended() const { return ended_; }
  void Rewind();

 private:
  explicit Module(openmpt_module* handle) : handle_(handle) {}

  openmpt_module* handle_;
  bool ended_ = false;
};

}  // namespace vesk::player
