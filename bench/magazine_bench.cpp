// Measures the magazine as a reader runs it on a pseudo-terminal: the bytes and
// write calls sent per drawn screen, the CPU time used per minute while the main
// menu waits for a key (silent and with music, and beside it openmpt123 playing
// the same module), the time from start to the logo's first byte, and the peak
// resident memory. Figures come from the process's own counters in /proc.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ansi/ansi_display.h"
#include "console/console.h"
#include "console/cp437.h"
#include "harness.h"
#include "shell/screen_transition.h"
#include "util/platform.h"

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
           "--no-float", "--filter", "8", "--ramping", "-1", "--stereo", "100", "--repeat", "-1", "--", module.c_str(),
           static_cast<char*>(nullptr));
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
  double at;  // seconds since the epoch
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

// The writes of the timeline that fall in `window`, and their bytes.
std::vector<WriteEvent> WritesIn(const std::vector<WriteEvent>& all, const Window& window, long long& bytes) {
  std::vector<WriteEvent> in;
  bytes = 0;
  for (const WriteEvent& e : all)
    if (e.at >= window.from && e.at < window.to) {
      in.push_back(e);
      bytes += e.bytes;
    }
  return in;
}

void ReportTimeline(const char* encoding, const std::vector<WriteEvent>& all, const std::vector<Window>& windows) {
  std::printf("The magazine's session against the floor (%s output, from the write timeline):\n", encoding);
  std::printf("  %-26s %6s %8s %11s %8s %9s %9s %10s\n", "screen", "writes", "bytes", "floor bytes", "ratio",
              "9600 B/s", "one write", "key->last");
  for (const Window& w : windows) {
    long long bytes = 0;
    std::vector<WriteEvent> in = WritesIn(all, w, bytes);
    LinkFigures slow = ModelLink(in, 9600);
    LinkFigures one = ModelLink({WriteEvent{in.empty() ? 0 : in.front().at, bytes}}, 9600);
    char ratio[16] = "-";
    if (w.floor_bytes > 0) std::snprintf(ratio, sizeof ratio, "%.2f", double(bytes) / double(w.floor_bytes));
    char floor[24] = "-";
    if (w.floor_bytes > 0) std::snprintf(floor, sizeof floor, "%lld", w.floor_bytes);
    char latency[16] = "-";
    if (w.key_at > 0 && !in.empty()) std::snprintf(latency, sizeof latency, "%.1f ms", (in.back().at - w.key_at) * 1e3);
    std::printf("  %-26s %6zu %8lld %11s %8s %8.2fs %8.2fs %10s\n", w.name, in.size(), bytes, floor, ratio,
                slow.seconds, one.seconds, latency);
  }
  std::printf("Modelled ssh link, every write a record (floor: the same bytes in one write):\n");
  std::printf("  %-26s %9s %9s %9s %9s %9s %9s\n", "screen", "packets", "wire B", "floor pk", "floor B", "56k s",
              "floor 56k");
  for (const Window& w : windows) {
    long long bytes = 0;
    std::vector<WriteEvent> in = WritesIn(all, w, bytes);
    LinkFigures link = ModelLink(in, 56000);
    LinkFigures one = ModelLink({WriteEvent{in.empty() ? 0 : in.front().at, bytes}}, 56000);
    std::printf("  %-26s %9lld %9lld %9lld %9lld %8.2fs %8.2fs\n", w.name, link.packets, link.wire, one.packets,
                one.wire, link.seconds, one.seconds);
  }
}

// The part of a screen file that is drawn (up to its end-of-file byte), in
// the output's encoding: the floor of a screen is this sent in one write.
long long FileFloor(const std::string& name, bool utf8) {
  std::ifstream in(std::string(VESK_RESOURCE_DIR) + "/" + name, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t end = bytes.find('\x1a');
  if (end != std::string::npos) bytes.resize(end);
  if (!utf8) return static_cast<long long>(bytes.size());
  std::string translated;
  for (char ch : bytes) {
    auto byte = static_cast<std::uint8_t>(ch);
    if (byte < 128)
      translated.push_back(ch);
    else
      AppendUtf8(translated, Cp437ToUnicode(byte));
  }
  return static_cast<long long>(translated.size());
}

// The bytes of an SGR that names a foreground and a background, "\e[97;40m":
// the least one colour change costs.
constexpr long long kColourChange = 8;

std::size_t GlyphBytes(std::uint32_t glyph, bool utf8) {
  if (!utf8 || glyph < 0x80) return 1;
  return glyph < 0x800 ? 2 : 3;
}

// What the reader sees: every cell's glyph and colours.
struct Cells {
  std::uint32_t glyph[25][80] = {};
  int attr[25][80] = {};
};
Cells Snapshot(const e2e::Terminal& term) {
  Cells cells;
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) {
      cells.glyph[y - 1][x - 1] = term.Glyph(x, y);
      cells.attr[y - 1][x - 1] = term.Attr(x, y);
    }
  return cells;
}
bool LookAlike(const Cells& a, const Cells& b, int x, int y) {
  if (a.glyph[y][x] != b.glyph[y][x]) return false;
  if (a.glyph[y][x] == ' ' || a.glyph[y][x] == 0) return (a.attr[y][x] >> 4) == (b.attr[y][x] >> 4);
  return a.attr[y][x] == b.attr[y][x];
}
// The floor of a change that has no file: each cell that changes as its glyph,
// one colour change wherever the colours of the changed cells change, and no
// cursor move at all (which no real change of scattered cells can reach).
long long ChangeFloor(const Cells& before, const Cells& after, bool utf8, int first_row = 1, int last_row = 25) {
  long long bytes = 0;
  int colours = -1;
  for (int y = first_row - 1; y < last_row; ++y)
    for (int x = 0; x < 80; ++x) {
      if (LookAlike(before, after, x, y)) continue;
      bytes += static_cast<long long>(GlyphBytes(after.glyph[y][x], utf8));
      const bool blank = after.glyph[y][x] == ' ' || after.glyph[y][x] == 0;
      const bool same =
          colours >= 0 && (blank ? (colours >> 4) == (after.attr[y][x] >> 4) : colours == after.attr[y][x]);
      if (!same) {
        bytes += kColourChange;
        colours = after.attr[y][x];
      }
    }
  return bytes;
}
Cells BlankPage() {
  Cells cells;
  for (auto& row : cells.glyph)
    for (auto& glyph : row) glyph = ' ';
  return cells;
}

// The credit under the logo glows in three colours per letter: the floor of
// each step is one colour change and its glyph.
constexpr long long kCreditSteps = 20 * 3;

int RunTimeline(const std::string& dir, bool utf8) {
  const char* encoding = utf8 ? "UTF-8" : "code page 437";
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
  options.utf8 = utf8;
  options.args = {"-f",          "-qq", "-ttt", "-e",          "trace=write", "-e",
                  "signal=none", "-o",  log,    dir + "/vesk", "--silent",    utf8 ? "--utf8" : "--cp437"};
  std::vector<Window> windows;
  double started = EpochSeconds();
  e2e::Terminal term(options);
  if (!term.WaitForText("ansi by Pallid/Qent!", 30000)) return 1;
  double logo_end = EpochSeconds();
  windows.push_back(
      {"logo and credit", started, logo_end, FileFloor("logo.ans", utf8) + kCreditSteps * (kColourChange + 1), 0});
  if (!term.WaitForText("e x i t", 30000)) return 1;
  term.Pump(300);
  double menu_end = EpochSeconds();
  // A wipe picked at random runs before the menu and the catalogue: these two
  // rows hold it and have no floor of their own (the screens and the wipes
  // apart are in the table above).
  windows.push_back({"wipe, main menu, lightbar", logo_end + 1.0, menu_end, 0, 0});
  term.Pump(5000);
  double wave_end = EpochSeconds();
  windows.push_back({"idle wave, 5 s", menu_end, wave_end, 0, 0});
  // Each step: its keys, what shows when it is done, and its floor from what
  // the screen showed before and after.
  auto step = [&](const char* name, const std::string& keys, const std::string& wait_for, int settle_ms,
                  const std::function<long long(const Cells&, const Cells&)>& floor) {
    const Cells before = Snapshot(term);
    double at = EpochSeconds();
    term.Type(keys);
    if (!wait_for.empty() && !term.WaitForText(wait_for, 20000)) return false;
    term.Pump(settle_ms);
    windows.push_back({name, at, EpochSeconds(), floor(before, Snapshot(term)), at});
    return true;
  };
  auto no_floor = [](const Cells&, const Cells&) { return 0LL; };
  auto changed = [utf8](const Cells& before, const Cells& after) { return ChangeFloor(before, after, utf8); };
  if (!step("wipe and catalogue", "\x1b[B\r", "da news", 600, no_floor)) return 1;
  if (!step("article header and page", "\r", "news from the scene", 800,
            [utf8](const Cells&, const Cells& after) { return ChangeFloor(BlankPage(), after, utf8); }))
    return 1;
  if (!step("page down", "\x1b[6~", "", 600, changed)) return 1;
  // A line down: the floor is the one row that comes into view.
  if (!step("line down", "\x1b[B", "", 600,
            [utf8](const Cells&, const Cells& after) { return ChangeFloor(BlankPage(), after, utf8, 22, 22); }))
    return 1;
  if (!step("help window (F1)", "\x1bOP", "CTRL + S", 600, changed)) return 1;
  if (!step("its restore", " ", "", 600, changed)) return 1;
  term.Type("\x1b");
  term.Pump(1500);
  term.Type("x");
  term.WaitExit(10000);
  const std::vector<WriteEvent> all = ReadTimeline(log);
  ReportTimeline(encoding, all, windows);
  // The idle wave on its own.
  long long wave_bytes = 0;
  const std::vector<WriteEvent> wave = WritesIn(all, windows[2], wave_bytes);
  const double seconds = wave_end - menu_end;
  std::printf(
      "Idle wave of the main menu: %.1f writes and %.0f bytes a second (floor: one write per 60 ms step, 16.7)\n",
      double(wave.size()) / seconds, double(wave_bytes) / seconds);
  return 0;
}

// The screens and the wipes one by one, each on its own, drawn by the
// magazine's own display and wipes at their real pace onto a console on a
// pseudo-terminal, with every write recorded where it is made.
std::vector<WriteEvent> g_recorded;
std::string g_stream;  // every byte written, for VESK_BENCH_DUMP_DIR
std::size_t RecordWrite(int, const unsigned char* bytes, std::size_t count) {
  g_recorded.push_back(WriteEvent{EpochSeconds(), static_cast<long long>(count)});
  g_stream.append(reinterpret_cast<const char*>(bytes), count);
  return count;
}
unsigned g_pauses = 0;
void CountedSleep(unsigned milliseconds) {
  ++g_pauses;
  SleepMilliseconds(milliseconds);
}

// Cells of the page that do not show as a blank on black.
long long CellsNotBlack() {
  long long cells = 0;
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) {
      const auto byte = static_cast<std::uint8_t>(CellChar(x, y));
      const bool blank = byte == ' ' || byte < 32 || byte == 127;
      if (!blank || (CellAttr(x, y) >> 4) != 0) ++cells;
    }
  return cells;
}

struct Measured {
  std::string name;
  long long bytes, floor;
  std::size_t writes;
  unsigned pauses;
  double drawn_in;  // from the first write to the last: the pace the reader sees
  LinkFigures slow, fast, slow_floor, fast_floor;
};

// VESK_BENCH_DUMP_DIR names a folder where each row's bytes are left, to be read.
void Dump(const std::string& name, bool utf8, std::size_t first_byte) {
  const char* dir = std::getenv("VESK_BENCH_DUMP_DIR");
  if (!dir || !*dir) return;
  std::string file = std::string(dir) + "/" + name + (utf8 ? ".utf8" : ".cp437");
  std::replace(file.begin() + static_cast<long>(std::strlen(dir)) + 1, file.end(), ' ', '_');
  std::ofstream(file, std::ios::binary) << g_stream.substr(first_byte);
}

void Finish(Measured& row, std::size_t first_write) {
  ServiceConsole();  // what is still queued goes out, as at the next wait
  std::vector<WriteEvent> in(g_recorded.begin() + static_cast<long>(first_write), g_recorded.end());
  row.writes = in.size();
  row.bytes = 0;
  for (const WriteEvent& e : in) row.bytes += e.bytes;
  const double at = in.empty() ? 0 : in.front().at;
  row.drawn_in = in.empty() ? 0 : in.back().at - at;
  row.slow = ModelLink(in, 9600);
  row.fast = ModelLink(in, 56000);
  row.slow_floor = ModelLink({WriteEvent{at, row.floor}}, 9600);
  row.fast_floor = ModelLink({WriteEvent{at, row.floor}}, 56000);
}

int RunScreens(bool utf8) {
  int keys[2];
  if (pipe(keys) != 0) return 1;
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 1;
  int page = open(ptsname(master), O_RDWR | O_NOCTTY);
  if (page < 0) return 1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ioctl(master, TIOCSWINSZ, &size);
  SetOutputWriter(RecordWrite);
  SetInputDescriptor(keys[0]);
  InitConsole();
  ConOut = new TOutput(true, page);
  ConIn = new TInput();
  ConOut->SetUtf8(utf8);
  ResetTerminal();
  ConOut->SetLeanOutput(true);
  SleepHook = CountedSleep;
  const std::string dir = VESK_RESOURCE_DIR;

  std::vector<Measured> rows;
  auto screen = [&](const char* name, const char* file, std::int32_t pace) {
    ClearConsole();
    ServiceConsole();
    Measured row{name, 0, FileFloor(file, utf8), 0, 0, 0, {}, {}, {}, {}};
    const std::size_t first = g_recorded.size();
    const std::size_t first_byte = g_stream.size();
    g_pauses = 0;
    DisplayAnsiFile(dir + "/" + file, pace);
    row.pauses = g_pauses;
    Finish(row, first);
    Dump(name, utf8, first_byte);
    rows.push_back(row);
  };
  auto wipe = [&](const char* name, void (*run)()) {
    ClearConsole();
    DisplayAnsiFile(dir + "/menu.ans", 10000);
    ServiceConsole();
    Measured row{name, 0, CellsNotBlack() + kColourChange, 0, 0, 0, {}, {}, {}, {}};
    const std::size_t first = g_recorded.size();
    const std::size_t first_byte = g_stream.size();
    g_pauses = 0;
    run();
    row.pauses = g_pauses;
    Finish(row, first);
    Dump(name, utf8, first_byte);
    rows.push_back(row);
  };
  screen("logo (pace 30)", "logo.ans", 30);
  screen("main menu", "menu.ans", 1000);
  screen("articles catalogue", "articles.ans", 1000);
  screen("article header", "article_hdr.ans", 1000);
  screen("help screen (pace 30)", "help.ans", 30);
  wipe("column wipe", WipeColumns);
  wipe("row wipe", WipeRows);
  wipe("quarter wipe", WipeQuarters);

  std::printf(
      "Each screen and each wipe on its own (%s output; the floor of a screen is its file %sin one write, "
      "of a wipe each cell it blanks as one byte after one colour change):\n",
      utf8 ? "UTF-8" : "code page 437", utf8 ? "translated to UTF-8 " : "");
  std::printf("  %-22s %6s %7s %8s %8s %6s %8s %9s %9s %9s %9s\n", "screen", "writes", "pauses", "bytes", "floor",
              "ratio", "drawn in", "9600 B/s", "floor", "56k B/s", "floor");
  for (const Measured& row : rows)
    std::printf("  %-22s %6zu %7u %8lld %8lld %6.2f %7.2fs %8.2fs %8.2fs %8.2fs %8.2fs\n", row.name.c_str(), row.writes,
                row.pauses, row.bytes, row.floor, double(row.bytes) / double(row.floor), row.drawn_in, row.slow.seconds,
                row.slow_floor.seconds, row.fast.seconds, row.fast_floor.seconds);

  SleepHook = SleepMilliseconds;
  delete ConOut;
  delete ConIn;
  ConOut = nullptr;
  ConIn = nullptr;
  SetOutputWriter(nullptr);
  SetInputDescriptor(0);
  for (int fd : {keys[0], keys[1], page, master}) close(fd);
  return 0;
}
}  // namespace

// VESK_BENCH_SCREENS_ONLY: only the screens and wipes one by one, which need
// no run of the magazine.
int main() {
  std::string dir = e2e::MakeTempDir("bench");
  const bool screens_only = std::getenv("VESK_BENCH_SCREENS_ONLY") != nullptr;
  int failed = RunScreens(true);
  if (!failed) failed = RunScreens(false);
  if (!failed && !screens_only) failed = RunTimeline(dir, true);
  if (!failed && !screens_only) failed = RunTimeline(dir, false);
  if (!failed && !screens_only) failed = RunSilent(dir);
  if (!failed && !screens_only) failed = RunWithMusic(dir);
  e2e::RemoveTree(dir);
  if (failed) std::fprintf(stderr, "the magazine did not reach a screen in time\n");
  return failed;
}
