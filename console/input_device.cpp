// TInput: raw keyboard bytes decoded into PC key codes.
#include "console/input_device.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

namespace {
int g_input_fd = 0;
void (*g_input_closed)() = nullptr;
InputReader g_reader = ReadDescriptor;
void (*g_wait_hook)() = nullptr;
constexpr int kLongestHookedWaitMs = 100;

// Letters and digits of the Alt combinations, and their PC scan codes.
const char kAltKeys[] = "qwertyuiopasdfghjklzxcvbnm1234567890-=";
const std::uint8_t kAltScanCodes[] = {16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  30,  31,  32,
                                      33,  34,  35,  36,  37,  38,  44,  45,  46,  47,  48,  49,  50,
                                      120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131};

// Decoder states, after the leading Escape.
enum : int {
  kIdle = 0,
  kAfterEscape = 1,   // ESC
  kAfterCsi = 2,      // ESC [
  kAfterCsiCsi = 3,   // ESC [ [   (Linux console F1-F5)
  kAfterCsi1 = 4,     // ESC [ 1
  kAfterCsi2 = 5,     // ESC [ 2
  kAfterCsi3 = 6,     // ESC [ 3
  kAfterSs3 = 7,      // ESC O
  kAfterCsi15 = 8,    // ESC [ 1 5
  kModifier = 9,      // ESC [ 1 ;   (the modifier of a cursor key)
  kSwallow = 10,      // inside a numeric sequence that yields nothing (a cursor report)
  kDropOne = 255,     // the closing "~" of a sequence already decoded
};

bool IsDigit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }
}  // namespace

void SetInputDescriptor(int fd) { g_input_fd = fd; }
int InputDescriptor() { return g_input_fd; }
void SetInputClosedHandler(void (*handler)()) { g_input_closed = handler; }
void SetInputReader(InputReader reader) { g_reader = reader ? reader : ReadDescriptor; }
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

void SetWaitHook(void (*hook)()) { g_wait_hook = hook; }
bool HasWaitHook() { return g_wait_hook != nullptr; }
void RunWaitHook() {
  if (g_wait_hook) g_wait_hook();
}

bool TInputLinux::InputPending() {
  if (ByteCount > 0 || closed_) return true;
  pollfd ready{g_input_fd, POLLIN, 0};
  int answer;
  do {
    answer = poll(&ready, 1, 0);
  } while (answer < 0 && errno == EINTR);
  // A hang-up or an error counts as readable: the read that follows reports it.
  if (answer <= 0 || (ready.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) return false;
  // Read now: the byte source may take everything that came (telnet commands),
  // and then no key is pending after all.
  FillBytes();
  return ByteCount > 0 || closed_;
}

bool TInputLinux::FillBytes() {
  if (ByteCount > 0) return true;
  if (closed_) return false;
  errno = 0;
  std::size_t got = g_reader(g_input_fd, ByteRing + ByteIn, static_cast<std::size_t>(256 - ByteIn));
  if (got > 0) {
    ByteCount += static_cast<std::int32_t>(got);
    ByteIn += static_cast<std::int32_t>(got);
    if (ByteIn == 256) ByteIn = 0;
    return true;
  }
  if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
  closed_ = true;
  if (g_input_closed) g_input_closed();
  return false;
}

std::uint8_t TInputLinux::FetchByte() {
  if (ByteCount == 0) FillBytes();
  if (ByteCount == 0) return 0;
  std::uint8_t byte = ByteRing[ByteOut];
  --ByteCount;
  if (++ByteOut == 256) ByteOut = 0;
  return byte;
}

void TInputLinux::WaitReadable() {
  pollfd ready{g_input_fd, POLLIN, 0};
  if (g_wait_hook == nullptr) {
    while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
    }
    return;
  }
  g_wait_hook();
  poll(&ready, 1, kLongestHookedWaitMs);
  g_wait_hook();
}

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

std::uint8_t TInputLinux::AltCode(char ch) {
  const char* at = ch != 0 ? std::strchr(kAltKeys, ch) : nullptr;
  return at ? kAltScanCodes[at - kAltKeys] : 0;
}

void TInputLinux::PauseMs(int milliseconds) { poll(nullptr, 0, milliseconds); }

bool TInputLinux::KeyAvailable() { return KeyIn != KeyOut || InputPending(); }

// Handles one byte of an escape sequence in `state` and sets the next state.
// `deferred_` holds the key of a sequence whose closing byte is still to come, so
// that a longer numeric sequence (a cursor report) can still be swallowed whole.
bool TInputLinux::HandleSequenceByte(int& state, std::uint8_t b) {
  auto defer = [&](std::uint8_t code) {
    csi_number_ = code;
    state = kDropOne;
  };
  int current = state;
  state = kIdle;
  switch (current) {
    case kAfterEscape:
      if ((b >= 'a' && b <= 'z') || IsDigit(b) || b == '-' || b == '=') {
        QueueExtended(AltCode(static_cast<char>(b)));
      } else if (b == 10) {
        QueueKey(10);
      } else if (b == '[') {
        state = kAfterCsi;
      } else if (b == 'O') {
        state = kAfterSs3;
      } else {
        QueueKey(b);
        QueueKey(27);
      }
      break;
    case kAfterCsi:
      switch (b) {
        case '1': state = kAfterCsi1; break;
        case '2': state = kAfterCsi2; break;
        case '3': state = kAfterCsi3; break;
        case '4': defer(ScanCode::End); break;
        case '5': defer(ScanCode::PgUp); break;
        case '6': defer(ScanCode::PgDn); break;
        case '7': defer(ScanCode::Home); break;  // rxvt
        case '8': defer(ScanCode::End); break;   // rxvt
        case 'A': QueueExtended(ScanCode::Up); break;
        case 'B': QueueExtended(ScanCode::Down); break;
        case 'C': QueueExtended(ScanCode::Right); break;
        case 'D': QueueExtended(ScanCode::Left); break;
        case 'F': QueueExtended(ScanCode::End); break;  // xterm, VTE
        case 'G': QueueKey('5'); break;                 // keypad centre
        case 'H': QueueExtended(ScanCode::Home); break;
        case 'K': QueueExtended(ScanCode::End); break;
        case 'U': QueueExtended(ScanCode::PgDn); break;
        case 'V': QueueExtended(ScanCode::PgUp); break;
        case '[': state = kAfterCsiCsi; break;
        default:
          if (IsDigit(b) || b == ';') {
            state = kSwallow;  // a report such as ESC [ 9 ; 1 R
          } else {
            QueueKey(b);
            QueueKey('[');
            QueueKey(27);
          }
          break;
      }
      break;
    case kAfterCsiCsi:
      if (b >= 'A' && b <= 'E') QueueExtended(static_cast<std::uint8_t>(59 + (b - 'A')));
      break;
    case kAfterCsi1:
      if (b == '5') state = kAfterCsi15;
      else if (b >= '7' && b <= '9') defer(static_cast<std::uint8_t>(64 + (b - '7')));
      else if (b == '~') QueueExtended(ScanCode::Home);
      else if (b == ';') { csi_number_ = 0; state = kModifier; }
      else if (IsDigit(b)) state = kSwallow;
      else state = kDropOne, csi_number_ = 0;
      break;
    case kAfterCsi2:
      if (b == '0' || b == '1') defer(static_cast<std::uint8_t>(67 + (b - '0')));
      else if (b == '3' || b == '4') defer(static_cast<std::uint8_t>(133 + (b - '3')));
      else if (b == '5' || b == '6') defer(static_cast<std::uint8_t>(86 + (b - '5')));
      else if (b == '8' || b == '9') defer(static_cast<std::uint8_t>(88 + (b - '8')));
      else if (b == '~') QueueExtended(ScanCode::Insert);
      else if (IsDigit(b) || b == ';') state = kSwallow;
      else state = kDropOne, csi_number_ = 0;
      break;
    case kAfterCsi3:
      if (b >= '1' && b <= '4') defer(static_cast<std::uint8_t>(90 + (b - '1')));
      else if (b == '~') QueueExtended(ScanCode::Delete);
      else if (IsDigit(b) || b == ';') state = kSwallow;
      else state = kDropOne, csi_number_ = 0;
      break;
    case kAfterSs3:
      switch (b) {
        case 'A': QueueExtended(ScanCode::Up); break;
        case 'B': QueueExtended(ScanCode::Down); break;
        case 'C': QueueExtended(ScanCode::Right); break;
        case 'D': QueueExtended(ScanCode::Left); break;
        case 'F': QueueExtended(ScanCode::End); break;
        case 'H': QueueExtended(ScanCode::Home); break;
        case 'P': case 'Q': case 'R': case 'S':
          QueueExtended(static_cast<std::uint8_t>(59 + (b - 'P')));
          break;
        default: break;
      }
      break;
    case kAfterCsi15:
      if (b == '~') QueueExtended(63);
      break;
    case kModifier:
      if (IsDigit(b)) {
        csi_number_ = csi_number_ * 10 + (b - '0');
        if (csi_number_ > 1000) csi_number_ = 1000;
        state = kModifier;
      } else {
        bool ctrl = csi_number_ == 5;
        switch (b) {
          case 'A': QueueExtended(ScanCode::Up); break;
          case 'B': QueueExtended(ScanCode::Down); break;
          case 'C': QueueExtended(ctrl ? ScanCode::CtrlRight : ScanCode::Right); break;
          case 'D': QueueExtended(ctrl ? ScanCode::CtrlLeft : ScanCode::Left); break;
          case 'H': QueueExtended(ScanCode::Home); break;
          case 'F': QueueExtended(ScanCode::End); break;
          case ';': state = kSwallow; break;
          default: break;  // 'R' ends a cursor report on row 1: nothing
        }
      }
      break;
    case kSwallow:
      if (IsDigit(b) || b == ';') state = kSwallow;
      break;
    case kDropOne:
      // The closing byte of a decoded sequence. A digit or ";" instead means a
      // longer numeric sequence (a cursor report), which yields nothing.
      if (IsDigit(b) || b == ';') {
        state = kSwallow;
      } else if (csi_number_ != 0) {
        QueueExtended(static_cast<std::uint8_t>(csi_number_));
      }
      csi_number_ = 0;
      break;
    default:
      break;
  }
  return state != kIdle;
}

std::uint8_t TInputLinux::NextKey() {
  if (KeyIn != KeyOut) return TakeKey();
  while (!InputPending()) WaitReadable();
  std::uint8_t b = FetchByte();
  int state = kIdle;
  if (b == 27) {
    state = kAfterEscape;
    PauseMs(10);
  } else if (b == 127) {
    QueueKey(8);
  } else {
    QueueKey(b);
  }
  csi_number_ = 0;
  while (state != kIdle && InputPending()) {
    b = FetchByte();
    if (HandleSequenceByte(state, b)) PauseMs(10);
  }
  if (state == kAfterEscape) QueueKey(27);
  // A sequence cut off before its closing byte still yields its key.
  if (state == kDropOne && csi_number_ != 0) QueueExtended(static_cast<std::uint8_t>(csi_number_));
  return TakeKey();
}
