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

  FuzzConsole console;
  const int lines = document->Lines;
  document->DrawPage(7, 22, 1);
  document->DrawPage(5, 22, std::max(1, lines - 15));
  document->DrawLine(25, lines, true);
  document->DrawLine(24, lines + 1, true);  // beyond the document: nothing
  FuzzConsole::CheckCursor();
  return 0;
}
