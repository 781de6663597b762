// The manual page: it renders without a warning, carries the project's version,
// and documents every switch that the help text names.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "harness.h"
#include "process.h"

using packaging::Describe;
using packaging::RunProgram;

namespace {

// The switches that the help text lists ("  --silent        : ...",
// "  --help, /h, -h  : ...").
std::set<std::string> HelpSwitches() {
  const auto result = RunProgram({e2e::VeskExecutable(), "--help"});
  std::set<std::string> switches;
  const std::regex line(R"(\n  ([-/][^:\n]*?)\s+:)");
  for (std::sregex_iterator it(result.out.begin(), result.out.end(), line), end; it != end; ++it) {
    const std::string names = (*it)[1];
    const std::regex name(R"([-/][-/A-Za-z0-9]+)");
    for (std::sregex_iterator n(names.begin(), names.end(), name); n != std::sregex_iterator(); ++n)
      switches.insert(n->str());
  }
  return switches;
}

}  // namespace

TEST(ManualPageTest, RendersWithoutAWarning) {
  const std::vector<std::vector<std::string>> renderers = {
      {"groff", "-man", "-Tutf8", "-ww", "-P-cbou", VESK_MANUAL_PAGE},
      {"groff", "-man", "-Tascii", "-ww", "-P-cbou", "-rLL=80n", VESK_MANUAL_PAGE},
  };
  for (const auto& argv : renderers) {
    const auto result = RunProgram(argv);
    EXPECT_EQ(result.status, 0) << Describe(argv, result);
    EXPECT_EQ(result.err, "") << Describe(argv, result);
    for (const char* section :
         {"NAME", "SYNOPSIS", "OPTIONS", "KEYS", "FILES", "DOORS AND TELNET", "ENVIRONMENT", "EXIT STATUS"})
      EXPECT_NE(result.out.find(std::string("\n") + section + "\n"), std::string::npos) << section;
    EXPECT_NE(result.out.find(std::string("vesk ") + VESK_PROJECT_VERSION), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("@PROJECT_VERSION@"), std::string::npos) << "the version left unfilled";
  }
}

TEST(ManualPageTest, DocumentsEverySwitchOfTheHelpText) {
  const std::set<std::string> switches = HelpSwitches();
  ASSERT_GE(switches.size(), 9u);  // --help /h -h --version -V --silent --ascii --cp437 --utf8

  // The OPTIONS section, rendered as plain text: its entries' tags are the
  // lines indented by the page's margin alone.
  const std::vector<std::string> argv = {"groff", "-man", "-Tascii", "-P-cbou", "-rLL=80n", VESK_MANUAL_PAGE};
  const auto result = RunProgram(argv);
  ASSERT_EQ(result.status, 0) << Describe(argv, result);
  const auto begin = result.out.find("\nOPTIONS\n");
  const auto end = result.out.find("\nKEYS\n");
  ASSERT_NE(begin, std::string::npos) << result.out;
  ASSERT_LT(begin, end) << result.out;
  // A tag is the run of names at the start of such a line ("--help, -h, /h,
  // help", "--door file"); a short tag has the entry's text on the same line.
  std::set<std::string> documented;
  const std::string options = result.out.substr(begin, end - begin);
  const std::regex tag_line(R"(\n {7}([-/][^\n]*))");
  const std::regex name(R"(^([-/][-/A-Za-z0-9]*[A-Za-z0-9]),?$)");
  for (std::sregex_iterator it(options.begin(), options.end(), tag_line), stop; it != stop; ++it) {
    std::istringstream words((*it)[1].str());
    for (std::string word; words >> word;) {
      std::smatch match;
      if (!std::regex_match(word, match, name)) break;
      documented.insert(match[1]);
    }
  }
  for (const auto& name : switches) EXPECT_TRUE(documented.count(name)) << name << " has no entry in OPTIONS";
}
