// Decoding a module with libopenmpt, silently: its log goes nowhere and its errors only make the load fail.
#include "module.h"

#include <libopenmpt/libopenmpt.h>

#include "bassmod.h"

namespace vesk::player {

namespace {

void ApplyFlags(openmpt_module* handle, unsigned flags) {
  openmpt_module_set_repeat_count(handle, (flags & BASSMOD_MUSIC_LOOP) ? -1 : 0);
  openmpt_module_set_render_param(handle, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH,
                                  (flags & BASSMOD_MUSIC_INTERPOLATE) ? 8 : 1);
  // -1 is libopenmpt's own default ramping, 0 switches it off.
  openmpt_module_set_render_param(handle, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH,
                                  (flags & BASSMOD_MUSIC_RAMP) ? -1 : 0);
  openmpt_module_set_render_param(handle, OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT,
                                  (flags & BASSMOD_MUSIC_STEREO) ? 100 : 0);
}

}  // namespace

std::unique_ptr<Module> Module::FromBytes(const ModuleBytes& bytes, unsigned flags) {
  if (bytes.empty()) return nullptr;
  int error = 0;
  const char* error_message = nullptr;
  openmpt_module* handle =
      openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                         openmpt_error_func_ignore, nullptr, &error, &error_message, nullptr);
  openmpt_free_string(error_message);
  if (handle == nullptr) return nullptr;
  std::unique_ptr<Module> module(new Module(handle));
  ApplyFlags(handle, flags);
  return module;
}

Module::~Module() { openmpt_module_destroy(handle_); }

std::size_t Module::Render(int rate, std::size_t frames, std::int16_t* out) {
  if (ended_) return 0;
  std::size_t done = 0;
  // libopenmpt may answer short before the end (it renders at most one tick at a time in some versions), so
  // only a read of 0 frames means the module is over.
  while (done < frames) {
    std::size_t got = openmpt_module_read_interleaved_stereo(handle_, rate, frames - done, out + 2 * done);
    if (got == 0) {
      ended_ = true;
      break;
    }
    done += got;
  }
  return done;
}

void Module::Rewind() {
  openmpt_module_set_position_seconds(handle_, 0.0);
  ended_ = false;
}

}  // namespace vesk::player
