// TelnetLink over libtelnet.
#include "console/telnet_link.h"

#include <errno.h>
// libtelnet.h uses size_t without including its header.
#include <libtelnet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstddef>

#include "console/input_device.h"
#include "console/output_device.h"

namespace {

// What this end agrees to: it echoes and suppresses go-ahead itself, speaks
// binary both ways and wants the caller's window size. Everything else is refused.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};

TelnetLink* g_link = nullptr;

std::size_t ReadThroughLink(int fd, unsigned char* buf, std::size_t max) {
  if (g_link->HasPendingKeys()) return g_link->TakePendingKeys(buf, max);
  unsigned char raw[512];
  if (max > sizeof raw) max = sizeof raw;
  ssize_t got;
  do {
    got = read(fd, raw, max);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    if (got == 0) errno = 0;  // the end of the connection
    return 0;
  }
  const std::size_t keys = g_link->Receive(raw, static_cast<std::size_t>(got), buf);
  // Only telnet commands came: nothing to read yet, the connection still open.
  if (keys == 0) errno = EAGAIN;
  return keys;
}

std::size_t WriteThroughLink(int, const unsigned char* bytes, std::size_t count) {
  g_link->Send(bytes, count);
  return count;
}

}  // namespace

TelnetLink::TelnetLink(int fd, int stall_ms) : fd_(fd), stall_ms_(stall_ms) {
  telnet_ = telnet_init(kOptions, &TelnetLink::OnEvent, 0, this);
}

TelnetLink::~TelnetLink() {
  if (telnet_) telnet_free(telnet_);
}

void TelnetLink::Negotiate() {
  collecting_ = true;
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_NAWS);
  SendCollected();
}

void TelnetLink::AskWindowSize() { telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_NAWS); }

std::size_t TelnetLink::Receive(const unsigned char* bytes, std::size_t count, unsigned char* keys) {
  keys_ = keys;
  key_room_ = count;
  key_count_ = 0;
  // The answers to what the client asks in one read go out in one write: a
  // client that sends a thousand questions at once gets one packet, not a
  // thousand sends that would fill the socket before the client reads any.
  collecting_ = true;
  static const unsigned char kEnd[] = {TELNET_IAC, TELNET_SE};
  static const unsigned char kDataFf[] = {TELNET_IAC, TELNET_IAC};
  std::size_t from = 0;
  for (std::size_t at = 0; at < count && !compressed_; ++at) {
    const Incoming before = incoming_;
    if (!Follow(bytes[at])) {
      // Given up: libtelnet takes the subnegotiation as ended here, and the
      // byte that did not fit is data.
      Parse(bytes + from, at - from);
      if (before == Incoming::SubCommand) {
        Parse(kEnd + 1, 1);  // its IAC is already in: SE ends it
        Parse(kDataFf, 2);   // and the doubled FF it began is a key
        from = at + 1;
      } else {
        Parse(kEnd, 2);
        from = at;
      }
      incoming_ = Incoming::Data;
      continue;
    }
    // libtelnet starts reading a compressed stream right after this
    // subnegotiation: from there on it alone can read the bytes.
    if (before == Incoming::SubCommand && incoming_ != Incoming::Sub && sub_option_ == TELNET_TELOPT_COMPRESS2) {
      Parse(bytes + from, at + 1 - from);
      from = at + 1;
    }
  }
  Parse(bytes + from, count - from);
  keys_ = nullptr;
  key_room_ = 0;
  SendCollected();
  return key_count_;
}

void TelnetLink::Parse(const unsigned char* bytes, std::size_t count) {
  if (count > 0) telnet_recv(telnet_, reinterpret_cast<const char*>(bytes), count);
}

bool TelnetLink::Follow(unsigned char byte) {
  switch (incoming_) {
    case Incoming::Data:
      if (byte == TELNET_IAC) incoming_ = Incoming::Command;
      return true;
    case Incoming::Command:
      if (byte == TELNET_SB)
        incoming_ = Incoming::SubOption;
      else if (byte >= TELNET_WILL && byte <= TELNET_DONT)
        incoming_ = Incoming::Option;
      else
        incoming_ = Incoming::Data;  // a command of its own, or a doubled FF
      return true;
    case Incoming::Option: incoming_ = Incoming::Data; return true;
    case Incoming::SubOption:
      sub_option_ = byte;
      sub_length_ = 0;
      incoming_ = Incoming::Sub;
      return true;
    case Incoming::Sub:
      if (byte == TELNET_IAC) {
        incoming_ = Incoming::SubCommand;
        return true;
      }
      return CountSubnegotiationByte();
    case Incoming::SubCommand:
      if (byte == TELNET_IAC) {  // a doubled FF, one byte of it
        incoming_ = Incoming::Sub;
        return CountSubnegotiationByte();
      }
      // IAC SE ends it; IAC and any other command ends it too, and libtelnet
      // reads that command as one of its own.
      incoming_ = byte == TELNET_SE ? Incoming::Data : Incoming::Command;
      return byte == TELNET_SE || Follow(byte);
  }
  return true;
}

bool TelnetLink::CountSubnegotiationByte() {
  const std::size_t most = sub_option_ == TELNET_TELOPT_NAWS ? 4 : kMaxSubnegotiation;
  if (sub_length_ >= most) return false;
  ++sub_length_;
  return true;
}

std::size_t TelnetLink::TakePendingKeys(unsigned char* keys, std::size_t max) {
  const std::size_t count = pending_.size() < max ? pending_.size() : max;
  pending_.copy(reinterpret_cast<char*>(keys), count);
  pending_.erase(0, count);
  return count;
}

void TelnetLink::Send(const unsigned char* bytes, std::size_t count) {
  if (broken_ || count == 0) return;
  // libtelnet hands the escaped data over in pieces (one per doubled 0xFF);
  // they go out together, in one write.
  collecting_ = true;
  telnet_send(telnet_, reinterpret_cast<const char*>(bytes), count);
  SendCollected();
}

void TelnetLink::SendCollected() {
  collecting_ = false;
  if (!outgoing_.empty()) WriteAll(outgoing_.data(), outgoing_.size());
  outgoing_.clear();
}

void TelnetLink::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
  static_cast<TelnetLink*>(self)->Handle(*event);
}

void TelnetLink::Handle(telnet_event_t& event) {
  switch (event.type) {
    case TELNET_EV_DATA: TakeData(event.data.buffer, event.data.size); break;
    case TELNET_EV_SEND:
      if (collecting_)
        outgoing_.append(event.data.buffer, event.data.size);
      else
        WriteAll(event.data.buffer, event.data.size);
      break;
    case TELNET_EV_DO:
    case TELNET_EV_DONT:
      if (event.neg.telopt == TELNET_TELOPT_ECHO) echo_answered_ = true;
      if (event.neg.telopt == TELNET_TELOPT_SGA) sga_answered_ = true;
      break;
    case TELNET_EV_SUBNEGOTIATION:
      if (event.sub.telopt == TELNET_TELOPT_NAWS) TakeWindowSize(event.sub.buffer, event.sub.size);
      break;
    case TELNET_EV_COMPRESS:
      if (event.compress.state == 1) compressed_ = true;
      break;
    default:
      // Other commands (go-ahead, interrupt, are-you-there, garbage) carry no keys.
      break;
  }
}

void TelnetLink::TakeData(const char* bytes, std::size_t count) {
  if (keys_ == nullptr) return;
  for (std::size_t i = 0; i < count; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    const bool follows_cr = after_cr_;
    after_cr_ = byte == '\r';
    if (follows_cr && (byte == 0 || byte == '\n')) continue;  // the second half of Enter
    if (key_count_ < key_room_)
      keys_[key_count_++] = byte;
    else if (pending_.size() < kMaxPendingKeys)
      pending_.push_back(static_cast<char>(byte));
  }
}

void TelnetLink::TakeWindowSize(const char* bytes, std::size_t count) {
  if (count != 4) return;
  auto side = [&](std::size_t at) {
    return static_cast<int>(static_cast<unsigned char>(bytes[at])) << 8 | static_cast<unsigned char>(bytes[at + 1]);
  };
  int columns = side(0);
  int rows = side(2);
  // 0 means the client does not know that side: nothing to go by.
  if (columns == 0 || rows == 0) return;
  if (columns > kMaxSide) columns = kMaxSide;
  if (rows > kMaxSide) rows = kMaxSide;
  columns_ = columns;
  rows_ = rows;
  if (size_sink_) size_sink_(columns_, rows_);
}

void TelnetLink::WriteAll(const char* bytes, std::size_t count) {
  while (count > 0 && !broken_) {
    // The connection is usually a blocking socket, shared with the board that
    // handed it over: each send is made non-blocking on its own, so that a
    // caller whose client takes nothing more is noticed instead of waited for.
    ssize_t done = send(fd_, bytes, count, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (done < 0 && errno == ENOTSOCK) done = write(fd_, bytes, count);
    if (done > 0) {
      bytes += done;
      count -= static_cast<std::size_t>(done);
      continue;
    }
    if (done < 0 && errno == EINTR) continue;
    if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd writable{fd_, POLLOUT, 0};
      int ready;
      do {
        ready = poll(&writable, 1, stall_ms_);
      } while (ready < 0 && errno == EINTR);
      if (ready > 0 && (writable.revents & POLLOUT)) continue;
    }
    broken_ = true;
  }
}

TelnetLink* CurrentTelnetLink() { return g_link; }

TelnetLink& InstallTelnetLink(int fd) {
  delete g_link;
  g_link = new TelnetLink(fd);
  SetInputReader(ReadThroughLink);
  SetOutputWriter(WriteThroughLink);
  return *g_link;
}
