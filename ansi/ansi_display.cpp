// The screen display: reads a screen file in 4096-byte blocks and feeds it to
// the interpreter byte by byte, expanding pipe colour codes on the way, pausing
// every `pace` bytes of a block and asking the keyboard for the pace keys
// wherever one can have come.
#include "ansi/ansi_display.h"

#include "ansi/ansi_interpreter.h"
#include "console/console.h"
#include "util/file_access.h"
#include "util/pipe_code.h"
#include "util/string_utils.h"

namespace {

constexpr std::uint8_t kEndOfFile = '\x1a';
constexpr int kBlockSize = 4096;
constexpr std::uint16_t kPauseMs = 6;

// The screen file as a stream of bytes with their positions in their block.
// Past the end it answers 26 for ever, so the display loop needs no separate
// end test. Up to two bytes can be put back in front of the stream (the two
// bytes after a "|" that started no colour code); they keep the positions they
// were read at, also when the block has moved on since.
class TBlockReader {
 public:
  explicit TBlockReader(TFile& file) : file_(file) {}

  struct TByte {
    std::uint8_t value;
    int position;  // from 1 in its block
  };

  TByte Next() {
    if (pushed_ > 0) return pushed_back_[--pushed_];
    if (position_ >= count_) ReadBlock();
    ++position_;
    return {block_[position_ - 1], position_};
  }

  // Put back in reverse order: the last byte put back is taken first.
  void PutBack(TByte byte) { pushed_back_[pushed_++] = byte; }

 private:
  void ReadBlock() {
    int got = 0;
    if (!at_end_) ReadRetry(file_, block_, kBlockSize, got);
    if (got <= 0) {
      at_end_ = true;
      block_[0] = kEndOfFile;
      got = 1;
    }
    count_ = got;
    position_ = 0;
  }

  TFile& file_;
  std::uint8_t block_[kBlockSize];
  int count_ = 0;
  int position_ = 0;
  bool at_end_ = false;
  TByte pushed_back_[2];
  int pushed_ = 0;
};

// The next key, whole: an extended key is taken with its scan code, so that the
// code cannot reach the next reader as a letter of its own. Extended keys mean
// nothing to the drawing and come back as 0.
std::uint8_t TakeWholeKey() {
  const std::uint8_t key = GetKey();
  if (key == 0) GetKey();
  return key;
}

// Applies one key pressed during the drawing; answers false for Esc.
bool ApplyPaceKey(std::uint8_t key, std::int32_t& pace, std::string_view slash_pace) {
  switch (key) {
    case '\x1b': return false;
    case '*': pace = 20; break;
    case '+': pace += 3; break;
    case '-': pace -= 3; break;  // no lower limit: at 0 or below the pauses stop
    case '/': pace = StrToNum(ShortStr(slash_pace)); break;
    default: break;
  }
  return true;
}

}  // namespace

ShortStr PipeCodeToAnsi(int code) {
  // Foregrounds 0-15 and backgrounds 16-23, colours in PC order.
  static constexpr const char* kCodeText[24] = {
      "\x1b[0;30m", "\x1b[0;34m", "\x1b[0;32m", "\x1b[0;36m", "\x1b[0;31m", "\x1b[0;35m", "\x1b[0;33m", "\x1b[0;37m",
      "\x1b[1;30m", "\x1b[1;34m", "\x1b[1;32m", "\x1b[1;36m", "\x1b[1;31m", "\x1b[1;35m", "\x1b[1;33m", "\x1b[1;37m",
      "\x1b[40m",   "\x1b[44m",   "\x1b[42m",   "\x1b[46m",   "\x1b[41m",   "\x1b[45m",   "\x1b[43m",   "\x1b[47m",
  };
  if (code < 0 || code > 23) return ShortStr();
  ShortStr text(kCodeText[code]);
  // The reset in a dark foreground would turn the background black: put it back.
  if (code <= 7) text += kCodeText[16 + ((CurrentAttribute() >> 4) & 7)];
  return text;
}

void DisplayAnsiFile(std::string_view path, std::int32_t pace, std::string_view slash_pace) {
  TAnsiState state;
  AnsiReset(state);

  TFile file;
  AssignFile(file, path);
  if (!OpenRetry(file, 1, 0)) {
    WriteLineText("File " + std::string(path) + " not found.");
    return;
  }

  TBlockReader reader(file);
  bool stop = false;
  // The keyboard is asked only where a key can have come: before the first
  // byte, after each pause (the drawing's only waits), at each new block, and
  // again after every key taken, so that keys typed together are still taken
  // one per byte as they always were. Between those points the drawing runs
  // without waiting and nothing it draws has gone out yet.
  bool ask_keyboard = true;
  while (!stop) {
    const TBlockReader::TByte b = reader.Next();
    if ((ask_keyboard || b.position == 1) && KeyReady()) {
      if (!ApplyPaceKey(TakeWholeKey(), pace, slash_pace)) stop = true;
      ask_keyboard = true;
    } else {
      ask_keyboard = false;
    }
    if (pace > 0 && b.position % pace == 0) {
      SleepMs(kPauseMs);
      ask_keyboard = true;
    }
    if (b.value == kEndOfFile) break;
    if (b.value != '|') {
      AnsiFeedChar(state, b.value);
      continue;
    }
    // The pipe is examined before the interpreter sees it, whatever its state.
    const TBlockReader::TByte c1 = reader.Next();
    const TBlockReader::TByte c2 = reader.Next();
    const char chars[2] = {static_cast<char>(c1.value), static_cast<char>(c2.value)};
    const int code = PipeColourCode(std::string_view(chars, 2), kPipeDigitsOnly);
    if (code >= 0) {
      AnsiFeedText(state, PipeCodeToAnsi(code));
    } else {
      AnsiFeedChar(state, '|');
      reader.PutBack(c2);
      reader.PutBack(c1);
    }
  }
  CloseFile(file);
}

std::uint8_t WaitKey() { return GetKey(); }
