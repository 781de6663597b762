// The drop-file reader on any bytes under each of the names a board gives its
// file: it either refuses them with a reason or gives fields within their bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "shell/drop_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kNames[] = {"door32.sys", "DOOR.SYS", "dorinfo1.def", "DORINFO12.DEF", "drop.txt"};
  if (size == 0) return 0;
  const char* name = kNames[data[0] % 5];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  DropFile drop;
  std::string error;
  if (!ParseDropFile(name, bytes, drop, error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(drop.handle.size() <= 30);
  for (char ch : drop.handle) {
    const auto byte = static_cast<unsigned char>(ch);
    FUZZ_CHECK(byte >= 32 && byte != 127);
  }
  FUZZ_CHECK(drop.handle.empty() || (drop.handle.front() != ' ' && drop.handle.back() != ' '));
  FUZZ_CHECK(drop.seconds_left >= -1 && drop.seconds_left <= 24L * 60 * 60 * 366);
  FUZZ_CHECK(drop.node >= 0);
  FUZZ_CHECK(drop.comm_type >= 0 && drop.comm_type <= 2);
  FUZZ_CHECK(drop.comm_type == 2 ? drop.comm_handle >= 0 && drop.comm_handle <= 65535 : drop.comm_handle == -1);
  return 0;
}
