// Lookup in the built-in resource table and the writing of scratch files from it.
#include "shell/resources.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "ansi/ansi_display.h"
#include "console/console.h"
#include "shell/scratch_files.h"
#include "shell/session.h"
#include "shell/shutdown.h"
#include "util/platform.h"
#include "util/string_utils.h"

namespace {

// Finds a resource's bytes in the built-in table and copies them to a scratch file, since the
// display code takes a path. A failed lookup, create, write or close ends in FatalExit, so
// WriteResourceToFile returns only once the file is complete and its callers have no result to
// check.
std::string ReasonOf(int error_number) {
  if (error_number == ELOOP) return "a symbolic link stands at that name and is not followed";
  if (error_number == EEXIST) return "a file the magazine did not make stands at that name";
  return strerror(error_number);
}

[[noreturn]] void CannotWrite(const std::string& path, const std::string& reason) {
  FatalExit("vesk: cannot write " + path + ": " + reason);
}

}  // namespace

bool FindResource(std::string_view name, std::string_view& bytes) {
  std::string wanted(name);
  // Only a to z are folded, to match the table's upper-case names: "music1" is looked up as
  // "MUSIC1".
  for (char& ch : wanted)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  for (std::size_t i = 0; i < ResourceCount; ++i) {
    if (wanted == ResourceTable[i].Name) {
      // The view points into the table itself, so nothing is copied or freed; on a miss `bytes` is
      // left unchanged.
      bytes = std::string_view(reinterpret_cast<const char*>(ResourceTable[i].Data),
                               static_cast<std::size_t>(ResourceTable[i].End - ResourceTable[i].Data));
      return true;
    }
  }
  return false;
}

void WriteResourceToFile(std::string_view name, std::string_view file) {
  const std::string path(file);
  std::string_view bytes;
  if (!FindResource(name, bytes))
    CannotWrite(path, "the resource \"" + std::string(name) + "\" is not built into the program");
  const int fd = CreateScratchFile(path);
  if (fd < 0) CannotWrite(path, ReasonOf(errno));
  if (!WriteAll(fd, bytes)) {
    // Saved first because close may overwrite errno.
    const int error_number = errno;
    close(fd);
    CannotWrite(path, ReasonOf(error_number));
  }
  // Some file systems report a failed write only when the file is closed.
  if (close(fd) != 0 && errno != EINTR) CannotWrite(path, ReasonOf(errno));
}

void ShowResourceScreen(const TSession& session, std::string_view name) {
  SetForeground(7);
  ClearConsole();
  const std::string path = session.Scratch.CurrentFolderPath("tmp.ans");
  WriteResourceToFile(name, path);
  DisplayAnsiFile(path, session.DisplayPace, session.PaceArgument);
  // Removal needs the same path string, as CurrentFolderPath may have chosen the private folder.
  RemoveScratchFile(path);
}
