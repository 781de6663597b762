#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the decoder gave: key bytes as the keyboard hands them out (an extended
// key as 0 and its scan code), and reports as text.
struct Decoded {
  std::vector<int> keys;
  std::vector<std::string> reports;
  bool operator==(const Decoded& other) const { return keys == other.keys && reports == other.reports; }
};

void Collect(const TKeyEvents& events, Decoded& into) {
  for (std::size_t i = 0; i < events.count; ++i) {
    const TKeyEvent& e = events.items[i];
    switch (e.kind) {
      case TKeyEvent::Kind::Key:
        if (e.key.code == 0) {
          into.keys.push_back(0);
          into.keys.push_back(e.key.scan);
        } else {
          into.keys.push_back(e.key.code);
        }
        break;
      case TKeyEvent::Kind::CursorReport:
        into.reports.push_back("cursor " + std::to_string(e.first) + ";" + std::to_string(e.second));
        break;
      case TKeyEvent::Kind::ModeReport:
        into.reports.push_back("mode " + std::to_string(e.first) + ";" + std::to_string(e.second));
        break;
      case TKeyEvent::Kind::KeyOrCursorReport:
        into.reports.push_back(
            "cursor " + std::to_string(e.first) + ";" + std::to_string(e.second) + " or " +
            (e.key.code == 0 && e.key.scan == 0 ? std::string("no key") : "key " + std::to_string(e.key.scan)));
        break;
    }
  }
}

// Feeds `typed` in pieces cut at `cuts`, `gap_ms` apart (bytes of one piece
// arrive together), expiring after each piece as a reader does when nothing
// more is readable; then lets the time run out.
Decoded Decode(const std::string& typed, const std::vector<std::size_t>& cuts = {}, long gap_ms = 0) {
  TKeyDecoder decoder;
  Decoded out;
  long now = 1000;
  std::size_t cut = 0;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    if (cut < cuts.size() && cuts[cut] == i) {
      now += gap_ms;
      TKeyEvents events;
      decoder.Expire(now, events);  // nothing more had come until now
      Collect(events, out);
      ++cut;
    }
    TKeyEvents events;
    decoder.Feed(static_cast<std::uint8_t>(typed[i]), now, events);
    Collect(events, out);
  }
  TKeyEvents events;
  decoder.Expire(now + TKeyDecoder::kEscapeWaitMs, events);
  Collect(events, out);
  EXPECT_FALSE(decoder.Waiting()) << ::testing::PrintToString(typed);
  return out;
}

struct Row {
  std::string typed;
  std::vector<int> keys;
  std::vector<std::string> reports = {};
};

constexpr int Up = 72, Down = 80, Left = 75, Right = 77, Home = 71, End = 79, PgUp = 73, PgDn = 81;
constexpr int Insert = 82, Delete = 83, CtrlLeft = 115, CtrlRight = 116;

// Every row of the table, and what lies around it.
// clang-format off
const Row kRows[] = {
    // Ordinary bytes; 127 is Backspace; NUL is no key.
    {"a", {'a'}},
    {"\r", {13}},
    {"\x03", {3}},
    {"\x7f", {8}},
    {std::string("\0", 1), {}},
    {"\x1b", {27}},
    // Cursor keys, normal and application mode.
    {"\x1b[A", {0, Up}}, {"\x1b[B", {0, Down}}, {"\x1b[C", {0, Right}}, {"\x1b[D", {0, Left}},
    {"\x1bOA", {0, Up}}, {"\x1bOB", {0, Down}}, {"\x1bOC", {0, Right}}, {"\x1bOD", {0, Left}},
    // Home and End of xterm, VTE, the Linux console and rxvt.
    {"\x1b[H", {0, Home}}, {"\x1b[F", {0, End}}, {"\x1bOH", {0, Home}}, {"\x1bOF", {0, End}},
    {"\x1b[1~", {0, Home}}, {"\x1b[4~", {0, End}}, {"\x1b[7~", {0, Home}}, {"\x1b[8~", {0, End}},
    {"\x1b[K", {0, End}}, {"\x1b[G", {'5'}},
    // Editing keys; st's Delete and Insert.
    {"\x1b[2~", {0, Insert}}, {"\x1b[3~", {0, Delete}}, {"\x1b[P", {0, Delete}}, {"\x1b[4h", {0, Insert}},
    {"\x1b[5~", {0, PgUp}}, {"\x1b[6~", {0, PgDn}}, {"\x1b[V", {0, PgUp}}, {"\x1b[U", {0, PgDn}},
    // F1-F5: xterm, the Linux console, rxvt-unicode.
    {"\x1bOP", {0, 59}}, {"\x1bOQ", {0, 60}}, {"\x1bOR", {0, 61}}, {"\x1bOS", {0, 62}},
    {"\x1b[[A", {0, 59}}, {"\x1b[[B", {0, 60}}, {"\x1b[[C", {0, 61}}, {"\x1b[[D", {0, 62}}, {"\x1b[[E", {0, 63}},
    {"\x1b[11~", {0, 59}}, {"\x1b[12~", {0, 60}}, {"\x1b[13~", {0, 61}}, {"\x1b[14~", {0, 62}},
    {"\x1b[15~", {0, 63}},
    // F6-F12 and the Linux console's shifted F3-F10.
    {"\x1b[17~", {0, 64}}, {"\x1b[18~", {0, 65}}, {"\x1b[19~", {0, 66}}, {"\x1b[20~", {0, 67}},
    {"\x1b[21~", {0, 68}}, {"\x1b[23~", {0, 133}}, {"\x1b[24~", {0, 134}},
    {"\x1b[25~", {0, 86}}, {"\x1b[26~", {0, 87}}, {"\x1b[28~", {0, 88}}, {"\x1b[29~", {0, 89}},
    {"\x1b[31~", {0, 90}}, {"\x1b[32~", {0, 91}}, {"\x1b[33~", {0, 92}}, {"\x1b[34~", {0, 93}},
    // Shifted F3-F10 of xterm, VTE and kitty; Shift-F3 of xterm has the form of a
    // cursor report on row 1.
    {"\x1b[1;2S", {0, 87}}, {"\x1b[15;2~", {0, 88}},
    {"\x1b[17;2~", {0, 89}}, {"\x1b[18;2~", {0, 90}}, {"\x1b[19;2~", {0, 91}}, {"\x1b[20;2~", {0, 92}},
    {"\x1b[21;2~", {0, 93}}, {"\x1b[1;2R", {}, {"cursor 1;2 or key 86"}},
    // rxvt-unicode's Ctrl and Shift keys.
    {"\x1bOa", {0, Up}}, {"\x1bOb", {0, Down}}, {"\x1bOc", {0, CtrlRight}}, {"\x1bOd", {0, CtrlLeft}},
    {"\x1b[a", {0, Up}}, {"\x1b[d", {0, Left}}, {"\x1b[7$", {0, Home}}, {"\x1b[8$", {0, End}},
    {"\x1b[5$", {0, PgUp}}, {"\x1b[3^", {0, Delete}}, {"\x1b[6^", {0, PgDn}},
    // xterm's modified keys.
    {"\x1b[1;5C", {0, CtrlRight}}, {"\x1b[1;5D", {0, CtrlLeft}}, {"\x1b[1;2C", {0, Right}},
    {"\x1b[1;3A", {0, Up}}, {"\x1b[1;5B", {0, Down}}, {"\x1b[1;5H", {0, Home}}, {"\x1b[1;2F", {0, End}},
    {"\x1b[1;10D", {0, Left}}, {"\x1b[3;5~", {0, Delete}}, {"\x1b[6;2~", {0, PgDn}},
    // Alt with a letter, a digit, "-" or "="; Escape with line feed; any other byte.
    {"\x1bx", {0, 45}}, {"\x1bq", {0, 16}}, {"\x1b" "1", {0, 120}}, {"\x1b=", {0, 131}}, {"\x1b-", {0, 130}},
    {"\x1b\n", {10}}, {"\x1bX", {'X', 27}}, {"\x1b\x7f", {127, 27}}, {std::string("\x1b\0", 2), {27}},
    // Escape twice, and Escape before a sequence.
    {"\x1b\x1b", {27, 27}}, {"\x1b\x1b[B", {27, 0, Down}},
    // Well-formed sequences that name no key we know: nothing.
    {"\x1b[Z", {}}, {"\x1b[1;2P", {}}, {"\x1b[200~", {}}, {"\x1b[?1;2c", {}}, {"\x1b[>0;10;1c", {}},
    {"\x1bOZ", {}}, {"\x1bO2P", {}}, {"\x1b[[Z", {}}, {"\x1b[ q", {}}, {"\x1b[99;99~", {}},
    {"\x1b[" + std::string(40, '1') + "~", {}},
    {"\x1b[15;5~", {}}, {"\x1b[24;2~", {}}, {"\x1b[1;5S", {}}, {"\x1b[1;2;3~", {}},
    // The terminal's reports go to their own sinks, never into the keys.
    {"\x1b[24;80R", {}, {"cursor 24;80"}},
    {"\x1b[1;1R", {}, {"cursor 1;1 or no key"}},
    {"\x1b[1;5R", {}, {"cursor 1;5 or no key"}},
    {"\x1b[2;2R", {}, {"cursor 2;2"}},
    {"\x1b[?2026;2$y", {}, {"mode 2026;2"}},
    {"\x1b[?2026;0$y", {}, {"mode 2026;0"}},
    // A sequence broken off by a byte that cannot go on with it yields nothing;
    // the byte is read afresh.
    {"\x1b[\r", {13}}, {"\x1b[1\x1b[A", {0, Up}}, {"\x1bO\x03", {3}}, {"\x1b[[\x7f", {8}},
    // Keys around sequences keep their order.
    {"a\x1b[Bb", {'a', 0, Down, 'b'}},
    {"\x1b[A\x1b[6n\x1b[12;40Rz", {0, Up, 'z'}, {"cursor 12;40"}},
};
// clang-format on

}  // namespace

TEST(KeyDecoder, EveryRowInOnePiece) {
  for (const Row& row : kRows)
    EXPECT_EQ(Decode(row.typed), (Decoded{row.keys, row.reports})) << ::testing::PrintToString(row.typed);
}

// Bytes that arrive in several reads, each within 10 ms of the one before,
// make the same keys as bytes that arrive together.
TEST(KeyDecoder, EveryRowInPiecesWithinTheWait) {
  for (const Row& row : kRows) {
    for (std::size_t at = 1; at < row.typed.size(); ++at) {
      EXPECT_EQ(Decode(row.typed, {at}, TKeyDecoder::kEscapeWaitMs - 1), (Decoded{row.keys, row.reports}))
          << ::testing::PrintToString(row.typed) << " cut at " << at;
    }
    std::vector<std::size_t> every_byte;
    for (std::size_t at = 1; at < row.typed.size(); ++at) every_byte.push_back(at);
    EXPECT_EQ(Decode(row.typed, every_byte, 3), (Decoded{row.keys, row.reports}))
        << ::testing::PrintToString(row.typed) << " byte by byte";
  }
}

// Every cursor, editing and function key of xterm with every modifier it sends
// (2 Shift to 16 Meta-Ctrl-Alt-Shift): the key itself for the cursor and editing
// keys (Ctrl-Left and Ctrl-Right move by words), the shifted code for Shift with
// F3-F10, and nothing at all for any other modified function key.
TEST(KeyDecoder, XtermModifiedKeysGiveTheirKeyOrNothing) {
  const struct {
    std::string before, after;  // the sequence is before + modifier + after
    std::vector<int> keys;      // for every modifier but those below
    int shifted = -1;           // the scan code with Shift (2), -1: as the others
    int with_ctrl = -1;         // the scan code with Ctrl (5), -1: as the others
  } cases[] = {
      {"\x1b[1;", "A", {0, Up}},
      {"\x1b[1;", "B", {0, Down}},
      {"\x1b[1;", "C", {0, Right}, -1, CtrlRight},
      {"\x1b[1;", "D", {0, Left}, -1, CtrlLeft},
      {"\x1b[1;", "H", {0, Home}},
      {"\x1b[1;", "F", {0, End}},
      {"\x1b[2;", "~", {0, Insert}},
      {"\x1b[3;", "~", {0, Delete}},
      {"\x1b[5;", "~", {0, PgUp}},
      {"\x1b[6;", "~", {0, PgDn}},
      {"\x1b[1;", "P", {}},
      {"\x1b[1;", "Q", {}},
      {"\x1b[1;", "S", {}, 87},
      {"\x1b[15;", "~", {}, 88},
      {"\x1b[17;", "~", {}, 89},
      {"\x1b[18;", "~", {}, 90},
      {"\x1b[19;", "~", {}, 91},
      {"\x1b[20;", "~", {}, 92},
      {"\x1b[21;", "~", {}, 93},
      {"\x1b[23;", "~", {}},
      {"\x1b[24;", "~", {}},
  };
  for (const auto& c : cases) {
    for (int modifier = 2; modifier <= 16; ++modifier) {
      const std::string typed = c.before + std::to_string(modifier) + c.after;
      std::vector<int> keys = c.keys;
      if (modifier == 2 && c.shifted >= 0) keys = {0, c.shifted};
      if (modifier == 5 && c.with_ctrl >= 0) keys = {0, c.with_ctrl};
      EXPECT_EQ(Decode(typed), (Decoded{keys, {}})) << ::testing::PrintToString(typed);
    }
  }
  // F3 with a modifier is ESC [ 1 ; modifier R: the keyboard decides between the
  // key and a cursor report.
  for (int modifier = 2; modifier <= 16; ++modifier) {
    const std::string typed = "\x1b[1;" + std::to_string(modifier) + "R";
    const std::string key = modifier == 2 ? "key 86" : "no key";
    EXPECT_EQ(Decode(typed), (Decoded{{}, {"cursor 1;" + std::to_string(modifier) + " or " + key}}))
        << ::testing::PrintToString(typed);
  }
}

TEST(KeyDecoder, LoneEscapeAfterTenMilliseconds) {
  TKeyDecoder decoder;
  TKeyEvents events;
  decoder.Feed(27, 500, events);
  EXPECT_EQ(events.count, 0u);
  EXPECT_TRUE(decoder.Waiting());
  EXPECT_EQ(decoder.Deadline(), 510);
  decoder.Expire(509, events);
  EXPECT_EQ(events.count, 0u);
  decoder.Expire(510, events);
  Decoded out;
  Collect(events, out);
  EXPECT_EQ(out.keys, std::vector<int>{27});
  EXPECT_FALSE(decoder.Waiting());
}

// Each byte of a sequence starts the 10 ms afresh.
TEST(KeyDecoder, TheWaitRunsFromTheLastByte) {
  TKeyDecoder decoder;
  TKeyEvents events;
  decoder.Feed(27, 0, events);
  decoder.Feed('[', 8, events);
  decoder.Feed('1', 16, events);
  decoder.Expire(25, events);
  EXPECT_TRUE(decoder.Waiting());
  decoder.Feed('5', 25, events);
  decoder.Feed('~', 34, events);
  Decoded out;
  Collect(events, out);
  EXPECT_EQ(out.keys, (std::vector<int>{0, 63}));
}

// Bytes after the wait has run out are ordinary keys; the cut-off part gives nothing.
TEST(KeyDecoder, BytesAfterTheWaitAreKeysOfTheirOwn) {
  const struct {
    std::string typed;
    std::size_t cut;
    std::vector<int> keys;
  } cases[] = {
      {"\x1b[A", 1, {27, '[', 'A'}},
      {"\x1b[A", 2, {'A'}},
      {"\x1b[17~", 4, {'~'}},
      {"\x1bOP", 2, {'P'}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(c.typed, {c.cut}, TKeyDecoder::kEscapeWaitMs + 5).keys, c.keys)
        << ::testing::PrintToString(c.typed) << " cut at " << c.cut;
  }
}

TEST(KeyDecoder, EndOfInputGivesUpAtOnce) {
  for (const auto& [typed, keys] : std::vector<std::pair<std::string, std::vector<int>>>{
           {"\x1b", {27}}, {"\x1b[", {}}, {"\x1b[1;5", {}}, {"x\x1bO", {'x'}}}) {
    TKeyDecoder decoder;
    Decoded out;
    for (char ch : typed) {
      TKeyEvents events;
      decoder.Feed(static_cast<std::uint8_t>(ch), 0, events);
      Collect(events, out);
    }
    TKeyEvents events;
    decoder.Finish(events);
    Collect(events, out);
    EXPECT_EQ(out.keys, keys) << ::testing::PrintToString(typed);
    EXPECT_FALSE(decoder.Waiting());
  }
}

TEST(KeyDecoder, TheTableReadsAsItsRows) {
  // Each row decodes to its own key, so no row hides behind another.
  for (std::size_t i = 0; i < kKeyTableSize; ++i) {
    std::string sequence = kKeyTable[i].sequence;
    for (char& ch : sequence)
      if (ch == '_') ch = '3';  // Alt as the modifier
    const TKeyTableRow* found = FindKeySequence(sequence);
    ASSERT_NE(found, nullptr) << sequence;
    EXPECT_TRUE(found == &kKeyTable[i] ||
                (found->key.code == kKeyTable[i].key.code && found->key.scan == kKeyTable[i].key.scan))
        << sequence;
    Decoded out = Decode("\x1b" + sequence);
    if (sequence.rfind("[1;", 0) == 0 && sequence.back() == 'R') {
      // The form of a cursor report on row 1: the keyboard tells which it is.
      const std::string report = "cursor 1;" + sequence.substr(3, sequence.size() - 4);
      EXPECT_EQ(out, (Decoded{{}, {report + " or key " + std::to_string(kKeyTable[i].key.scan)}})) << sequence;
      continue;
    }
    EXPECT_TRUE(out.reports.empty()) << sequence;
    const std::vector<int> want = kKeyTable[i].key.code == 0 ? std::vector<int>{0, kKeyTable[i].key.scan}
                                                             : std::vector<int>{kKeyTable[i].key.code};
    EXPECT_EQ(out.keys, want) << sequence;
  }
}

TEST(KeyDecoder, AltScanCodes) {
  EXPECT_EQ(AltScanCode('q'), 16);
  EXPECT_EQ(AltScanCode('m'), 50);
  EXPECT_EQ(AltScanCode('0'), 129);
  EXPECT_EQ(AltScanCode('Q'), 0);
  EXPECT_EQ(AltScanCode(0), 0);
}
