// The in-memory song: instruments with their synthesis recipes and rendered
// samples, patterns of cells, and the order list. The module writers read it;
// nothing here knows a file format.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vesk::music {

// Effects in a tracker-neutral form; each writer maps them to its own letters.
enum class EffectKind {
  None,
  Arpeggio,              // xy: note, +x, +y semitones
  PortaUp,               // xx
  PortaDown,             // xx
  TonePorta,             // xx: glide to the cell's note
  Vibrato,               // xy: speed x, depth y
  TonePortaVolumeSlide,  // xy: glide continues, volume slides
  VibratoVolumeSlide,    // xy: vibrato continues, volume slides
  Tremolo,               // xy
  VolumeSlide,           // x0 up by x, 0y down by y, per tick
  FineVolumeUp,          // x: once, on the first tick
  FineVolumeDown,        // x
  SampleOffset,          // xx: start xx*256 frames in
  Panning,               // xx: 0 left .. 255 right
  Speed,                 // xx: ticks per row
  Tempo,                 // xx: beats per minute
  NoteCut,               // x: cut after x ticks
  NoteDelay,             // x: start the note after x ticks
  Retrigger,             // xy
  GlobalVolume,          // xx: 0..64
};

struct Effect {
  EffectKind kind = EffectKind::None;
  int param = 0;
};

// Note numbers count semitones from C-0; C-5 (60) plays a sample at its own
// rate. Negative values are the special notes.
constexpr int kNoNote = -1;
constexpr int kNoteOff = -2;  // release: the envelope leaves its sustain
constexpr int kNoteCut = -3;  // silence at once

struct Cell {
  int note = kNoNote;
  int instrument = 0;  // 1-based, 0 = none
  int volume = -1;     // 0..64, -1 = none
  Effect effect;

  bool Empty() const { return note == kNoNote && instrument == 0 && volume < 0 && effect.kind == EffectKind::None; }
};

struct Pattern {
  std::string name;
  int rows = 64;
  int channels = 0;
  std::vector<Cell> cells;  // row-major

  Cell& At(int row, int channel) { return cells[static_cast<size_t>(row * channels + channel)]; }
  const Cell& At(int row, int channel) const { return cells[static_cast<size_t>(row * channels + channel)]; }
};

// Volume envelope in ticks and 0..64 levels; the sustain point holds until
// the note is released.
struct Envelope {
  std::vector<std::pair<int, int>> points;
  int sustain = -1;
};

// A rendered sample, signed PCM at the given bit depth.
struct Sample {
  std::vector<int16_t> frames;  // 8-bit samples hold -128..127
  int bits = 8;
  double rate = 8363.0;  // playback rate at C-5
  bool loop = false;
  size_t loopStart = 0;
  size_t loopEnd = 0;     // one past the last looped frame
  bool pingPong = false;  // the loop plays forward, then back, and so on
};

struct Instrument {
  std::string key;   // name used in the song description
  std::string name;  // name stored in the module
  std::map<std::string, std::string> recipe;
  int volume = 64;
  int pan = -1;  // 0..64, -1 = channel's own
  Envelope envelope;
  int fadeTicks = 0;  // 0 = no fade after release
  Sample sample;
};

enum class Format { Xm, S3m, It };

struct Song {
  std::string title;
  Format format = Format::Xm;
  std::string output;  // file name of the module
  int channels = 8;
  int speed = 6;
  int tempo = 125;
  int globalVolume = 64;        // 0..64
  int mixVolume = 48;           // S3M master and IT mix volume
  std::string message;          // lines separated by '\n'
  std::vector<int> channelPan;  // 0..64 per channel
  long targetSize = 0;          // bytes, 0 = as it comes
  std::string fillInstrument;   // its sample length is fitted to targetSize
  std::vector<Instrument> instruments;
  std::vector<Pattern> patterns;
  std::vector<int> order;  // pattern indices
};

}  // namespace vesk::music
