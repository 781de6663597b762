// TelnetLink: the telnet protocol on a caller's connection, spoken with
// libtelnet. Going out, every byte is sent as data (a 0xFF glyph is doubled);
// coming in, commands and option negotiation are taken out so that only the
// caller's keys remain, CR NUL and CR LF arrive as one CR (Enter), and a
// window size the caller's client reports (NAWS) is kept, within bounds. A
// subnegotiation that its client never ends is given up, so that the keys
// after it still come: a window size after its four bytes, any other after
// kMaxSubnegotiation bytes (a fresh command ends one too).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct telnet_t;
union telnet_event_t;

class TelnetLink {
 public:
  // The largest window side kept from a NAWS report; larger ones are cut to it.
  static constexpr int kMaxSide = 255;
  // The longest subnegotiation kept whole, but for a window size (four bytes).
  static constexpr std::size_t kMaxSubnegotiation = 256;

  // A peer that takes no bytes for this long is taken for gone.
  static constexpr int kWriteStallMs = 30000;

  // `fd` is the connection; bytes for the peer are written to it whole, or the
  // link breaks once the peer has taken nothing for `stall_ms`.
  explicit TelnetLink(int fd, int stall_ms = kWriteStallMs);
  ~TelnetLink();
  TelnetLink(const TelnetLink&) = delete;
  TelnetLink& operator=(const TelnetLink&) = delete;

  // Asks for character mode and a clean 8-bit line, as a server does: WILL
  // ECHO, WILL SUPPRESS-GO-AHEAD, binary both ways, DO NAWS.
  void Negotiate();
  // Asks the caller's client for its window size only (a board already set up
  // the rest of the connection).
  void AskWindowSize();
  // Whether the peer has answered the character-mode requests (or refused them).
  bool Settled() const { return echo_answered_ && sga_answered_; }

  // Takes `count` bytes that came from the peer and puts the key bytes among
  // them into `keys` (never more than `count`); answers how many. Keys beyond
  // that (a client that starts compressing its side can send more keys than
  // bytes) are kept for TakePendingKeys, up to kMaxPendingKeys.
  std::size_t Receive(const unsigned char* bytes, std::size_t count, unsigned char* keys);
  bool HasPendingKeys() const { return !pending_.empty(); }
  // Moves up to `max` kept keys into `keys`; answers how many.
  std::size_t TakePendingKeys(unsigned char* keys, std::size_t max);
  static constexpr std::size_t kMaxPendingKeys = 4096;
  // Sends `count` bytes of screen data.
  void Send(const unsigned char* bytes, std::size_t count);

  // The last window size reported, if any (each side from 1 to kMaxSide).
  bool HasWindowSize() const { return columns_ > 0; }
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  // Called with each new window size as it arrives.
  void SetWindowSizeSink(void (*sink)(int columns, int rows)) { size_sink_ = sink; }

  // A write to the peer failed (the caller is gone); nothing more is written.
  bool Broken() const { return broken_; }
  int Descriptor() const { return fd_; }

 private:
  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void Handle(telnet_event_t& event);
  void TakeData(const char* bytes, std::size_t count);
  void TakeWindowSize(const char* bytes, std::size_t count);
  // Hands `count` bytes to libtelnet.
  void Parse(const unsigned char* bytes, std::size_t count);
  // Follows the command structure of the incoming bytes as libtelnet reads it;
  // answers false when the byte must not go on in a subnegotiation, which is
  // then given up before it.
  bool Follow(unsigned char byte);
  // Counts one byte of the open subnegotiation; false once it is full.
  bool CountSubnegotiationByte();
  void WriteAll(const char* bytes, std::size_t count);
  // Writes what libtelnet handed over while collecting, in one write.
  void SendCollected();

  int fd_;
  int stall_ms_;
  telnet_t* telnet_ = nullptr;
  unsigned char* keys_ = nullptr;  // where Receive puts key bytes
  std::size_t key_room_ = 0;       // how many fit there
  std::size_t key_count_ = 0;
  std::string pending_;  // keys that did not fit
  // Where the incoming bytes stand: data, after IAC, at the option of a
  // negotiation, at the option of a subnegotiation, in one, after IAC in one.
  enum class Incoming : std::uint8_t { Data, Command, Option, SubOption, Sub, SubCommand };
  Incoming incoming_ = Incoming::Data;
  unsigned char sub_option_ = 0;
  std::size_t sub_length_ = 0;  // bytes of the open subnegotiation so far
  bool compressed_ = false;     // the caller compresses its side: libtelnet alone reads it
  bool after_cr_ = false;       // the last key byte was CR: a NUL or LF after it is dropped
  int columns_ = 0;
  int rows_ = 0;
  void (*size_sink_)(int, int) = nullptr;
  bool echo_answered_ = false;
  bool sga_answered_ = false;
  bool broken_ = false;
  bool collecting_ = false;  // inside Send: the escaped bytes are gathered in outgoing_
  std::string outgoing_;
};

// The link of this run, once InstallTelnetLink made one.
TelnetLink* CurrentTelnetLink();
// Makes the link on `fd` the keyboard's byte source and the screen's byte sink.
TelnetLink& InstallTelnetLink(int fd);
