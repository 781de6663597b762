// Measures the magazine as a reader runs it on a pseudo-terminal: the bytes and
// write calls sent per drawn screen, the CPU time used per minute while the main
// menu waits for a key (silent and with music, and beside it openmpt123 playing
// the same module), the time from start to the logo's first byte, and the peak
// resident memory. Figures come from the process's own counters in /proc.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

struct IoCounters {
  long long write_calls = 0;
  long long bytes_written = 0;
};

IoCounters ReadIo(pid_t pid) {
  IoCounters counters;
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "syscw:") counters.write_calls = value;
    if (key == "wchar:") counters.bytes_written = value;
  }
  return counters;
}

double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // Fields after the command name, which is in parentheses and may hold blanks.
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int index = 3; rest >> field; ++index) {
    if (index == 14) utime = std::stoll(field);
    if (index == 15) {
      stime = std::stoll(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long PeakRssKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
    status.ignore(1 << 16, '\n');
  }
  return 0;
}

double NowSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void Report(const char* screen, const IoCounters& before, const IoCounters& after) {
  std::printf("  %-28s %8lld bytes  %6lld write calls\n", screen, after.bytes_written - before.bytes_written,
              after.write_calls - before.write_calls);
}

void IdleCpu(e2e::Terminal& term, const char* what, int seconds) {
  double cpu_before = CpuSeconds(term.Pid());
  double wall_before = NowSeconds();
  term.Pump(seconds * 1000);
  double cpu = CpuSeconds(term.Pid()) - cpu_before;
  double wall = NowSeconds() - wall_before;
  std::printf("  %-28s %.2f s of CPU per minute (%.1f s measured)\n", what, cpu * 60.0 / wall, wall);
}

int RunSilent(const std::string& dir) {
  e2e::Options options;
  options.program_dir = dir;
  options.args = {"--silent", "--utf8"};
  double started = NowSeconds();
  e2e::Terminal term(options);
  // The logo's first glyph: the first block or shade character sent (as UTF-8).
  if (!term.WaitFor([&] { return term.Output().find("\xE2\x96") != std::string::npos; }, 20000)) return 1;
  double first_logo_byte = NowSeconds() - started;
  IoCounters at_logo_start = ReadIo(term.Pid());
  if (!term.WaitForText("ansi by Pallid/Qent!", 20000)) return 1;
  IoCounters at_logo_end = ReadIo(term.Pid());
  if (!term.WaitForText("e x i t", 20000)) return 1;
  term.Pump(500);
  IoCounters at_menu = ReadIo(term.Pid());

  std::printf("Screens (silent run, UTF-8 output):\n");
  Report("logo with typed credit", at_logo_start, at_logo_end);
  Report("wipe + main menu + lightbar", at_logo_end, at_menu);
  IdleCpu(term, "main menu waiting (silent)", 20);

  // Articles catalogue, then the first article.
  term.Type("\x1b[B\r");
  if (!term.WaitForText("da news", 20000)) return 1;
  term.Pump(500);
  IoCounters at_catalogue = ReadIo(term.Pid());
  term.Type("\r");
  if (!term.WaitForText("news from the scene", 20000)) return 1;
  term.Pump(800);
  IoCounters at_article = ReadIo(term.Pid());
  Report("article header + first page", at_catalogue, at_article);
  term.Type("\x1b[6~");
  term.Pump(800);
  Report("article page down", at_article, ReadIo(term.Pid()));

  std::printf("Start-up:\n  time to the logo's first byte  %.3f s\n", first_logo_byte);
  std::printf("Memory:\n  peak resident set              %ld KB\n", PeakRssKb(term.Pid()));
  term.Type("x");
  term.WaitExit(10000);
  return 0;
}

// openmpt123 plays `module` as a plain player: it renders 16-bit stereo at
// 44100 with the magazine's settings (8-tap interpolation, default ramping,
// full stereo, looping) to a pipe that this process drains at the pace of real
// playback, so it works as hard as it would for a sound card.
void Openmpt123Cpu(const std::string& module, int seconds) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return;
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(pipe_ends[1], 1);
    dup2(null, 2);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    execlp("openmpt123", "openmpt123", "--batch", "--stdout", "--quiet", "--samplerate", "44100", "--channels", "2",
           "--no-float", "--filter", "8", "--ramping", "-1", "--stereo", "100", "--repeat", "-1", "--",
           module.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipe_ends[1]);
  if (pid < 0) {
    close(pipe_ends[0]);
    return;
  }
  constexpr double kBytesPerSecond = 44100.0 * 4;
  std::vector<char> buffer(1 << 16);
  const double started = NowSeconds();
  double consumed = 0.0, cpu_before = 0.0, wall_before = 0.0;
  bool measuring = false, ended = false;
  while (!ended) {
    double now = NowSeconds();
    // A second of warming up, as the magazine gets before its measurement.
    if (!measuring && now - started >= 1.0) {
      measuring = true;
      cpu_before = CpuSeconds(pid);
      wall_before = now;
    }
    if (measuring && now - wall_before >= seconds) break;
    double due = (now - started) * kBytesPerSecond - consumed;
    while (due >= 4.0) {
      ssize_t got = read(pipe_ends[0], buffer.data(), std::min(buffer.size(), static_cast<std::size_t>(due)));
      if (got <= 0) {
        ended = true;
        break;
      }
      consumed += static_cast<double>(got);
      due -= static_cast<double>(got);
    }
    usleep(10000);
  }
  double cpu = CpuSeconds(pid) - cpu_before;
  double wall = NowSeconds() - wall_before;
  kill(pid, SIGTERM);
  close(pipe_ends[0]);
  waitpid(pid, nullptr, 0);
  if (ended || !measuring)
    std::printf("  openmpt123 could not play the module (is it installed?)\n");
  else
    std::printf("  %-28s %.2f s of CPU per minute (%.1f s measured)\n", "openmpt123, same module", cpu * 60.0 / wall,
                wall);
}

int RunWithMusic(const std::string& dir) {
  e2e::Options options;
  options.program_dir = dir;
  options.args = {"--utf8"};
  options.env = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", dir + "/audio.raw"}};
  e2e::Terminal term(options);
  if (!term.WaitForText("e x i t", 30000)) return 1;
  term.Pump(1000);
  std::printf("Music (SDL's file-writing driver, real-time pace):\n");
  IdleCpu(term, "main menu, music1 playing", 20);
  std::printf("  peak resident set with music   %ld KB\n", PeakRssKb(term.Pid()));
  // The module the magazine plays, kept for openmpt123: the magazine removes
  // its copy when it ends.
  const std::string module = dir + "/played.xm";
  {
    std::ifstream in(dir + "/music.mod", std::ios::binary);
    std::ofstream out(module, std::ios::binary);
    out << in.rdbuf();
  }
  term.Type("x");
  term.WaitExit(10000);
  Openmpt123Cpu(module, 20);
  return 0;
}

}  // namespace

int main() {
  std::string dir = e2e::MakeTempDir("bench");
  int failed = RunSilent(dir);
  if (!failed) failed = RunWithMusic(dir);
  e2e::RemoveTree(dir);
  if (failed) std::fprintf(stderr, "the magazine did not reach a screen in time\n");
  return failed;
}
