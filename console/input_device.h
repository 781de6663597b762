// TInput: the keyboard. The program has one (the facade's `ConIn`), and every
// reader of keys takes them from it: the menus, the dialogs, the line editor,
// the screen display, WaitKey and the terminal probe. It owns the descriptor's
// bytes (the byte ring), the decoder and the decoded keys (the key ring), so a
// key typed ahead reaches whatever reads next, and nothing read from the
// terminal is lost when one reader ends.
//
// Keys come out one byte per call: an ordinary key is its byte, an extended key
// (cursor, function, Alt) is a 0 byte followed by its scan code on the next
// call, Escape alone is 27. It waits for the rest of a sequence only when no
// further byte is buffered or readable, and at most 10 ms after the last byte.
// It changes no terminal settings: the output device's raw mode is relied on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "console/key_decoder.h"
#include "console/scan_codes.h"

// The descriptor the keyboard reads (0 unless a test or a door replaces it).
void SetInputDescriptor(int fd);
int InputDescriptor();

// The keyboard's byte source: reads up to `max` bytes of `fd` into `buf`. It is
// called only when the descriptor is readable. 0 is the end of input, or, with
// errno EAGAIN, that nothing is there yet (bytes came that held no keys, such as
// telnet commands). Default, and for nullptr: ReadDescriptor.
using InputReader = std::function<std::size_t(int fd, unsigned char* buf, std::size_t max)>;
void SetInputReader(InputReader reader);
InputReader CurrentInputReader();
// read(2) on the descriptor, retried after a signal; 0 with errno 0 at the end.
std::size_t ReadDescriptor(int fd, unsigned char* buf, std::size_t max);
// A read through the byte source in force.
std::size_t ReadInput(int fd, unsigned char* buf, std::size_t max);
// Called when the keyboard's input ends. The program installs its exit sequence
// here; without a handler the keyboard answers 0 as a closed input does.
void SetInputClosedHandler(void (*handler)());

// Every cursor position report (ESC [ row ; col R) taken out of the input is
// handed to the sink, when one is set; without one it is dropped.
using CursorReportSink = void (*)(int row, int col);
void SetCursorReportSink(CursorReportSink sink);
CursorReportSink CurrentCursorReportSink();
// Whether the terminal owes the answer to a cursor position request. Only while
// it does is ESC [ 1 ; n R taken for that answer; otherwise it is the key xterm
// sends for F3 with a modifier. The first cursor report taken ends the wait, and
// so does the keyboard finding nothing left to read kCursorReportWaitMs after
// the question: a terminal that has not answered by then never will, and its
// keys are keys. (An answer that came in time but waits unread still counts.)
constexpr long kCursorReportWaitMs = 10000;
void ExpectCursorReport(bool expected, long wait_ms = kCursorReportWaitMs);
bool CursorReportExpected();
// Every mode report (ESC [ ? mode ; value $ y, the answer to DECRQM) likewise.
void SetModeReportSink(void (*sink)(int mode, int value));
// Called before each blocking wait for input and every time such a wait returns
// (a byte, a time-out, a signal). While a hook is set no single wait lasts more
// than 100 ms. Other waits (the console's sleeps) run it through RunWaitHook.
using WaitHook = std::function<void()>;
void SetWaitHook(WaitHook hook);
bool HasWaitHook();
// The hook in force, so that another can be chained in front of it.
WaitHook CurrentWaitHook();
void RunWaitHook();
// Called when Ctrl-C (byte 3) is the next key to be handed out; the program
// runs its exit sequence there. Without a handler Ctrl-C is an ordinary key.
void SetInterruptHandler(void (*handler)());

class TInputLinux {
 public:
  TInputLinux() = default;
  TInputLinux(const TInputLinux&) = delete;
  TInputLinux& operator=(const TInputLinux&) = delete;

  // The next key byte; waits without limit for one. 0 once the input has ended.
  std::uint8_t NextKey();
  // True when NextKey would not have to wait: a key is decoded, or the input
  // has ended. Reads what is readable now, without waiting.
  bool KeyAvailable();
  // Waits up to `timeout_ms` (-1: no limit) for a key; true once one is there.
  bool KeyWithin(int timeout_ms);
  // Waits up to `timeout_ms` for input and decodes what came (reports go to their
  // sinks, keys to the key ring); false when nothing came in time.
  bool WaitInput(int timeout_ms);
  // True when undecoded bytes are buffered or the descriptor is readable now.
  bool InputPending();
  // True once the input has ended.
  bool InputClosed() const;
  // True while the decoder holds the start of a sequence.
  bool SequenceBegun() const { return decoder_.Waiting(); }

  void QueueKey(std::uint8_t key);
  std::uint8_t TakeKey();
  void QueueExtended(std::uint8_t scan_code);
  static std::uint8_t AltCode(char ch) { return AltScanCode(ch); }
  // Puts raw bytes back in front of the undecoded input, as if they had just
  // been read (keys that came while someone else read the descriptor). Takes
  // at most InputRoom bytes.
  void PushInput(std::string_view bytes);
  std::size_t InputRoom() const { return sizeof ByteRing - static_cast<std::size_t>(ByteCount); }

 private:
  // Waits up to `timeout_ms` (-1: no limit) for the descriptor to be readable
  // or the input to end; false on a time-out.
  bool WaitReadable(int timeout_ms);
  // Reads what the source gives into the byte ring.
  void ReadNow();
  // Feeds buffered bytes to the decoder while the key ring has room for what
  // one byte can give, and gives up a waiting sequence when `may_expire` and its
  // time is over.
  void Decode(bool may_expire);
  void Take(const TKeyEvents& events);
  void QueueKeyCode(TKeyCode key);
  int FreeKeySlots() const;

  std::uint8_t ByteRing[256] = {};
  std::int32_t ByteCount = 0;
  std::int32_t ByteIn = 0;
  std::int32_t ByteOut = 0;
  std::uint8_t KeyRing[20] = {};
  std::int32_t KeyIn = 0;
  std::int32_t KeyOut = 0;
  TKeyDecoder decoder_;
  bool scan_code_next_ = false;  // the last byte handed out was the 0 of an extended key
};

// The program's device: the Linux one, under the name the rest of the code uses.
using TInput = TInputLinux;
