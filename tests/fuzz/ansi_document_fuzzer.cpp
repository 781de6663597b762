// An article's bytes through the document parser, fed in blocks the way the
// viewer reads a file, then drawn. The first byte picks the block size; the
// rest is the article.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "fuzz_console.h"
#include "widgets/ansi_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // 1 to 4096: odd sizes cut sequences and pipe codes between two blocks.
  const std::size_t block = data[0] == 0 ? 4096 : data[0];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  static TMsgBaseAnsi* const document = new TMsgBaseAnsi();
  document->Clear();
  bool stopped = false;
  while (!text.empty() && !stopped) {
    const std::string_view part = text.substr(0, block);
    text.remove_prefix(part.size());
    stopped = document->ProcessBuffer(part.data(), part.size());
    FUZZ_CHECK(document->Lines >= 1 && document->Lines <= kDocumentLines);
    FUZZ_CHECK(document->CurY >= 1 && document->CurY <= kDocumentLines);
    FUZZ_CHECK(document->CurX >= 1 && document->CurX <= kDocumentColumns);
    FUZZ_CHECK(document->PipeDigits.size() < 2);
  }

  // Plain text (nothing the parser acts on) fills the lines 80 cells at a time
  // in attribute 7; a line counts once a character lands on it, and the last
  // cell of line 5000 takes every character after it.
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  if (body.find_first_of(std::string_view("\t\n\x0c\r\x1a\x1b|", 7)) == std::string_view::npos) {
    const std::size_t cells = std::size_t{kDocumentLines} * kDocumentColumns;
    FUZZ_CHECK(document->Lines ==
               (body.empty() ? 1 : std::min<std::size_t>(kDocumentLines, (body.size() - 1) / 80 + 1)));
    for (std::size_t i = 0; i < body.size(); ++i) {
      const std::size_t at = std::min(i, cells - 1);
      const RecMessageCell& cell = document->Cell(static_cast<int>(at % 80 + 1), static_cast<int>(at / 80 + 1));
      if (i >= cells - 1 && i + 1 != body.size()) continue;  // overwritten by a later character
      FUZZ_CHECK(cell.Ch == body[i] && cell.Attr == 7);
    }
  }

  FuzzConsole console;
  const int lines = document->Lines;
  document->DrawPage(7, 22, 1);
  document->DrawPage(5, 22, std::max(1, lines - 15));
  document->DrawLine(25, lines, true);
  document->DrawLine(24, lines + 1, true);  // beyond the document: nothing
  FuzzConsole::CheckCursor();
  return 0;
}
