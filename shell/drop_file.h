// The drop file a bulletin board writes for a door: DOOR32.SYS, DOOR.SYS (the
// 52-line form and the older 31-line one) and DORINFOn.DEF. The kind is told by
// the file's name (any case) and checked against its content; a file with any
// other name is told by its content alone. Lines end in CR LF or LF.
#pragma once

#include <string>
#include <string_view>

enum class DropFileKind { Door32, DoorSys, DorInfo };

// What the magazine takes from a drop file. The password and the other fields
// are never kept.
struct DropFile {
  DropFileKind kind = DropFileKind::Door32;
  std::string handle;      // what the caller calls themself, printable, at most 30 bytes
  long seconds_left = -1;  // time left on this call; -1 when the file gives none
  int node = 0;            // 0 when the file gives none
  bool ascii = false;      // the caller's terminal shows no ANSI graphics
  int comm_type = 0;       // DOOR32.SYS: 0 local, 1 serial, 2 telnet socket; 0 for the others
  int comm_handle = -1;    // DOOR32.SYS: the inherited descriptor of comm type 2
};

// The longest drop file read; real ones are well under 2 KiB.
constexpr std::size_t kMaxDropFileBytes = 64 * 1024;
// The longest line accepted in one.
constexpr std::size_t kMaxDropFileLine = 1024;

// Reads the drop file at `path`. False with `error` set to a short lower-case
// description of what is wrong ("the file is empty"), without the path.
bool ReadDropFile(const std::string& path, DropFile& drop, std::string& error);
// The same for bytes already read; `name` is the file's name (a path is fine).
bool ParseDropFile(std::string_view name, std::string_view bytes, DropFile& drop, std::string& error);
// The name of a kind as bulletin boards write it.
const char* DropFileKindName(DropFileKind kind);
