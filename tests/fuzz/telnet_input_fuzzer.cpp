// The telnet input path on any bytes a caller's client may send, cut into reads
// of any size: only key bytes come out, never more than went in; without a
// command byte the keys are the bytes themselves with Enter made one CR; a
// window size stays within its bounds; and screen bytes sent through one link
// come out of another as they were.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/telnet_link.h"
#include "fuzz_check.h"

namespace {

// CR NUL and CR LF become one CR, as the link promises.
std::string Enters(const std::string& bytes) {
  std::string keys;
  bool after_cr = false;
  for (char ch : bytes) {
    const bool follows_cr = after_cr;
    after_cr = ch == '\r';
    if (follows_cr && (ch == '\0' || ch == '\n')) continue;
    keys.push_back(ch);
  }
  return keys;
}

std::string Drain(int fd) {
  std::string bytes;
  char chunk[4096];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<std::size_t>(got));
  return bytes;
}

struct Pair {
  int fds[2] = {-1, -1};
  Pair() {
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
  }
};

// Reads `data` through the link in steps of `step` bytes; after each the
// client reads the answers the link sent it on `client`, as a client does.
std::string Receive(TelnetLink& link, const std::uint8_t* data, std::size_t size, std::size_t step, int client) {
  std::string keys;
  unsigned char out[256];
  for (std::size_t at = 0; at < size; at += step) {
    const std::size_t count = size - at < step ? size - at : step;
    const std::size_t got = link.Receive(data + at, count, out);
    FUZZ_CHECK(got <= count);
    keys.append(reinterpret_cast<const char*>(out), got);
    Drain(client);
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Pair wire;
  if (size == 0) return 0;
  const std::size_t step = 1 + data[0] % 255;  // reads of 1 to 255 bytes
  ++data;
  --size;
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  TelnetLink link(wire.fds[0]);
  const std::string keys = Receive(link, data, size, step, wire.fds[1]);
  FUZZ_CHECK(keys.size() <= size);
  if (bytes.find('\xff') == std::string::npos) FUZZ_CHECK(keys == Enters(bytes));
  if (link.HasWindowSize()) {
    FUZZ_CHECK(link.Columns() >= 1 && link.Columns() <= TelnetLink::kMaxSide);
    FUZZ_CHECK(link.Rows() >= 1 && link.Rows() <= TelnetLink::kMaxSide);
  }

  // The same bytes as screen data: through the wire and back they are unchanged
  // (apart from Enter, which the receiving side folds).
  link.Send(data, size);
  const std::string sent = Drain(wire.fds[1]);
  TelnetLink far_end(wire.fds[0]);
  // The far end answers what it reads on the same wire: drained after each step too.
  const std::string back =
      Receive(far_end, reinterpret_cast<const std::uint8_t*>(sent.data()), sent.size(), step, wire.fds[1]);
  FUZZ_CHECK(back == Enters(bytes));
  Drain(wire.fds[1]);
  return 0;
}
