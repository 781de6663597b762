// Keeping the audio libraries' messages off the terminal.
#include "quiet_stderr.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace vesk::player {

StderrToNull::StderrToNull() {
  std::fflush(stderr);
  int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd < 0) return;
  saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved_ >= 0) ::dup2(null_fd, STDERR_FILENO);
  ::close(null_fd);
}

StderrToNull::~StderrToNull() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
}

namespace {

// ALSA calls its error handler printf-style: source file, line, function, error number, then the message.
extern "C" void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

}  // namespace

void SilenceAlsa() {
  static bool done = false;
  if (done) return;
  done = true;
  // The handle is never closed: libasound must stay loaded with our handler in it for the whole process, even
  // between SDL's own loads and unloads of it.
  void* alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (alsa == nullptr) {
    ::dlerror();
    return;
  }
  auto set_handler = reinterpret_cast<SetAlsaErrorHandler>(::dlsym(alsa, "snd_lib_error_set_handler"));
  if (set_handler != nullptr) set_handler(DropAlsaMessage);
}

}  // namespace vesk::player
