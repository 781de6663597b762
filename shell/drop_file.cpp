// Reading of DOOR32.SYS, DOOR.SYS and DORINFOn.DEF.
#include "shell/drop_file.h"

#include <cctype>
#include <cstring>
#include <optional>
#include <vector>

#include "util/platform.h"

namespace {

// Counted in bytes. CleanHandle stops at this length and then drops a blank left at the cut.
constexpr std::size_t kMaxHandle = 30;
constexpr long kMaxSecondsLeft = 24L * 60 * 60 * 366;  // a year: anything longer is no limit worth keeping

// Only A to Z change, whatever the locale, so code page 437 bytes above 127 pass through
// untouched.
std::string Lower(std::string_view text) {
  std::string lowered(text);
  for (char& ch : lowered)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return lowered;
}

// Only "/" separates folders here. A name without one is returned whole, and a path ending in "/"
// gives an empty name, which KindByName then matches to nothing.
std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The result is a view into the caller's text, so it is valid only as long as that text is.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A whole number, blanks around it allowed; nothing for anything else.
std::optional<long> Number(std::string_view field) {
  field = Trim(field);
  bool negative = false;
  // One sign is taken, after the outer blanks are gone. A blank between sign and digits still
  // fails the digit test, so " -5 " gives -5 but "- 5" gives nothing.
  if (!field.empty() && (field.front() == '-' || field.front() == '+')) {
    negative = field.front() == '-';
    field.remove_prefix(1);
  }
  // A bare sign ends up empty and is refused. The limit of twelve digits is checked before the
  // loop, so value cannot overflow a 64-bit long.
  if (field.empty() || field.size() > 12) return std::nullopt;
  long value = 0;
  for (char ch : field) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  return negative ? -value : value;
}

// The handle as the screen may show it: printable bytes only (code page 437
// glyphs included), runs of blanks made one, at most kMaxHandle bytes.
std::string CleanHandle(std::string_view field) {
  std::string handle;
  for (char ch : Trim(field)) {
    const auto byte = static_cast<unsigned char>(ch);
    // Control bytes are dropped before the blank test, so a tab inside a name joins its
    // neighbours: "A", tab, "B" becomes "AB".
    if (byte < 32 || byte == 127) continue;
    if (byte == ' ' && (handle.empty() || handle.back() == ' ')) continue;
    if (handle.size() == kMaxHandle) break;
    handle.push_back(ch);
  }
  while (!handle.empty() && handle.back() == ' ') handle.pop_back();
  return handle;
}

// Puts a field into an error message: at most 20 bytes after trimming, with "?" for whatever is
// not printable ASCII, so that control bytes from the file do not reach the terminal with the
// message.
std::string Quoted(std::string_view field) {
  std::string shown;
  for (char ch : Trim(field).substr(0, 20)) {
    const auto byte = static_cast<unsigned char>(ch);
    shown.push_back(byte >= 32 && byte < 127 ? ch : '?');
  }
  return "\"" + shown + "\"";
}

// Splits the text into lines (LF or CR LF; a last line without an end counts);
// false with `error` set for bytes no drop file holds or an overlong line.
bool SplitLines(std::string_view bytes, std::vector<std::string_view>& lines, std::string& error) {
  // A DOS end-of-file mark ends the text.
  const std::size_t eof = bytes.find('\x1a');
  // The cut comes before the byte check, so padding after the mark is not held against the file. A
  // mark at offset 0 leaves no lines at all, and ParseDropFile reports that as an empty file.
  if (eof != std::string_view::npos) bytes = bytes.substr(0, eof);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 32 && byte != '\r' && byte != '\n' && byte != '\t') {
      error = "not a text file (byte " + std::to_string(byte) + " at offset " + std::to_string(i) + ")";
      return false;
    }
  }
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    // next skips the LF, so a final line end adds no empty line: "a\r\nb\r\n" gives two lines, and
    // "a\n\nb" gives three.
    const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMaxDropFileLine) {
      error = "line " + std::to_string(lines.size() + 1) + " is too long for a drop file (" +
              std::to_string(line.size()) + " bytes)";
      return false;
    }
    // The lines are views into bytes, not copies, so the buffer must outlive the vector.
    lines.push_back(line);
    start = next;
  }
  return true;
}

std::optional<DropFileKind> KindByName(std::string_view name) {
  const std::string lowered = Lower(BaseName(name));
  if (lowered == "door32.sys") return DropFileKind::Door32;
  if (lowered == "door.sys") return DropFileKind::DoorSys;
  // Eleven is the length of "dorinfo.def" itself. The check keeps prefix and suffix from
  // overlapping, and ParseDorInfo relies on it when it cuts out the digits between them.
  if (lowered.size() >= 11 && lowered.compare(0, 7, "dorinfo") == 0 &&
      lowered.compare(lowered.size() - 4, 4, ".def") == 0) {
    return DropFileKind::DorInfo;
  }
  return std::nullopt;
}

// Accepts "COM1" and "com1:" in any case, but not "COM" or "COM:". The digit search is needed
// besides Number, which would also let a sign through, as in "COM+1".
bool IsComPort(std::string_view field) {
  const std::string port = Lower(Trim(field));
  if (port.size() < 4 || port.compare(0, 3, "com") != 0) return false;
  std::string_view digits = std::string_view(port).substr(3);
  if (!digits.empty() && digits.back() == ':') digits.remove_suffix(1);
  return Number(digits).has_value() && digits.find_first_not_of("0123456789") == std::string_view::npos;
}

// The kind that the lines look like, for a file whose name tells nothing.
std::optional<DropFileKind> KindByContent(const std::vector<std::string_view>& lines) {
  // A trailing colon is demanded here but not in ParseDoorSys, because here the content is the
  // only evidence. IsComPort runs first, so back() never sees an empty field.
  if (lines.size() >= 31 && IsComPort(lines[0]) && Trim(lines[0]).back() == ':') return DropFileKind::DoorSys;
  if (lines.size() >= 12 && IsComPort(lines[3])) return DropFileKind::DorInfo;
  if (lines.size() >= 11) {
    const auto comm = Number(lines[0]);
    if (comm && *comm >= 0 && *comm <= 2 && Number(lines[1])) return DropFileKind::Door32;
  }
  return std::nullopt;
}

// A negative time becomes 0, no time left, and not -1, which in DropFile means that the file gives
// no time.
long ClampSeconds(long seconds) {
  if (seconds < 0) return 0;
  return seconds > kMaxSecondsLeft ? kMaxSecondsLeft : seconds;
}

// line counts from 1, as in the error text. The caller must have checked that there are that many
// lines. value is left alone on failure.
bool FieldNumber(const std::vector<std::string_view>& lines, std::size_t line, const char* what, long& value,
                 std::string& error) {
  const auto number = Number(lines[line - 1]);
  if (!number) {
    error = "line " + std::to_string(line) + ": " + what + " " + Quoted(lines[line - 1]) + " is not a number";
    return false;
  }
  value = *number;
  return true;
}

// A node is optional: a field that is no number, or lies outside 1 to 99999, gives 0 for "none"
// and does not fail the file.
int NodeNumber(std::string_view field) {
  const auto node = Number(field);
  return node && *node > 0 && *node < 100000 ? static_cast<int>(*node) : 0;
}

std::string CutShort(DropFileKind kind, std::size_t lines, std::size_t wanted) {
  return std::string(DropFileKindName(kind)) + " cut short: " + std::to_string(lines) + " line" +
         (lines == 1 ? "" : "s") + ", at least " + std::to_string(wanted) + " expected";
}

bool ParseDoor32(const std::vector<std::string_view>& lines, DropFile& drop, std::string& error) {
  if (lines.size() < 11) {
    error = CutShort(DropFileKind::Door32, lines.size(), 11);
    return false;
  }
  long comm = 0;
  long handle = 0;
  long minutes = 0;
  if (!FieldNumber(lines, 1, "comm type", comm, error)) return false;
  if (comm < 0 || comm > 2) {
    error = "line 1: comm type " + std::to_string(comm) + " is not 0 (local), 1 (serial) or 2 (telnet)";
    return false;
  }
  // The handle must be a number for each comm type, but its range matters only for type 2. The
  // others store -1, so no caller can mistake it for a descriptor.
  if (!FieldNumber(lines, 2, "comm handle", handle, error)) return false;
  if (comm == 2 && (handle < 0 || handle > 65535)) {
    error = "line 2: socket handle " + std::to_string(handle) + " is not a descriptor";
    return false;
  }
  if (!FieldNumber(lines, 9, "time left", minutes, error)) return false;
  drop.kind = DropFileKind::Door32;
  drop.comm_type = static_cast<int>(comm);
  drop.comm_handle = comm == 2 ? static_cast<int>(handle) : -1;
  // The limit is compared in minutes before multiplying, so a huge figure is never multiplied: 90
  // gives 5400 seconds, while 600000 is over 527040 and gives the cap of 31622400.
  drop.seconds_left = ClampSeconds(minutes > kMaxSecondsLeft / 60 ? kMaxSecondsLeft : minutes * 60);
  drop.handle = CleanHandle(lines[6]);
  if (drop.handle.empty()) drop.handle = CleanHandle(lines[5]);
  const auto emulation = Number(lines[9]);
  // Only a readable 0 selects ASCII; a field that is no number leaves ANSI on.
  drop.ascii = emulation && *emulation == 0;
  drop.node = NodeNumber(lines[10]);
  return true;
}

bool ParseDoorSys(const std::vector<std::string_view>& lines, DropFile& drop, std::string& error) {
  if (lines.size() < 31) {
    error = CutShort(DropFileKind::DoorSys, lines.size(), 31);
    return false;
  }
  if (!IsComPort(lines[0])) {
    error = "line 1: port " + Quoted(lines[0]) + " is not a COM port";
    return false;
  }
  drop.kind = DropFileKind::DoorSys;
  // Seconds left are the finer figure; some boards write only the minutes.
  const auto seconds = Number(lines[17]);
  const auto minutes = Number(lines[18]);
  if (seconds && *seconds > 0) {
    drop.seconds_left = ClampSeconds(*seconds);
  } else if (minutes) {
    drop.seconds_left = ClampSeconds(*minutes > kMaxSecondsLeft / 60 ? kMaxSecondsLeft : *minutes * 60);
  } else {
    error = "line 19: time left " + Quoted(lines[18]) + " is not a number";
    return false;
  }
  // The alias of the 52-line form, else the caller's name.
  if (lines.size() >= 36) drop.handle = CleanHandle(lines[35]);
  if (drop.handle.empty()) drop.handle = CleanHandle(lines[9]);
  const std::string graphics = Lower(Trim(lines[19]));
  // No graphics, or a 7-bit line on which code page 437 glyphs cannot arrive.
  drop.ascii = graphics == "ng" || graphics == "7e";
  drop.node = NodeNumber(lines[3]);
  return true;
}

// The name is needed besides the lines because the node number stands only in the file's name.
bool ParseDorInfo(std::string_view name, const std::vector<std::string_view>& lines, DropFile& drop,
                  std::string& error) {
  if (lines.size() < 12) {
    error = CutShort(DropFileKind::DorInfo, lines.size(), 12);
    return false;
  }
  long minutes = 0;
  if (!FieldNumber(lines, 12, "time left", minutes, error)) return false;
  drop.kind = DropFileKind::DorInfo;
  drop.seconds_left = ClampSeconds(minutes > kMaxSecondsLeft / 60 ? kMaxSecondsLeft : minutes * 60);
  std::string full(Trim(lines[6]));
  const std::string_view last = Trim(lines[7]);
  if (!last.empty()) full += " " + std::string(last);
  // Cleaning comes after joining, so the 30-byte limit covers first and last name together, and an
  // empty first name leaves no leading blank.
  drop.handle = CleanHandle(full);
  const auto graphics = Number(lines[9]);
  drop.ascii = graphics && *graphics == 0;
  // DORINFOn.DEF is node n; DORINFO.DEF is node 1.
  const std::string lowered = Lower(BaseName(name));
  drop.node = 0;
  // A file recognised by content under another name keeps node 0. For "DORINFO12.DEF", 13
  // characters less 11 leaves the two digits "12".
  if (KindByName(name) == DropFileKind::DorInfo) {
    const std::string digits = lowered.substr(7, lowered.size() - 11);
    drop.node = digits.empty() ? 1 : NodeNumber(digits);
  }
  return true;
}

}  // namespace

const char* DropFileKindName(DropFileKind kind) {
  switch (kind) {
    case DropFileKind::Door32: return "DOOR32.SYS";
    case DropFileKind::DoorSys: return "DOOR.SYS";
    case DropFileKind::DorInfo: return "DORINFO.DEF";
  }
  return "drop file";
}

// Splits the bytes, settles the kind and hands the lines to that kind's parser. A known name is
// final: a DOOR.SYS of 12 lines is reported as cut short, not tried as another kind. drop is reset
// first and may be partly filled on failure, so use it only when the result is true.
bool ParseDropFile(std::string_view name, std::string_view bytes, DropFile& drop, std::string& error) {
  drop = DropFile{};
  if (bytes.empty()) {
    error = "the file is empty";
    return false;
  }
  if (bytes.size() > kMaxDropFileBytes) {
    error = "too large for a drop file (over " + std::to_string(kMaxDropFileBytes) + " bytes)";
    return false;
  }
  std::vector<std::string_view> lines;
  if (!SplitLines(bytes, lines, error)) return false;
  if (lines.empty()) {
    error = "the file is empty";
    return false;
  }
  std::optional<DropFileKind> kind = KindByName(name);
  if (!kind) kind = KindByContent(lines);
  if (!kind) {
    error = "not a drop file (DOOR32.SYS, DOOR.SYS or DORINFOn.DEF)";
    return false;
  }
  switch (*kind) {
    case DropFileKind::Door32: return ParseDoor32(lines, drop, error);
    case DropFileKind::DoorSys: return ParseDoorSys(lines, drop, error);
    case DropFileKind::DorInfo: return ParseDorInfo(name, lines, drop, error);
  }
  return false;
}

bool ReadDropFile(const std::string& path, DropFile& drop, std::string& error) {
  // One byte more than the limit tells an overlong file without reading it all.
  std::string bytes;
  int error_number = 0;
  switch (ReadWholeFile(path, kMaxDropFileBytes + 1, bytes, error_number)) {
    case TWholeFile::Read: break;
    case TWholeFile::CannotOpen:
      error = std::strerror(error_number);
      // Lowers the first letter to suit the "vesk: path: " prefix that PrepareDoorSession adds.
      // The cast matters because tolower is undefined for negative char values.
      if (!error.empty()) error[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(error[0])));
      return false;
    case TWholeFile::NotRegular: error = "not a regular file"; return false;
    case TWholeFile::CannotRead: error = std::string("cannot be read: ") + std::strerror(error_number); return false;
  }
  return ParseDropFile(path, bytes, drop, error);
}
