// Every text of the issue, loaded into the magazine's own document as the viewer
// loads it: no line may reach column 80 (the viewer shows 79 and never wraps
// words), so each line of the file stays one line of the document.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "widgets/ansi_document.h"

namespace {

const char* const kTexts[] = {"asmtut",  "bitgr",     "colorama", "cross",     "crossdos",  "ddhex",
                              "dosapps", "enigmain",  "fire",     "firepi",    "floppies",  "fsbbs",
                              "lines",   "news",      "phreak",   "pythonbbs", "trelwiner", "webapps",
                              "zipslip", "editorial", "abouttxt", "dummy"};

std::string ReadText(const std::string& name) {
  std::ifstream in(std::string(VESK_RESOURCE_DIR) + "/" + name + ".txt", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class TextInDocument : public ::testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(TextInDocument, EveryLineFitsInSeventyNineColumns) {
  std::string bytes = ReadText(GetParam());
  ASSERT_FALSE(bytes.empty()) << GetParam();
  auto document = std::make_unique<TMsgBaseAnsi>();
  bool stopped = false;
  for (std::size_t at = 0; at < bytes.size() && !stopped; at += 4096)
    stopped = document->ProcessBuffer(bytes.data() + at, std::min<std::size_t>(4096, bytes.size() - at));
  EXPECT_FALSE(stopped) << "the text holds an end-of-text byte or is longer than the document";

  auto line_feeds = std::count(bytes.begin(), bytes.end(), '\n');
  int source_lines = static_cast<int>(bytes.back() == '\n' ? line_feeds : line_feeds + 1);
  EXPECT_EQ(document->Lines, source_lines) << "a line wrapped past column 80";
  for (int line = 1; line <= document->Lines; ++line)
    EXPECT_EQ(document->Cell(80, line).Ch, 0) << GetParam() << ": line " << line << " reaches column 80";
}

INSTANTIATE_TEST_SUITE_P(IssueTexts, TextInDocument, ::testing::ValuesIn(kTexts),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
