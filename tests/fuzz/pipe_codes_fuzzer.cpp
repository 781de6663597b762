// Texts with pipe colour codes and screen codes through the pipe-code writer,
// the plain coded writer and RunScreenCode. The first three bytes are the
// column, row and attribute of WriteCodedAt; the rest is cut into texts of up to
// 255 bytes, each written with both writers. Keys asked for by the PA and PM
// codes find the keyboard at its end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "fuzz_console.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int x = data[0] % 90;  // a few columns and rows past the edge, clamped
  const int y = data[1] % 30;
  const std::uint8_t attr = data[2];
  std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
  FuzzConsole console;

  while (!rest.empty()) {
    const ShortStr text(rest.substr(0, ShortStr::kMaxLength));
    rest.remove_prefix(text.size());

    const std::uint8_t attr_before = CurrentAttribute();
    const std::uint8_t col_before = CursorColumn();
    const std::uint8_t row_before = CursorRow();
    WriteCodedAt(x, y, attr, text);
    // Whatever the codes did, the writer puts attribute and cursor back.
    FUZZ_CHECK(CurrentAttribute() == attr_before);
    FUZZ_CHECK(CursorColumn() == col_before);
    FUZZ_CHECK(CursorRow() == row_before);

    WriteCoded(text);
    FuzzConsole::CheckCursor();
    RunScreenCode(text.substr(0, 2));
    FuzzConsole::CheckCursor();
  }
  return 0;
}
