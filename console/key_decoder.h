// TKeyDecoder: turns the bytes a terminal sends into PC keys and the terminal's
// own reports. It is pure: bytes come in with the time they were read, keys and
// reports come out; it reads nothing and never sleeps. Whoever feeds it decides
// when a begun sequence has waited long enough (`Expire`), which it should do
// only when no further byte is buffered or readable.
//
// A sequence is an Escape and what follows it: a control sequence (ESC [
// parameters, intermediates, final byte), an SS3 sequence (ESC O and a final
// byte), the Linux console's ESC [ [ letter, or Escape with one more byte (Alt).
// A control or SS3 sequence that the key table does not name yields nothing; one
// broken off by a byte that cannot continue it yields nothing, and that byte is
// decoded afresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/key_table.h"

struct TKeyEvent {
  enum class Kind : std::uint8_t {
    Key,           // `key`
    CursorReport,  // ESC [ row ; column R: `first` row, `second` column
    ModeReport,    // ESC [ ? mode ; value $ y: `first` mode, `second` value
    // ESC [ 1 ; n R: a cursor report on row 1, or xterm's F3 with modifier n.
    // `key` is the key the table names for it ({0, 0} for none); `first` and
    // `second` are the report's row and column. Only the reader knows whether
    // the terminal owes an answer, and so which of the two it is.
    KeyOrCursorReport,
  };
  Kind kind;
  TKeyCode key;
  int first;
  int second;
};

// What one byte gave: at most a couple of events.
struct TKeyEvents {
  static constexpr std::size_t kCapacity = 4;
  TKeyEvent items[kCapacity];
  std::size_t count = 0;
  void Add(const TKeyEvent& event) {
    if (count < kCapacity) items[count++] = event;
  }
};

class TKeyDecoder {
 public:
  // How long a lone Escape waits for the rest of a sequence.
  static constexpr long kEscapeWaitMs = 10;
  // Longest sequence kept whole; a longer one is swallowed to its end and yields nothing.
  static constexpr std::size_t kMaxSequence = 32;

  // Takes one byte, read at `now_ms`; what it completes is added to `out`. A
  // byte is never too late here: the caller expires a waiting sequence first.
  void Feed(std::uint8_t byte, long now_ms, TKeyEvents& out);
  // True while a sequence is begun and not complete.
  bool Waiting() const { return state_ != State::Idle; }
  // When a waiting sequence may be given up: 10 ms after its last byte.
  long Deadline() const { return last_ms_ + kEscapeWaitMs; }
  // Gives up a waiting sequence once `now_ms` has reached its deadline: a lone
  // Escape becomes the Escape key, a cut-off sequence yields nothing.
  void Expire(long now_ms, TKeyEvents& out);
  // The end of input: a waiting sequence is given up whatever the time.
  void Finish(TKeyEvents& out);

 private:
  enum class State : std::uint8_t {
    Idle,
    Escape,           // ESC
    CsiStart,         // ESC [
    CsiLinux,         // ESC [ [
    CsiParameters,    // ESC [ and parameter bytes
    CsiIntermediate,  // ESC [ ... and intermediate bytes
    Ss3,              // ESC O and parameter bytes
  };

  void Start(long now_ms);
  void Append(std::uint8_t byte);
  void Complete(TKeyEvents& out);
  void DecodeAlt(std::uint8_t byte, TKeyEvents& out);
  void Reset() { state_ = State::Idle; }

  State state_ = State::Idle;
  char sequence_[kMaxSequence] = {};  // the bytes after the Escape
  std::size_t length_ = 0;
  bool overflow_ = false;
  long last_ms_ = 0;
};

// A key event for `key` (for tables of expected results).
inline TKeyEvent KeyEvent(TKeyCode key) { return TKeyEvent{TKeyEvent::Kind::Key, key, 0, 0}; }
