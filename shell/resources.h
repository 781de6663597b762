// The resources built into the executable: the screens, the texts, the modules
// and the player library, each a name and its bytes. Names are stored in upper
// case and looked up ignoring case. A resource reaches the rest of the magazine
// as a scratch file written from it.
#pragma once

#include <cstddef>
#include <string_view>

// One entry of the table generated at build time; Data to End are the bytes.
struct TResourceEntry {
  const char* Name;
  const unsigned char* Data;
  const unsigned char* End;
};
extern const TResourceEntry ResourceTable[];
extern const std::size_t ResourceCount;

// The bytes of the resource `name` (any case); false when there is none.
bool FindResource(std::string_view name, std::string_view& bytes);

// Writes every byte of the resource to `path` as a scratch file (created or
// truncated, never through a symbolic link) and closes it. A missing resource or
// a file that cannot be written ends the program with a line naming the file
// and the reason.
void WriteResourceToFile(std::string_view name, std::string_view path);

struct TSession;

// Clears the screen in light grey, writes the screen resource to "tmp.ans",
// draws it at the reader's pace and deletes the file again.
void ShowResourceScreen(const TSession& session, std::string_view name);
