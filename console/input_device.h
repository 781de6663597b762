// TInput: reads raw bytes from the keyboard descriptor and decodes them into PC
// key codes: an ordinary key is one byte, an extended key (cursor, function, Alt)
// is a 0 byte followed by its scan code on the next call, Escape alone is 27.
// A lone Escape is told from the start of a sequence by a 10 ms wait. It changes
// no terminal settings: the output device's raw mode is relied on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The descriptor that every input device reads (0 unless a test replaces it).
void SetInputDescriptor(int fd);
int InputDescriptor();

// Called when the keyboard descriptor reaches its end or fails (the terminal was
// closed, a door caller hung up). The program installs its exit sequence here;
// without a handler the device answers 0 bytes as a closed input does.
void SetInputClosedHandler(void (*handler)());

// The keyboard's byte source: reads up to `max` bytes of `fd` into `buf`. 0 is
// the end of input, or, with errno EAGAIN, that nothing is there yet (bytes
// came that held no keys). Default, and for nullptr: ReadDescriptor.
using InputReader = std::size_t (*)(int fd, unsigned char* buf, std::size_t max);
void SetInputReader(InputReader reader);
InputReader CurrentInputReader();
// read(2) on the descriptor, retried after a signal; 0 with errno 0 at the end.
std::size_t ReadDescriptor(int fd, unsigned char* buf, std::size_t max);
// A read through the byte source in force.
std::size_t ReadInput(int fd, unsigned char* buf, std::size_t max);

// Called before each blocking wait for input and each time a wait returns;
// while a hook is set no single wait lasts longer than 100 ms.
void SetWaitHook(void (*hook)());
bool HasWaitHook();
void RunWaitHook();

class TInputLinux {
 public:
  TInputLinux() = default;

  std::uint8_t NextKey();
  bool KeyAvailable();
  bool InputPending();
  std::uint8_t FetchByte();
  void QueueKey(std::uint8_t key);
  std::uint8_t TakeKey();
  void QueueExtended(std::uint8_t scan_code);
  static std::uint8_t AltCode(char ch);
  void PauseMs(int milliseconds);
  // Puts raw bytes back in front of the unread input, as if they had just been
  // read (used for key bytes that arrive together with a terminal's answer).
  void PushInput(std::string_view bytes);

 private:
  bool HandleSequenceByte(int& state, std::uint8_t byte);
  // Reads into the empty byte ring; false once the input has ended or failed.
  bool FillBytes();
  void WaitReadable();

  std::uint8_t ByteRing[256] = {};
  std::int32_t ByteCount = 0;
  std::int32_t ByteIn = 0;
  std::int32_t ByteOut = 0;
  std::uint8_t KeyRing[20] = {};
  std::int32_t KeyIn = 0;
  std::int32_t KeyOut = 0;
  // The modifier of a cursor key (ESC [ 1 ; m X), or the key of a sequence whose
  // closing byte is still to come.
  std::int32_t csi_number_ = 0;
  bool closed_ = false;
};

class TInput : public TInputLinux {
 public:
  using TInputLinux::TInputLinux;
};

// PC scan codes of the extended keys.
namespace ScanCode {
constexpr std::uint8_t F1 = 59;
constexpr std::uint8_t Home = 71;
constexpr std::uint8_t Up = 72;
constexpr std::uint8_t PgUp = 73;
constexpr std::uint8_t Left = 75;
constexpr std::uint8_t Right = 77;
constexpr std::uint8_t End = 79;
constexpr std::uint8_t Down = 80;
constexpr std::uint8_t PgDn = 81;
constexpr std::uint8_t Insert = 82;
constexpr std::uint8_t Delete = 83;
constexpr std::uint8_t CtrlLeft = 115;
constexpr std::uint8_t CtrlRight = 116;
}  // namespace ScanCode
