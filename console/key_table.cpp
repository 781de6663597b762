// The key table: what xterm, VTE terminals, kitty, alacritty, rxvt-unicode, st,
// mlterm, tmux, GNU screen and the Linux console send for the keys the magazine
// knows.
#include "console/key_table.h"

#include <cstring>

#include "console/scan_codes.h"

namespace {

constexpr TKeyCode Ext(std::uint8_t scan) { return TKeyCode{0, scan}; }
constexpr TKeyCode Char(char ch) { return TKeyCode{static_cast<std::uint8_t>(ch), 0}; }

}  // namespace

const TKeyTableRow kKeyTable[] = {
    // Cursor keys, normal (CSI) and application (SS3) mode.
    {"[A", Ext(ScanCode::Up)},
    {"[B", Ext(ScanCode::Down)},
    {"[C", Ext(ScanCode::Right)},
    {"[D", Ext(ScanCode::Left)},
    {"OA", Ext(ScanCode::Up)},
    {"OB", Ext(ScanCode::Down)},
    {"OC", Ext(ScanCode::Right)},
    {"OD", Ext(ScanCode::Left)},
    // Home and End: xterm and VTE (CSI and SS3), the Linux console, rxvt.
    {"[H", Ext(ScanCode::Home)},
    {"[F", Ext(ScanCode::End)},
    {"OH", Ext(ScanCode::Home)},
    {"OF", Ext(ScanCode::End)},
    {"[1~", Ext(ScanCode::Home)},
    {"[4~", Ext(ScanCode::End)},
    {"[7~", Ext(ScanCode::Home)},
    {"[8~", Ext(ScanCode::End)},
    {"[K", Ext(ScanCode::End)},
    // The keypad's centre key with Num Lock off.
    {"[G", Char('5')},
    // Editing keys. st sends Delete as DCH (ESC [ P) and Insert as IRM (ESC [ 4 h).
    {"[2~", Ext(ScanCode::Insert)},
    {"[3~", Ext(ScanCode::Delete)},
    {"[P", Ext(ScanCode::Delete)},
    {"[4h", Ext(ScanCode::Insert)},
    {"[5~", Ext(ScanCode::PgUp)},
    {"[6~", Ext(ScanCode::PgDn)},
    {"[V", Ext(ScanCode::PgUp)},
    {"[U", Ext(ScanCode::PgDn)},
    // Function keys F1-F5: xterm (SS3), the Linux console (ESC [ [), rxvt-unicode (ESC [ 1x ~).
    {"OP", Ext(ScanCode::F1)},
    {"OQ", Ext(ScanCode::F2)},
    {"OR", Ext(ScanCode::F3)},
    {"OS", Ext(ScanCode::F4)},
    {"[[A", Ext(ScanCode::F1)},
    {"[[B", Ext(ScanCode::F2)},
    {"[[C", Ext(ScanCode::F3)},
    {"[[D", Ext(ScanCode::F4)},
    {"[[E", Ext(ScanCode::F5)},
    {"[11~", Ext(ScanCode::F1)},
    {"[12~", Ext(ScanCode::F2)},
    {"[13~", Ext(ScanCode::F3)},
    {"[14~", Ext(ScanCode::F4)},
    {"[15~", Ext(ScanCode::F5)},
    // F6-F12.
    {"[17~", Ext(ScanCode::F6)},
    {"[18~", Ext(ScanCode::F7)},
    {"[19~", Ext(ScanCode::F8)},
    {"[20~", Ext(ScanCode::F9)},
    {"[21~", Ext(ScanCode::F10)},
    {"[23~", Ext(ScanCode::F11)},
    {"[24~", Ext(ScanCode::F12)},
    // Shifted F3-F10 of the Linux console.
    {"[25~", Ext(86)},
    {"[26~", Ext(87)},
    {"[28~", Ext(88)},
    {"[29~", Ext(89)},
    {"[31~", Ext(90)},
    {"[32~", Ext(91)},
    {"[33~", Ext(92)},
    {"[34~", Ext(93)},
    // Shifted F3-F10 of xterm, VTE and kitty. Shift-F3 is also the form of a
    // cursor report: the keyboard takes it for the key only while no answer is owed.
    {"[1;2R", Ext(86)},
    {"[1;2S", Ext(87)},
    {"[15;2~", Ext(88)},
    {"[17;2~", Ext(89)},
    {"[18;2~", Ext(90)},
    {"[19;2~", Ext(91)},
    {"[20;2~", Ext(92)},
    {"[21;2~", Ext(93)},
    // rxvt-unicode: Ctrl with the cursor keys, Shift with the cursor keys, and
    // Shift or Ctrl with the editing keys ("$" and "^" close the sequence there).
    {"Oa", Ext(ScanCode::Up)},
    {"Ob", Ext(ScanCode::Down)},
    {"Oc", Ext(ScanCode::CtrlRight)},
    {"Od", Ext(ScanCode::CtrlLeft)},
    {"[a", Ext(ScanCode::Up)},
    {"[b", Ext(ScanCode::Down)},
    {"[c", Ext(ScanCode::Right)},
    {"[d", Ext(ScanCode::Left)},
    {"[2$", Ext(ScanCode::Insert)},
    {"[3$", Ext(ScanCode::Delete)},
    {"[5$", Ext(ScanCode::PgUp)},
    {"[6$", Ext(ScanCode::PgDn)},
    {"[7$", Ext(ScanCode::Home)},
    {"[8$", Ext(ScanCode::End)},
    {"[2^", Ext(ScanCode::Insert)},
    {"[3^", Ext(ScanCode::Delete)},
    {"[5^", Ext(ScanCode::PgUp)},
    {"[6^", Ext(ScanCode::PgDn)},
    {"[7^", Ext(ScanCode::Home)},
    {"[8^", Ext(ScanCode::End)},
    // xterm's modified keys: Ctrl with Left and Right moves by words; any other
    // modifier leaves the key as it is.
    {"[1;5C", Ext(ScanCode::CtrlRight)},
    {"[1;5D", Ext(ScanCode::CtrlLeft)},
    {"[1;_A", Ext(ScanCode::Up)},
    {"[1;_B", Ext(ScanCode::Down)},
    {"[1;_C", Ext(ScanCode::Right)},
    {"[1;_D", Ext(ScanCode::Left)},
    {"[1;_H", Ext(ScanCode::Home)},
    {"[1;_F", Ext(ScanCode::End)},
    {"[2;_~", Ext(ScanCode::Insert)},
    {"[3;_~", Ext(ScanCode::Delete)},
    {"[5;_~", Ext(ScanCode::PgUp)},
    {"[6;_~", Ext(ScanCode::PgDn)},
};

const std::size_t kKeyTableSize = sizeof kKeyTable / sizeof kKeyTable[0];

bool MatchesKeyPattern(std::string_view pattern, std::string_view sequence) {
  std::size_t at = 0;
  for (char want : pattern) {
    if (want != '_') {
      if (at >= sequence.size() || sequence[at] != want) return false;
      ++at;
      continue;
    }
    const std::size_t digits = at;
    while (at < sequence.size() && sequence[at] >= '0' && sequence[at] <= '9') ++at;
    if (at == digits) return false;
  }
  return at == sequence.size();
}

const TKeyTableRow* FindKeySequence(std::string_view sequence) {
  for (const TKeyTableRow& row : kKeyTable) {
    if (MatchesKeyPattern(row.sequence, sequence)) return &row;
  }
  return nullptr;
}

bool IsExactKeySequence(std::string_view sequence) {
  for (const TKeyTableRow& row : kKeyTable) {
    if (std::strchr(row.sequence, '_') == nullptr && sequence == row.sequence) return true;
  }
  return false;
}

std::uint8_t AltScanCode(char ch) {
  static const char kAltKeys[] = "qwertyuiopasdfghjklzxcvbnm1234567890-=";
  static const std::uint8_t kAltScanCodes[] = {16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  30,  31, 32,
                                               33,  34,  35,  36,  37,  38,  44,  45,  46,  47,  48,  49, 50,
                                               120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131};
  const char* at = ch != 0 ? std::strchr(kAltKeys, ch) : nullptr;
  return at ? kAltScanCodes[at - kAltKeys] : 0;
}
