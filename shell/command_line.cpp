// Reading of the command line.
#include "shell/command_line.h"

#include "util/string_utils.h"

namespace {
// Reads the arguments from left to right into a CommandLine and neither prints nor exits; problems
// are left as text in its error field. ParseMinutes serves the two limits and turns down anything
// above this constant, 527040 minutes.
constexpr double kMaxMinutes = 366.0 * 24 * 60;
}  // namespace

bool ParseMinutes(const std::string& text, double& minutes) {
  double whole = 0;
  double scale = 1;
  bool digits = false;
  bool point = false;
  for (char ch : text) {
    if (ch == '.' && !point) {
      point = true;
    } else if (ch >= '0' && ch <= '9') {
      digits = true;
      if (point) {
        scale /= 10;
        // For "1.5" scale is 0.1 at the 5, so whole goes from 1 to 1.5.
        whole += (ch - '0') * scale;
      } else {
        whole = whole * 10 + (ch - '0');
        if (whole > kMaxMinutes) return false;
      }
    } else {
      return false;
    }
  }
  // The upper bound is tested again for the fraction: 527040.5 passes the loop and fails here.
  if (!digits || whole <= 0 || whole > kMaxMinutes) return false;
  minutes = whole;
  return true;
}

CommandLine ReadCommandLine(int argc, char** argv) {
  CommandLine result;
  auto note = [&result](const std::string& error) {
    if (result.error.empty()) result.error = error;
  };
  for (int i = 1; i < argc; ++i) {
    ShortStr word = LowerStr(ShortStr(argv[i]));
    if (word == "--ascii") result.ascii = true;
    if (word == "--silent") result.silent = true;
    if (word == "--cp437") result.encoding = TerminalEncoding::Cp437;
    if (word == "--utf8") result.encoding = TerminalEncoding::Utf8;
    if (word == "--telnet") result.telnet = true;
    if (word == "--music") result.music = true;
    if (word == "--door") {
      if (i + 1 < argc && argv[i + 1][0] != '\0') {
        // Taken from argv, not from word, so the path keeps its capitals; stepping i past it keeps
        // it from being read as a switch.
        result.door_file = argv[++i];
      } else {
        note("--door: the drop file's path is missing");
      }
    }
    if (word == "--time" || word == "--idle") {
      // ParseMinutes writes through this reference only on success, so a bad number leaves the
      // value as it was.
      double& minutes = word == "--time" ? result.time_minutes : result.idle_minutes;
      const std::string name = word.str();
      if (i + 1 >= argc) {
        note(name + ": the number of minutes is missing");
      } else if (!ParseMinutes(argv[++i], minutes)) {
        note(name + ": \"" + ShortStr(argv[i]).substr(0, 20).str() + "\" is not a number of minutes");
      }
    }
    if (word == "--help" || word == "/h" || word == "-h" || word == "help") {
      result.help = true;
      break;
    }
    // The word was lowered above, so -V arrives here as -v.
    if (word == "--version" || word == "-v") {
      result.version = true;
      break;
    }
  }
  return result;
}
