// Measures the magazine as a reader runs it on a pseudo-terminal: the bytes and
// write calls sent per drawn screen, the CPU time used per minute while the main
// menu waits for a key (silent and with music, and beside it openmpt123 playing
// the same module), the time from start to the logo's first byte, and the peak
// resident memory. Figures come from the process's own counters in /proc.
#include <fcntl.h>
#include <sys/stat.h>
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


// The write timeline of a run, taken by strace: every write to the screen with
// its time, so that each drawn screen can be set beside its floor (the screen
// file in one write) and a slow link modelled on it.
struct WriteEvent {
  double at;          // seconds since the epoch
  long long bytes;
};

double EpochSeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::vector<WriteEvent> ReadTimeline(const std::string& log) {
  std::vector<WriteEvent> events;
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    // "<pid> <seconds.micro> write(1, ..., N) = N"
    std::size_t call = line.find(" write(1, ");
    std::size_t result = line.rfind(") = ");
    if (call == std::string::npos || result == std::string::npos) continue;
    std::istringstream head(line.substr(0, call));
    std::string first, second;
    head >> first >> second;
    const std::string& stamp = second.empty() ? first : second;
    WriteEvent event{};
    event.at = std::atof(stamp.c_str());
    event.bytes = std::atoll(line.c_str() + result + 4);
    if (event.bytes > 0) events.push_back(event);
  }
  return events;
}

struct Window {
  const char* name;
  double from, to;
  long long floor_bytes;  // the screen's own bytes (its file), 0 when it has none
  double key_at;          // when the key that starts it was typed, 0 for none
};

// An ssh link: every write is one record with 40 bytes of framing (the ssh
// packet's length, padding and MAC, and the TCP/IP headers), the records queue
// on a line of `rate` bytes a second, and each arrives half a 50 ms round trip
// after it has been sent. Answers the packets, the wire bytes and the time from
// the first write to the last arrival.
struct LinkFigures {
  long long packets = 0, wire = 0;
  double seconds = 0;
};
LinkFigures ModelLink(const std::vector<WriteEvent>& writes, double rate) {
  LinkFigures figures;
  if (writes.empty()) return figures;
  double free_at = writes.front().at, last = 0;
  for (const WriteEvent& w : writes) {
    long long on_wire = w.bytes + 40 * ((w.bytes + 1447) / 1448);
    figures.packets += (w.bytes + 1447) / 1448;
    figures.wire += on_wire;
    double start = std::max(free_at, w.at);
    free_at = start + static_cast<double>(on_wire) / rate;
    last = free_at + 0.025;
  }
  figures.seconds = last - writes.front().at;
  return figures;
}

void ReportTimeline(const std::vector<WriteEvent>& all, const std::vector<Window>& windows) {
  std::printf("Screens against their floor (UTF-8 output, from the write timeline):\n");
  std::printf("  %-26s %6s %8s %11s %8s %9s %9s %10s\n", "screen", "writes", "bytes", "floor bytes", "ratio",
              "9600 B/s", "one write", "key->last");
  for (const Window& w : windows) {
    std::vector<WriteEvent> in;
    long long bytes = 0;
    for (const WriteEvent& e : all)
      if (e.at >= w.from && e.at < w.to) {
        in.push_back(e);
        bytes += e.bytes;
      }
    LinkFigures slow = ModelLink(in, 9600);
    LinkFigures one = ModelLink({WriteEvent{in.empty() ? 0 : in.front().at, bytes}}, 9600);
    char ratio[16] = "-";
    if (w.floor_bytes > 0) std::snprintf(ratio, sizeof ratio, "%.2f", double(bytes) / double(w.floor_bytes));
    char latency[16] = "-";
    if (w.key_at > 0 && !in.empty()) std::snprintf(latency, sizeof latency, "%.1f ms", (in.back().at - w.key_at) * 1e3);
    std::printf("  %-26s %6zu %8lld %11lld %8s %8.2fs %8.2fs %10s\n", w.name, in.size(), bytes, w.floor_bytes, ratio,
                slow.seconds, one.seconds, latency);
  }
  std::printf("Modelled ssh link, every write a record (floor: the same bytes in one write):\n");
  std::printf("  %-26s %9s %9s %9s %9s %9s %9s\n", "screen", "packets", "wire B", "floor pk", "floor B", "56k s",
              "floor 56k");
  for (const Window& w : windows) {
    std::vector<WriteEvent> in;
    long long bytes = 0;
    for (const WriteEvent& e : all)
      if (e.at >= w.from && e.at < w.to) {
        in.push_back(e);
        bytes += e.bytes;
      }
    LinkFigures link = ModelLink(in, 56000);
    LinkFigures one = ModelLink({WriteEvent{in.empty() ? 0 : in.front().at, bytes}}, 56000);
    std::printf("  %-26s %9lld %9lld %9lld %9lld %8.2fs %8.2fs\n", w.name, link.packets, link.wire, one.packets,
                one.wire, link.seconds, one.seconds);
  }
}

long long FileBytes(const std::string& name) {
  std::ifstream in(std::string(VESK_RESOURCE_DIR) + "/" + name, std::ios::binary | std::ios::ate);
  long long size = in ? static_cast<long long>(in.tellg()) : 0;
  return size;
}

int RunTimeline(const std::string& dir) {
  const std::string log = dir + "/writes.log";
  {
    // VESK_BENCH_EXECUTABLE measures another build of the magazine (an older one, for a before and after).
    const char* other = std::getenv("VESK_BENCH_EXECUTABLE");
    std::ifstream in(other && *other ? other : e2e::VeskExecutable(), std::ios::binary);
    std::ofstream out(dir + "/vesk", std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
  }
  chmod((dir + "/vesk").c_str(), 0755);
  e2e::Options options;
  options.program_dir = dir;
  options.program = "/usr/bin/strace";
  options.args = {"-f", "-qq", "-ttt", "-e", "trace=write", "-e", "signal=none", "-o", log, dir + "/vesk", "--silent",
                  "--utf8"};
  std::vector<Window> windows;
  double started = EpochSeconds();
  e2e::Terminal term(options);
  if (!term.WaitForText("ansi by Pallid/Qent!", 30000)) return 1;
  double logo_end = EpochSeconds();
  windows.push_back({"logo and credit", started, logo_end, FileBytes("logo.ans"), 0});
  if (!term.WaitForText("e x i t", 30000)) return 1;
  term.Pump(300);
  double menu_end = EpochSeconds();
  windows.push_back({"wipe, main menu, lightbar", logo_end + 1.0, menu_end, FileBytes("menu.ans"), 0});
  term.Pump(5000);
  double wave_end = EpochSeconds();
  windows.push_back({"idle wave, 5 s", menu_end, wave_end, 0, 0});
  auto step = [&](const char* name, const std::string& keys, const std::string& wait_for, int settle_ms,
                  long long floor) {
    double at = EpochSeconds();
    term.Type(keys);
    if (!wait_for.empty() && !term.WaitForText(wait_for, 20000)) return false;
    term.Pump(settle_ms);
    windows.push_back({name, at, EpochSeconds(), floor, at});
    return true;
  };
  if (!step("wipe and catalogue", "\x1b[B\r", "da news", 600, FileBytes("articles.ans"))) return 1;
  if (!step("article header and page", "\r", "news from the scene", 800, FileBytes("article_hdr.ans"))) return 1;
  if (!step("page down", "\x1b[6~", "", 600, 0)) return 1;
  if (!step("line down", "\x1b[B", "", 600, 0)) return 1;
  if (!step("help window (F1)", "\x1bOP", "CTRL + S", 600, 0)) return 1;
  if (!step("its restore", " ", "", 600, 0)) return 1;
  term.Type("\x1b");
  term.Pump(1500);
  term.Type("x");
  term.WaitExit(10000);
  ReportTimeline(ReadTimeline(log), windows);
  // The idle wave on its own.
  std::vector<WriteEvent> all = ReadTimeline(log);
  long long wave_writes = 0, wave_bytes = 0;
  for (const WriteEvent& e : all)
    if (e.at >= menu_end && e.at < wave_end) {
      ++wave_writes;
      wave_bytes += e.bytes;
    }
  const double seconds = wave_end - menu_end;
  std::printf("Idle wave of the main menu: %.1f writes and %.0f bytes a second (floor: one write per 60 ms step, 16.7)\n",
              double(wave_writes) / seconds, double(wave_bytes) / seconds);
  return 0;
}
}  // namespace

int main() {
  std::string dir = e2e::MakeTempDir("bench");
  int failed = RunSilent(dir);
  if (!failed) failed = RunTimeline(dir);
  if (!failed) failed = RunWithMusic(dir);
  e2e::RemoveTree(dir);
  if (failed) std::fprintf(stderr, "the magazine did not reach a screen in time\n");
  return failed;
}
