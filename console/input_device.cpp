// TInput: the one keyboard, its byte ring, its decoder and its key ring.
#include "console/input_device.h"

#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "util/platform.h"

namespace {

int g_input_fd = 0;
bool g_input_closed = false;
void (*g_closed_handler)() = nullptr;
CursorReportSink g_cursor_sink = nullptr;
bool g_cursor_report_expected = false;
long g_cursor_report_asked_ms = 0;
long g_cursor_report_wait_ms = kCursorReportWaitMs;
void (*g_mode_sink)(int, int) = nullptr;
WaitHook g_wait_hook;
void (*g_interrupt_handler)() = nullptr;

// While a wait hook is set, no single wait is longer than this.
constexpr int kWaitSliceMs = 100;
// What one byte can add to the key ring at most: a key and an Escape, either extended.
constexpr int kSlotsPerByte = 4;
constexpr std::uint8_t kCtrlC = 3;

InputReader g_reader = ReadDescriptor;

// Polls the keyboard descriptor; a hang-up or an error counts as readable, so
// that the read which follows reports it.
int PollKeyboard(int timeout_ms) {
  pollfd ready{g_input_fd, POLLIN, 0};
  const int answer = poll(&ready, 1, timeout_ms);
  if (answer <= 0) return answer;
  return (ready.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0 ? 1 : 0;
}

}  // namespace

void SetInputDescriptor(int fd) {
  g_input_fd = fd;
  g_input_closed = false;
}
int InputDescriptor() { return g_input_fd; }
void SetInputReader(InputReader reader) { g_reader = reader ? std::move(reader) : InputReader(ReadDescriptor); }
InputReader CurrentInputReader() { return g_reader; }

std::size_t ReadDescriptor(int fd, unsigned char* buf, std::size_t max) {
  ssize_t got;
  do {
    got = read(fd, buf, max);
  } while (got < 0 && errno == EINTR);
  if (got == 0) errno = 0;
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::size_t ReadInput(int fd, unsigned char* buf, std::size_t max) { return g_reader(fd, buf, max); }
void SetInputClosedHandler(void (*handler)()) { g_closed_handler = handler; }
void SetCursorReportSink(CursorReportSink sink) { g_cursor_sink = sink; }
CursorReportSink CurrentCursorReportSink() { return g_cursor_sink; }
void ExpectCursorReport(bool expected, long wait_ms) {
  g_cursor_report_expected = expected;
  g_cursor_report_asked_ms = MonotonicMs();
  g_cursor_report_wait_ms = wait_ms;
}
bool CursorReportExpected() { return g_cursor_report_expected; }
void SetModeReportSink(void (*sink)(int mode, int value)) { g_mode_sink = sink; }
void SetWaitHook(WaitHook hook) { g_wait_hook = std::move(hook); }
bool HasWaitHook() { return g_wait_hook != nullptr; }
WaitHook CurrentWaitHook() { return g_wait_hook; }
void RunWaitHook() {
  if (g_wait_hook) g_wait_hook();
}
void SetInterruptHandler(void (*handler)()) { g_interrupt_handler = handler; }

namespace {
void MarkInputClosed() {
  g_input_closed = true;
  if (g_closed_handler) g_closed_handler();
}

// Everything that came has been read and decoded: an answer owed this long
// after its question is no longer waited for.
void NoteInputDrained() {
  if (g_cursor_report_expected && MonotonicMs() - g_cursor_report_asked_ms >= g_cursor_report_wait_ms)
    g_cursor_report_expected = false;
}
}  // namespace

bool TInputLinux::InputClosed() const { return g_input_closed; }

bool TInputLinux::InputPending() { return ByteCount > 0 || (!g_input_closed && PollKeyboard(0) > 0); }

void TInputLinux::PushInput(std::string_view bytes) {
  for (std::size_t i = bytes.size(); i-- > 0;) {
    if (ByteCount == 256) break;
    ByteOut = ByteOut == 0 ? 255 : ByteOut - 1;
    ByteRing[ByteOut] = static_cast<std::uint8_t>(bytes[i]);
    ++ByteCount;
  }
}

void TInputLinux::QueueKey(std::uint8_t key) {
  std::int32_t next = KeyIn + 1 == 20 ? 0 : KeyIn + 1;
  if (next == KeyOut) return;  // full: dropped
  KeyRing[KeyIn] = key;
  KeyIn = next;
}

std::uint8_t TInputLinux::TakeKey() {
  if (KeyIn == KeyOut) return 0;
  std::uint8_t key = KeyRing[KeyOut];
  KeyOut = KeyOut + 1 == 20 ? 0 : KeyOut + 1;
  return key;
}

void TInputLinux::QueueExtended(std::uint8_t scan_code) {
  QueueKey(0);
  QueueKey(scan_code);
}

int TInputLinux::FreeKeySlots() const { return (KeyOut - KeyIn - 1 + 20) % 20; }

void TInputLinux::QueueKeyCode(TKeyCode key) {
  if (key.code == 0)
    QueueExtended(key.scan);
  else
    QueueKey(key.code);
}

void TInputLinux::Take(const TKeyEvents& events) {
  for (std::size_t i = 0; i < events.count; ++i) {
    const TKeyEvent& event = events.items[i];
    switch (event.kind) {
      case TKeyEvent::Kind::Key: QueueKeyCode(event.key); break;
      case TKeyEvent::Kind::KeyOrCursorReport:
        if (!g_cursor_report_expected) {
          if (event.key.code != 0 || event.key.scan != 0) QueueKeyCode(event.key);
          break;
        }
        [[fallthrough]];
      case TKeyEvent::Kind::CursorReport:
        g_cursor_report_expected = false;
        if (g_cursor_sink) g_cursor_sink(event.first, event.second);
        break;
      case TKeyEvent::Kind::ModeReport:
        if (g_mode_sink) g_mode_sink(event.first, event.second);
        break;
    }
  }
}

void TInputLinux::Decode(bool may_expire) {
  while (ByteCount > 0 && FreeKeySlots() >= kSlotsPerByte) {
    const std::uint8_t byte = ByteRing[ByteOut];
    --ByteCount;
    if (++ByteOut == 256) ByteOut = 0;
    TKeyEvents events;
    decoder_.Feed(byte, MonotonicMs(), events);
    Take(events);
  }
  if (ByteCount > 0 || !decoder_.Waiting() || FreeKeySlots() < kSlotsPerByte) return;
  TKeyEvents events;
  if (g_input_closed)
    decoder_.Finish(events);  // no more bytes can come
  else if (may_expire)
    decoder_.Expire(MonotonicMs(), events);
  Take(events);
}

bool TInputLinux::WaitReadable(int timeout_ms) {
  if (g_input_closed) return true;
  const long until = timeout_ms < 0 ? 0 : MonotonicMs() + timeout_ms;
  for (;;) {
    int wait = timeout_ms < 0 ? -1 : static_cast<int>(std::max(0L, until - MonotonicMs()));
    if (g_wait_hook && (wait < 0 || wait > kWaitSliceMs)) wait = kWaitSliceMs;
    const bool blocking = wait != 0;
    if (blocking && g_wait_hook) g_wait_hook();
    const int ready = PollKeyboard(wait);
    const int poll_error = errno;
    if (blocking && g_wait_hook) g_wait_hook();
    if (g_input_closed) return true;  // the hook may have ended the input
    if (ready > 0) return true;
    if (ready < 0 && poll_error != EINTR) {
      MarkInputClosed();
      return true;
    }
    if (timeout_ms >= 0 && MonotonicMs() >= until) return false;
  }
}

void TInputLinux::ReadNow() {
  if (ByteCount == 256 || g_input_closed) return;
  if (ByteCount == 0) ByteIn = ByteOut = 0;
  // The ring is read into up to its end, or up to its oldest unread byte.
  const std::int32_t room = ByteIn >= ByteOut ? 256 - ByteIn : ByteOut - ByteIn;
  errno = 0;
  const std::size_t got = g_reader(g_input_fd, ByteRing + ByteIn, static_cast<std::size_t>(room));
  if (got == 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
    MarkInputClosed();
    return;
  }
  const auto count = static_cast<std::int32_t>(std::min<std::size_t>(got, static_cast<std::size_t>(room)));
  ByteCount += count;
  ByteIn += count;
  if (ByteIn == 256) ByteIn = 0;
}

bool TInputLinux::WaitInput(int timeout_ms) {
  if (ByteCount == 256) return false;  // nothing more can be taken in before keys are read
  if (!WaitReadable(timeout_ms)) {
    if (ByteCount == 0 && !decoder_.Waiting()) NoteInputDrained();
    return false;
  }
  ReadNow();
  Decode(false);
  return true;
}

bool TInputLinux::KeyWithin(int timeout_ms) {
  const long until = timeout_ms < 0 ? 0 : MonotonicMs() + timeout_ms;
  for (;;) {
    // A begun sequence is given up only when nothing more is buffered or readable.
    const bool drained = ByteCount == 0 && PollKeyboard(0) <= 0;
    if (drained && !decoder_.Waiting()) NoteInputDrained();
    Decode(drained);
    if (KeyIn != KeyOut) return true;
    if (g_input_closed) return false;
    const long now = MonotonicMs();
    long wait;
    if (decoder_.Waiting()) {
      wait = std::max(0L, decoder_.Deadline() - now);  // at most 10 ms, even past the caller's time
    } else if (timeout_ms < 0) {
      wait = -1;
    } else if (now >= until) {
      return false;
    } else {
      wait = until - now;
    }
    if (WaitReadable(static_cast<int>(wait))) ReadNow();
  }
}

bool TInputLinux::KeyAvailable() {
  if (KeyIn != KeyOut || g_input_closed) return true;
  Decode(false);
  if (KeyIn == KeyOut) {
    if (PollKeyboard(0) > 0) {
      ReadNow();
      Decode(false);  // a sequence that has just begun may still be completed
    } else {
      if (ByteCount == 0 && !decoder_.Waiting()) NoteInputDrained();
      Decode(true);
    }
  }
  return KeyIn != KeyOut || g_input_closed;
}

std::uint8_t TInputLinux::NextKey() {
  if (!KeyWithin(-1)) return 0;
  const std::uint8_t key = TakeKey();
  const bool scan_code = scan_code_next_;
  scan_code_next_ = key == 0 && !scan_code;
  if (key == kCtrlC && !scan_code && g_interrupt_handler) g_interrupt_handler();
  return key;
}
