// TKeyDecoder: bytes in, keys and terminal reports out, with the time passed in.
#include "console/key_decoder.h"

namespace {

constexpr std::uint8_t kEscape = '\x1b';

bool IsParameter(std::uint8_t b) { return b >= 0x30 && b <= 0x3F; }     // digits ; < = > ?
bool IsIntermediate(std::uint8_t b) { return b >= 0x20 && b <= 0x2F; }  // blank ! " # $ ...
bool IsFinal(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

TKeyEvent Key(std::uint8_t code, std::uint8_t scan = 0) { return KeyEvent(TKeyCode{code, scan}); }

// Reads a decimal number at `at`, moving past it; false when there is no digit.
bool ReadNumber(std::string_view text, std::size_t& at, int& value) {
  const std::size_t start = at;
  value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    if (value < 100000) value = value * 10 + (text[at] - '0');
    ++at;
  }
  return at > start;
}

// "[" row ";" column "R": the terminal's answer to a cursor position request.
bool ParseCursorReport(std::string_view seq, int& row, int& col) {
  std::size_t at = 1;
  if (seq.size() < 5 || seq[0] != '[' || seq.back() != 'R') return false;
  if (!ReadNumber(seq, at, row) || at >= seq.size() || seq[at] != ';') return false;
  ++at;
  return ReadNumber(seq, at, col) && at == seq.size() - 1;
}

// "[?" mode ";" value "$y": the terminal's answer to DECRQM, request mode.
bool ParseModeReport(std::string_view seq, int& mode, int& value) {
  std::size_t at = 2;
  if (seq.size() < 7 || seq.substr(0, 2) != "[?" || seq.substr(seq.size() - 2) != "$y") return false;
  if (!ReadNumber(seq, at, mode) || at >= seq.size() || seq[at] != ';') return false;
  ++at;
  return ReadNumber(seq, at, value) && at == seq.size() - 2;
}

}  // namespace

void TKeyDecoder::Start(long now_ms) {
  state_ = State::Escape;
  length_ = 0;
  overflow_ = false;
  last_ms_ = now_ms;
}

void TKeyDecoder::Append(std::uint8_t byte) {
  if (length_ < kMaxSequence)
    sequence_[length_++] = static_cast<char>(byte);
  else
    overflow_ = true;
}

void TKeyDecoder::Feed(std::uint8_t b, long now_ms, TKeyEvents& out) {
  switch (state_) {
    case State::Idle:
      if (b == kEscape) {
        Start(now_ms);
      } else if (b == 127) {
        out.Add(Key('\b'));  // the Delete byte that most terminals send for Backspace
      } else if (b != 0) {
        // A NUL (Ctrl-Space, or the pad after a telnet CR) is no key: read as one
        // it would turn the key after it into a scan code.
        out.Add(Key(b));
      }
      return;
    case State::Escape:
      if (b == '[') {
        Append(b);
        state_ = State::CsiStart;
        last_ms_ = now_ms;
      } else if (b == 'O') {
        Append(b);
        state_ = State::Ss3;
        last_ms_ = now_ms;
      } else if (b == kEscape) {
        out.Add(Key(kEscape));  // Escape pressed twice: the second may begin a sequence
        Start(now_ms);
      } else {
        Reset();
        DecodeAlt(b, out);
      }
      return;
    case State::CsiStart:
      if (b == '[') {
        Append(b);
        state_ = State::CsiLinux;
        last_ms_ = now_ms;
        return;
      }
      state_ = State::CsiParameters;
      [[fallthrough]];
    case State::CsiParameters:
    case State::CsiIntermediate:
      if ((IsParameter(b) && state_ == State::CsiParameters) || IsIntermediate(b)) {
        Append(b);
        if (IsIntermediate(b)) state_ = State::CsiIntermediate;
        last_ms_ = now_ms;
        // rxvt closes some sequences with "$", which is an intermediate byte.
        if (!overflow_ && IsExactKeySequence(std::string_view(sequence_, length_))) Complete(out);
        return;
      }
      break;
    case State::CsiLinux: break;
    case State::Ss3:
      if (IsParameter(b)) {
        Append(b);
        last_ms_ = now_ms;
        return;
      }
      break;
  }
  // The byte either closes the sequence or breaks it.
  if (IsFinal(b)) {
    Append(b);
    Complete(out);
    return;
  }
  Reset();
  Feed(b, now_ms, out);
}

void TKeyDecoder::DecodeAlt(std::uint8_t b, TKeyEvents& out) {
  const std::uint8_t alt = AltScanCode(static_cast<char>(b));
  if (alt != 0) {
    out.Add(Key(0, alt));
  } else if (b == '\n') {
    out.Add(Key('\n'));
  } else if (b == 0) {
    out.Add(Key(kEscape));  // a NUL is no key, here as anywhere
  } else {
    // Any other byte after an Escape: the byte, then the Escape.
    out.Add(Key(b));
    out.Add(Key(kEscape));
  }
}

void TKeyDecoder::Complete(TKeyEvents& out) {
  Reset();
  if (overflow_) return;
  const std::string_view seq(sequence_, length_);
  const TKeyTableRow* row = FindKeySequence(seq);
  int first = 0;
  int second = 0;
  const bool cursor_report = ParseCursorReport(seq, first, second);
  if (cursor_report && first == 1) {
    // xterm sends F3 with a modifier as ESC [ 1 ; modifier R, the very bytes of
    // a cursor report on the first row (the answer to the encoding probe).
    out.Add(TKeyEvent{TKeyEvent::Kind::KeyOrCursorReport, row ? row->key : TKeyCode{0, 0}, first, second});
    return;
  }
  if (row != nullptr) {
    out.Add(KeyEvent(row->key));
    return;
  }
  if (cursor_report) {
    out.Add(TKeyEvent{TKeyEvent::Kind::CursorReport, {0, 0}, first, second});
  } else if (ParseModeReport(seq, first, second)) {
    out.Add(TKeyEvent{TKeyEvent::Kind::ModeReport, {0, 0}, first, second});
  }
  // Any other well-formed sequence is a key we do not know: nothing.
}

void TKeyDecoder::Expire(long now_ms, TKeyEvents& out) {
  if (state_ != State::Idle && now_ms >= Deadline()) Finish(out);
}

void TKeyDecoder::Finish(TKeyEvents& out) {
  if (state_ == State::Escape) out.Add(Key(kEscape));
  Reset();
}
