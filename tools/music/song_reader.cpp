// Song description reader.
//
//   title "name"            format xm|s3m|it      output file.xm
//   channels N  speed N  tempo N  globalvolume N  mixvolume N
//   size BYTES  fill INSTRUMENT                   chanpan P P P ...
//   message "a line"        (repeatable)
//   instrument KEY "module name" ... end          recipe lines: key value
//   phrase NAME [INSTRUMENT] tokens... end        one token per row
//   pattern NAME [rows N] [like BASE] ... end     starts as a copy of BASE
//     CH [@ROW] item...                           items: PHRASE[+-T][%VOL][*N], _N
//                                                 (%VOL: the notes at VOL/64 of their level)
//     CH clear                                    empties a channel (of the copy)
//   order NAME[*N] ...
//
// A row token is a note ("C-5", "==" release, "^^" cut) or "." followed by
// comma-separated parts: "@inst", "vNN" (volume), or an effect mnemonic with
// a hexadecimal parameter ("arp37", "vsl04"). "tok*N" repeats a token.
#include "song_reader.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace vesk::music {
namespace {

struct Mnemonic {
  const char* name;
  EffectKind kind;
};

// ParseToken takes the first entry that begins a token part. All names here have three letters and
// differ, so their order doesn't matter; a name that is the start of another would have to come
// after the longer one.
constexpr Mnemonic kEffects[] = {
    {"arp", EffectKind::Arpeggio},
    {"pup", EffectKind::PortaUp},
    {"pdn", EffectKind::PortaDown},
    {"gli", EffectKind::TonePorta},
    {"vib", EffectKind::Vibrato},
    {"gvs", EffectKind::TonePortaVolumeSlide},
    {"vvs", EffectKind::VibratoVolumeSlide},
    {"trm", EffectKind::Tremolo},
    {"vsl", EffectKind::VolumeSlide},
    {"fvu", EffectKind::FineVolumeUp},
    {"fvd", EffectKind::FineVolumeDown},
    {"ofs", EffectKind::SampleOffset},
    {"pan", EffectKind::Panning},
    {"spd", EffectKind::Speed},
    {"bpm", EffectKind::Tempo},
    {"cut", EffectKind::NoteCut},
    {"dly", EffectKind::NoteDelay},
    {"rtg", EffectKind::Retrigger},
    {"gvl", EffectKind::GlobalVolume},
};

struct PhraseDef {
  std::vector<Cell> cells;
};

// Reads the description in one pass, line by line, with block_ telling which handler gets the next
// line. Names are looked up as they are met, so an instrument must be defined before a phrase uses
// it, and a phrase or pattern before a pattern or order line does. The instrument or pattern being
// filled is the last one in its vector.
class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}

  // Blank and comment lines still count, so the line numbers in errors match the text. The
  // required entries are checked after the last line, since they may come in any order.
  Song Read() {
    std::istringstream in(text_);
    std::string line;
    while (std::getline(in, line)) {
      ++lineNumber_;
      auto words = Split(line);
      if (words.empty()) continue;
      if (block_ == Block::None) {
        // "end" is tested before the block handlers see the line, so it closes any kind of block
        // and can't serve as a recipe key.
        TopLevel(words);
      } else if (words[0] == "end") {
        block_ = Block::None;
      } else if (block_ == Block::Instrument) {
        InstrumentLine(words);
      } else if (block_ == Block::Phrase) {
        PhraseLine(words);
      } else {
        PatternLine(words);
      }
    }
    if (block_ != Block::None) Fail("missing end");
    if (song_.order.empty()) Fail("no order list");
    if (song_.title.empty()) Fail("no title");
    if (song_.output.empty()) Fail("no output file");
    return song_;
  }

 private:
  enum class Block { None, Instrument, Phrase, Pattern };

  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("line " + std::to_string(lineNumber_) + ": " + what);
  }

  // Splits on blanks, keeps "quoted text" whole and drops # comments.
  std::vector<std::string> Split(const std::string& line) const {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
      char c = line[i];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i;
      } else if (c == '#') {
        // A # starts a comment at the beginning of a word only. Inside a word it is ordinary text,
        // which is what lets a note such as C#5 through.
        break;
      } else if (c == '"') {
        size_t end = line.find('"', i + 1);
        if (end == std::string::npos) Fail("unterminated quote");
        words.push_back(line.substr(i + 1, end - i - 1));
        i = end + 1;
      } else {
        size_t end = line.find_first_of(" \t\r", i);
        if (end == std::string::npos) end = line.size();
        words.push_back(line.substr(i, end - i));
        i = end;
      }
    }
    return words;
  }

  // Takes a whole decimal word, with an optional sign. The count of used characters catches
  // trailing text: "12x" would otherwise read as 12.
  int Number(const std::string& word) const {
    try {
      size_t used = 0;
      int value = std::stoi(word, &used, 10);
      if (used != word.size()) Fail("not a number: " + word);
      return value;
    } catch (const std::logic_error&) {
      // std::stoi reports both non-numbers and overflow with kinds of logic_error. Fail throws a
      // runtime_error, so the call inside the try block passes this handler untouched.
      Fail("not a number: " + word);
    }
  }

  // The count includes the keyword itself: Expect(w, 2) means one value.
  void Expect(const std::vector<std::string>& words, size_t count) const {
    if (words.size() != count) Fail("'" + words[0] + "' takes " + std::to_string(count - 1) + " value(s)");
  }

  void TopLevel(const std::vector<std::string>& w) {
    const std::string& key = w[0];
    if (key == "title") {
      Expect(w, 2);
      song_.title = w[1];
    } else if (key == "format") {
      Expect(w, 2);
      if (w[1] == "xm")
        song_.format = Format::Xm;
      else if (w[1] == "s3m")
        song_.format = Format::S3m;
      else if (w[1] == "it")
        song_.format = Format::It;
      else
        Fail("unknown format " + w[1]);
    } else if (key == "output") {
      Expect(w, 2);
      if (w[1].find('/') != std::string::npos) Fail("output is a plain file name");
      song_.output = w[1];
    } else if (key == "channels") {
      Expect(w, 2);
      song_.channels = Number(w[1]);
      if (song_.channels < 1 || song_.channels > 32) Fail("1 to 32 channels");
    } else if (key == "speed") {
      Expect(w, 2);
      song_.speed = Number(w[1]);
    } else if (key == "tempo") {
      Expect(w, 2);
      song_.tempo = Number(w[1]);
    } else if (key == "globalvolume") {
      Expect(w, 2);
      song_.globalVolume = Number(w[1]);
    } else if (key == "mixvolume") {
      Expect(w, 2);
      song_.mixVolume = Number(w[1]);
    } else if (key == "size") {
      Expect(w, 2);
      song_.targetSize = Number(w[1]);
    } else if (key == "fill") {
      Expect(w, 2);
      song_.fillInstrument = w[1];
    } else if (key == "message") {
      Expect(w, 2);
      if (!song_.message.empty()) song_.message += '\n';
      song_.message += w[1];
    } else if (key == "chanpan") {
      // A later chanpan line replaces the whole list instead of adding to it.
      song_.channelPan.clear();
      for (size_t i = 1; i < w.size(); ++i) song_.channelPan.push_back(Number(w[i]));
    } else if (key == "instrument") {
      Expect(w, 3);
      if (FindInstrument(w[1]) >= 0) Fail("instrument defined twice: " + w[1]);
      Instrument instrument;
      instrument.key = w[1];
      instrument.name = w[2];
      song_.instruments.push_back(instrument);
      block_ = Block::Instrument;
    } else if (key == "phrase") {
      if (w.size() < 2 || w.size() > 3) Fail("phrase NAME [INSTRUMENT]");
      if (phrases_.count(w[1])) Fail("phrase defined twice: " + w[1]);
      phraseName_ = w[1];
      // Stored 1-based as cells hold it, with 0 for a phrase that names no instrument.
      phraseInstrument_ = w.size() == 3 ? InstrumentNumber(w[2]) : 0;
      phrases_[phraseName_] = PhraseDef{};
      block_ = Block::Phrase;
    } else if (key == "pattern") {
      for (const auto& p : song_.patterns)
        if (p.name == w[1]) Fail("pattern defined twice: " + w[1]);
      int rows = 64;
      // Points into song_.patterns, so it holds only until the new pattern is pushed there; the
      // copying below has to come first.
      const Pattern* base = nullptr;
      // Options come as word and value pairs, in either order; an odd word left over is an error.
      for (size_t i = 2; i < w.size(); i += 2) {
        if (i + 1 >= w.size()) Fail("pattern NAME [rows N] [like BASE]");
        if (w[i] == "rows") {
          rows = Number(w[i + 1]);
        } else if (w[i] == "like") {
          for (const auto& p : song_.patterns)
            if (p.name == w[i + 1]) base = &p;
          if (!base) Fail("unknown pattern " + w[i + 1]);
        } else {
          Fail("pattern NAME [rows N] [like BASE]");
        }
      }
      if (rows < 32 || rows > 200) Fail("32 to 200 rows");
      Pattern pattern;
      pattern.name = w[1];
      pattern.rows = rows;
      // The pattern takes the channel count in force at this point, so the channels line belongs
      // before the patterns.
      pattern.channels = song_.channels;
      pattern.cells.assign(static_cast<size_t>(pattern.rows * pattern.channels), Cell{});
      // A variation starts from its base: the rows both have are copied.
      if (base)
        for (int row = 0; row < std::min(rows, base->rows); ++row)
          for (int channel = 0; channel < pattern.channels; ++channel)
            pattern.At(row, channel) = base->At(row, channel);
      song_.patterns.push_back(pattern);
      block_ = Block::Pattern;
    } else if (key == "order") {
      for (size_t i = 1; i < w.size(); ++i) {
        auto [name, count] = SplitRepeat(w[i]);
        int index = -1;
        for (size_t p = 0; p < song_.patterns.size(); ++p)
          if (song_.patterns[p].name == name) index = static_cast<int>(p);
        if (index < 0) Fail("unknown pattern " + name);
        // The order list holds indices, which stay valid because patterns are only ever appended.
        // "verse*2" adds the same index twice.
        for (int n = 0; n < count; ++n) song_.order.push_back(index);
      }
    } else {
      Fail("unknown word " + key);
    }
  }

  void InstrumentLine(const std::vector<std::string>& w) {
    Instrument& instrument = song_.instruments.back();
    const std::string& key = w[0];
    if (key == "volume") {
      Expect(w, 2);
      instrument.volume = Number(w[1]);
    } else if (key == "pan") {
      Expect(w, 2);
      instrument.pan = Number(w[1]);
    } else if (key == "envelope") {
      // A second envelope line starts over. Ticks must rise strictly, so "0:64 10:32" is accepted
      // and "0:64 0:32" is refused.
      instrument.envelope.points.clear();
      for (size_t i = 1; i < w.size(); ++i) {
        size_t colon = w[i].find(':');
        if (colon == std::string::npos) Fail("envelope points are tick:level");
        int tick = Number(w[i].substr(0, colon));
        int level = Number(w[i].substr(colon + 1));
        if (level < 0 || level > 64) Fail("envelope level 0..64");
        if (!instrument.envelope.points.empty() && tick <= instrument.envelope.points.back().first)
          Fail("envelope ticks must rise");
        instrument.envelope.points.emplace_back(tick, level);
      }
      if (instrument.envelope.points.size() > 12) Fail("at most 12 envelope points");
    } else if (key == "sustain") {
      Expect(w, 2);
      instrument.envelope.sustain = Number(w[1]);
    } else if (key == "fade") {
      Expect(w, 2);
      instrument.fadeTicks = Number(w[1]);
    } else {
      // Any other key belongs to the synthesis recipe and is stored unchecked, so a misspelled
      // setting name ends up there too. The words of the value are joined with single blanks, and
      // a repeated key replaces the earlier value.
      if (w.size() < 2) Fail("recipe line needs a value: " + key);
      std::string value = w[1];
      for (size_t i = 2; i < w.size(); ++i) value += " " + w[i];
      instrument.recipe[key] = value;
    }
  }

  int FindInstrument(const std::string& key) const {
    for (size_t i = 0; i < song_.instruments.size(); ++i)
      if (song_.instruments[i].key == key) return static_cast<int>(i);
    return -1;
  }

  // Turns the 0-based index into the 1-based number used in cells, where 0 means no instrument.
  int InstrumentNumber(const std::string& key) const {
    int index = FindInstrument(key);
    if (index < 0) Fail("unknown instrument " + key);
    return index + 1;
  }

  // Splits at the last star: "C-5,v40*3" gives "C-5,v40" and 3, and a word without a star counts
  // once. Being static it can't call Fail, so it reports a malformed count, or one below 1,
  // through bad.
  static std::pair<std::string, int> SplitRepeatRaw(const std::string& word, bool& bad) {
    size_t star = word.rfind('*');
    if (star == std::string::npos) return {word, 1};
    try {
      size_t used = 0;
      int count = std::stoi(word.substr(star + 1), &used);
      if (used != word.size() - star - 1 || count < 1) bad = true;
      return {word.substr(0, star), count};
    } catch (const std::logic_error&) {
      bad = true;
      return {word, 1};
    }
  }

  std::pair<std::string, int> SplitRepeat(const std::string& word) const {
    bool bad = false;
    auto result = SplitRepeatRaw(word, bad);
    if (bad) Fail("bad repeat count in " + word);
    return result;
  }

  // Builds one cell from a token. "C-5,v40,vib46" splits into three parts: the note 60, the volume
  // 40 and a vibrato with parameter 0x46. The first part must be a note, a special note or ".",
  // which leaves the note empty so that a row can carry just a volume or an effect.
  Cell ParseToken(const std::string& token) const {
    Cell cell;
    std::vector<std::string> parts;
    std::stringstream stream(token);
    std::string part;
    while (std::getline(stream, part, ',')) parts.push_back(part);
    if (parts.empty()) Fail("empty token");
    const std::string& head = parts[0];
    if (head == ".") {
    } else if (head == "==") {
      cell.note = kNoteOff;
    } else if (head == "^^") {
      cell.note = kNoteCut;
    } else {
      cell.note = ParseNoteName(head);
      if (cell.note < 0) Fail("not a note: " + head);
      // Only real notes take the phrase's instrument; a release, a cut or "." keeps 0 unless an
      // "@" part sets one.
      cell.instrument = phraseInstrument_;
    }
    for (size_t i = 1; i < parts.size(); ++i) {
      const std::string& p = parts[i];
      if (p.size() >= 2 && p[0] == '@') {
        cell.instrument = InstrumentNumber(p.substr(1));
      } else if (p.size() >= 2 && p[0] == 'v' && std::isdigit(static_cast<unsigned char>(p[1]))) {
        // The digit after the v separates a volume from effects such as "vib" and "vsl". It also
        // rules out a minus sign, so the upper limit is the only one left to check.
        cell.volume = Number(p.substr(1));
        if (cell.volume > 64) Fail("volume 0..64");
      } else {
        bool found = false;
        for (const auto& m : kEffects) {
          std::string name = m.name;
          // The part must be longer than the name, so hex below has at least one character.
          if (p.size() > name.size() && p.compare(0, name.size(), name) == 0) {
            std::string hex = p.substr(name.size());
            size_t used = 0;
            int value = 0;
            try {
              value = std::stoi(hex, &used, 16);
            } catch (const std::logic_error&) {
              // Since hex is not empty, a used count of 0 can't equal its length, and the check
              // below reports the failed conversion.
              used = 0;
            }
            if (used != hex.size() || value < 0 || value > 255) Fail("bad effect parameter in " + p);
            // A cell has room for one effect; a second one in the same token replaces the first.
            cell.effect = Effect{m.kind, value};
            found = true;
            break;
          }
        }
        if (!found) Fail("unknown token part " + p);
      }
    }
    return cell;
  }

  // Rows add up over all lines of the block, so line breaks in a phrase carry no meaning.
  void PhraseLine(const std::vector<std::string>& w) {
    auto& cells = phrases_[phraseName_].cells;
    for (const auto& word : w) {
      auto [token, count] = SplitRepeat(word);
      Cell cell = ParseToken(token);
      for (int n = 0; n < count; ++n) cells.push_back(cell);
    }
  }

  // Places phrases one after another on a channel; non-empty cells of later
  // lines overwrite, so effects can be laid over a finished track.
  void PatternLine(const std::vector<std::string>& w) {
    Pattern& pattern = song_.patterns.back();
    // Channels are counted from 1 in the text and from 0 in the pattern.
    int channel = Number(w[0]) - 1;
    if (channel < 0 || channel >= pattern.channels) Fail("no such channel " + w[0]);
    if (w.size() == 2 && w[1] == "clear") {
      for (int r = 0; r < pattern.rows; ++r) pattern.At(r, channel) = Cell{};
      return;
    }
    int row = 0;
    size_t i = 1;
    // Rows after "@" count from 0: "@16" starts on the seventeenth row.
    if (i < w.size() && w[i][0] == '@') {
      row = Number(w[i].substr(1));
      ++i;
    }
    // A line that starts late (an echo) may run past the end; it is cut there.
    const bool clipAtEnd = row > 0;
    for (; i < w.size(); ++i) {
      auto [item, count] = SplitRepeat(w[i]);
      if (item.empty()) Fail("empty item");
      if (item[0] == '_') {
        // A rest moves on without touching the cells, so what a base pattern or an earlier line
        // put there stays. "_4*2" skips 8 rows.
        row += Number(item.substr(1)) * count;
        continue;
      }
      int volumeScale = -1;
      // The volume scale is cut off before the transposition is looked for, so it must come last:
      // "lead+12%48" works, while "lead%48+12" fails as a number.
      size_t percent = item.find('%');
      if (percent != std::string::npos) {
        volumeScale = Number(item.substr(percent + 1));
        if (volumeScale < 0 || volumeScale > 64) Fail("volume scale 0..64");
        item = item.substr(0, percent);
      }
      int transpose = 0;
      // The first sign ends the phrase name, so a phrase with + or - in its name can't be placed.
      // The sign stays with the number, which Number reads as it is.
      size_t sign = item.find_first_of("+-");
      std::string name = item;
      if (sign != std::string::npos) {
        transpose = Number(item.substr(sign));
        name = item.substr(0, sign);
      }
      auto found = phrases_.find(name);
      if (found == phrases_.end()) Fail("unknown phrase " + name);
      for (int n = 0; n < count; ++n) {
        for (const Cell& source : found->second.cells) {
          if (row >= pattern.rows) {
            // This leaves one copy of the phrase. Row no longer advances, so further copies and
            // phrases on the line stop here as well.
            if (clipAtEnd) break;
            Fail("pattern " + pattern.name + " overflows its rows");
          }
          Cell cell = source;
          // The special notes are negative and skip both the transposition and the scaling;
          // shifting them would turn them into other values.
          if (cell.note >= 0) {
            cell.note += transpose;
            if (cell.note < 0 || cell.note > 119) Fail("transposed out of range");
            // The scale is a share of the note's own level: of its volume
            // when it has one, else of its instrument's.
            if (volumeScale >= 0) {
              int level = cell.volume;
              if (level < 0) level = cell.instrument ? song_.instruments[cell.instrument - 1].volume : 64;
              // Whole-number arithmetic, rounded down: a note at volume 48 with "%32" gets 48 * 32
              // / 64 = 24. The result is written into the cell, so it no longer follows the
              // instrument's volume.
              cell.volume = std::min(64, level) * volumeScale / 64;
            }
          }
          if (!cell.Empty()) {
            Cell& target = pattern.At(row, channel);
            // Fields are merged one by one: a cell holding just an effect keeps the note,
            // instrument and volume already on that row.
            if (cell.note != kNoNote) target.note = cell.note;
            if (cell.instrument) target.instrument = cell.instrument;
            if (cell.volume >= 0) target.volume = cell.volume;
            if (cell.effect.kind != EffectKind::None) target.effect = cell.effect;
          }
          // Empty cells take up their row too, which keeps the phrase's rhythm.
          ++row;
        }
      }
    }
  }

  // A reference, not a copy: the text must outlive the Reader. ReadSong meets this by finishing
  // the read within the one call.
  const std::string& text_;
  Song song_;
  Block block_ = Block::None;
  int lineNumber_ = 0;
  std::map<std::string, PhraseDef> phrases_;
  std::string phraseName_;
  int phraseInstrument_ = 0;
};

}  // namespace

// Reads exactly three characters: a two-character name from the table and an octave digit. The
// table index is the semitone, so "C#5" gives 5 * 12 + 1 = 61. The highest result is "B-9", 119,
// the same limit that transposed notes are held to. Anything else, lower-case letters and flats
// included, returns -1, and ParseToken turns that into an error.
int ParseNoteName(const std::string& name) {
  static const char* const kNames = "C-C#D-D#E-F-F#G-G#A-A#B-";
  if (name.size() != 3 || !std::isdigit(static_cast<unsigned char>(name[2]))) return -1;
  for (int semitone = 0; semitone < 12; ++semitone) {
    if (name[0] == kNames[semitone * 2] && name[1] == kNames[semitone * 2 + 1]) return (name[2] - '0') * 12 + semitone;
  }
  return -1;
}

Song ReadSong(const std::string& text) { return Reader(text).Read(); }

}  // namespace vesk::music
