// FastTracker 2 extended module (XM, version 1.04): header with order table,
// packed patterns, one instrument per sound with a single delta-encoded
// sample, linear frequency table.
#include <cmath>
#include <stdexcept>
#include <string>

#include "byte_writer.h"
#include "envelope_defaults.h"
#include "module_writers.h"

namespace vesk::music {
namespace {

// One effect as the file stores it: a command byte and its parameter. Both zero means no effect;
// arpeggio is also command 0, so a zero parameter makes it vanish.
struct XmEffect {
  int type = 0;
  int param = 0;
};

XmEffect MapEffect(const Effect& e) {
  switch (e.kind) {
    case EffectKind::None: return {};
    case EffectKind::Arpeggio: return {0x0, e.param};
    case EffectKind::PortaUp: return {0x1, e.param};
    case EffectKind::PortaDown: return {0x2, e.param};
    case EffectKind::TonePorta: return {0x3, e.param};
    case EffectKind::Vibrato: return {0x4, e.param};
    case EffectKind::TonePortaVolumeSlide: return {0x5, e.param};
    case EffectKind::VibratoVolumeSlide: return {0x6, e.param};
    case EffectKind::Tremolo: return {0x7, e.param};
    case EffectKind::Panning: return {0x8, e.param};
    case EffectKind::SampleOffset: return {0x9, e.param};
    case EffectKind::VolumeSlide: return {0xA, e.param};
    // Speed and tempo share command 0xF, and players tell them apart by value: below 0x20 is
    // speed, from 0x20 up is tempo. The clamps keep each on its own side, so a tempo of 24 is
    // written as 32.
    case EffectKind::Speed: return {0xF, std::min(e.param, 0x1F)};
    case EffectKind::Tempo: return {0xF, std::max(e.param, 0x20)};
    case EffectKind::NoteCut: return {0xE, 0xC0 | (e.param & 0xF)};
    case EffectKind::NoteDelay: return {0xE, 0xD0 | (e.param & 0xF)};
    case EffectKind::FineVolumeUp: return {0xE, 0xA0 | (e.param & 0xF)};
    case EffectKind::FineVolumeDown: return {0xE, 0xB0 | (e.param & 0xF)};
    case EffectKind::GlobalVolume: return {0x10, std::min(e.param, 64)};  // G
    case EffectKind::Retrigger: return {0x1B, e.param};                   // R
  }
  return {};
}

// Zero stands for an empty note field and 97 is key-off, so playable notes must land in 1..96.
// Input 60 gives 49; inputs below 12 or above 107 throw.
int MapNote(int note) {
  if (note == kNoNote) return 0;
  if (note == kNoteOff || note == kNoteCut) return 97;
  int xm = note - 11;  // C-5 here is FT2's C-4 (note 49)
  if (xm < 1 || xm > 96) throw std::runtime_error("note out of the XM range");
  return xm;
}

// Packs the cells row by row into a separate buffer first, because the pattern header ahead of
// them needs their packed size.
void WritePattern(ByteWriter& out, const Pattern& pattern) {
  ByteWriter data;
  for (int row = 0; row < pattern.rows; ++row) {
    for (int ch = 0; ch < pattern.channels; ++ch) {
      const Cell& cell = pattern.At(row, ch);
      int note = MapNote(cell.note);
      XmEffect fx = MapEffect(cell.effect);
      // Volumes are stored from 0x10 up, so an explicit volume 0 becomes 0x10 and stays distinct
      // from 0, an empty column.
      int volume = cell.volume >= 0 ? 0x10 + cell.volume : 0;
      // A release in a note cut's place: cut the volume as well.
      if (cell.note == kNoteCut && volume == 0) volume = 0x10;
      // The high bit marks a packed cell, and the low five bits say which fields follow. An empty
      // cell takes the single byte 0x80. Notes stay below 0x80, so a reader can recognise the
      // unpacked form by its first byte.
      int flags = 0x80;
      if (note) flags |= 0x01;
      if (cell.instrument) flags |= 0x02;
      if (volume) flags |= 0x04;
      if (fx.type) flags |= 0x08;
      if (fx.param) flags |= 0x10;
      if (flags == 0x9F) {
        data.U8(note);  // all five fields: the unpacked form is shorter
      } else {
        data.U8(flags);
        if (note) data.U8(note);
      }
      if (cell.instrument) data.U8(cell.instrument);
      if (volume) data.U8(volume);
      if (fx.type) data.U8(fx.type);
      if (fx.param) data.U8(fx.param);
    }
  }
  // The header length counts itself: 4 + 1 + 2 + 2 = 9 bytes.
  out.U32(9);
  out.U8(0);
  out.U16(pattern.rows);
  out.U16(static_cast<int>(data.Size()));
  out.Append(data.Bytes());
}

// Relative note and finetune that make C-4 play at `rate`.
void PitchFor(double rate, int& relative, int& finetune) {
  // Whole semitones go to the relative note and the rest to finetune in 1/128 semitone. A rate of
  // 16726 gives 12 and 0; 8372 gives about 0.019 semitones, so 0 and 2.
  double semitones = 12.0 * std::log2(rate / 8363.0);
  relative = static_cast<int>(std::lround(semitones));
  finetune = static_cast<int>(std::lround((semitones - relative) * 128.0));
  if (finetune > 127) finetune = 127;
  if (finetune < -128) finetune = -128;
  if (relative < -96 || relative > 95) throw std::runtime_error("sample rate out of the XM range");
}

void WriteInstrument(ByteWriter& out, const Instrument& instrument) {
  const Sample& s = instrument.sample;
  Envelope envelope = EffectiveEnvelope(instrument);
  // Size of the instrument header including this field; adding or dropping any byte before the
  // sample header must change it.
  out.U32(263);
  out.Text(instrument.name, 22);
  out.U8(0);
  out.U16(1);
  out.U32(40);
  out.Zeros(96);  // every note plays sample 0
  // The format has twelve fixed slots of four bytes, so unused ones are zero-filled to keep later
  // fields in place.
  for (size_t i = 0; i < 12; ++i) {
    if (i < envelope.points.size()) {
      out.U16(envelope.points[i].first);
      out.U16(envelope.points[i].second);
    } else {
      out.U32(0);
    }
  }
  out.Zeros(48);  // panning envelope unused
  out.U8(static_cast<int>(envelope.points.size()));
  out.U8(0);
  out.U8(std::max(envelope.sustain, 0));
  out.U8(0);
  out.U8(0);
  out.Zeros(3);
  // Bit 0 turns the volume envelope on, bit 1 its sustain point. A negative sustain is written as
  // point 0 above, and only the clear bit says there is none.
  out.U8(1 | (envelope.sustain >= 0 ? 2 : 0));
  out.U8(0);
  out.Zeros(4);  // no auto-vibrato
  // A shorter fade needs a larger step per tick: 64 ticks give 1024, while 16 or fewer hit the
  // 4095 cap.
  int fadeout = instrument.fadeTicks > 0 ? std::min(4095, 65536 / instrument.fadeTicks) : 0;
  out.U16(fadeout);
  out.Zeros(22);

  int bytesPerFrame = s.bits == 16 ? 2 : 1;
  int relative = 0, finetune = 0;
  PitchFor(s.rate, relative, finetune);
  // Length, loop start and loop length are in bytes, so 16-bit samples double the frame counts.
  // The third field is the loop's length, not its end.
  out.U32(static_cast<uint32_t>(s.frames.size() * bytesPerFrame));
  out.U32(static_cast<uint32_t>(s.loop ? s.loopStart * bytesPerFrame : 0));
  out.U32(static_cast<uint32_t>(s.loop ? (s.loopEnd - s.loopStart) * bytesPerFrame : 0));
  out.U8(std::min(instrument.volume, 64));
  out.U8(finetune & 0xFF);
  out.U8((s.loop ? (s.pingPong ? 2 : 1) : 0) | (s.bits == 16 ? 0x10 : 0));
  // Pan 0..64 is stretched to a byte: 32 gives 128, and 64 would give 256, hence the cap. Negative
  // pan means centre.
  out.U8(instrument.pan >= 0 ? std::min(255, instrument.pan * 4) : 128);
  out.U8(relative & 0xFF);
  out.U8(0);
  out.Text(instrument.name, 22);

  // Sample data: each value stored as the difference from the one before.
  int previous = 0;
  // Differences wrap at the sample width, and the reader's running sum wraps back: 100 to -100 is
  // -200, stored as 56 in 8 bits.
  for (int16_t frame : s.frames) {
    int delta = frame - previous;
    previous = frame;
    if (s.bits == 16)
      out.U16(delta & 0xFFFF);
    else
      out.U8(delta & 0xFF);
  }
}

}  // namespace

std::vector<uint8_t> WriteXm(const Song& song) {
  if (song.order.size() > 256 || song.patterns.size() > 256 || song.instruments.size() > 128)
    throw std::runtime_error("too many orders, patterns or instruments for XM");
  ByteWriter out;
  out.Text("Extended Module: ", 17);
  out.Text(song.title, 20);
  out.U8(0x1A);
  out.Text("vesk compose", 20, ' ');
  out.U16(0x0104);
  // Header size counted from this field: 4 bytes, eight 16-bit values and the 256-byte order
  // table.
  out.U32(276);
  out.U16(static_cast<int>(song.order.size()));
  out.U16(0);
  out.U16(song.channels + song.channels % 2);  // FT2 keeps an even count
  out.U16(static_cast<int>(song.patterns.size()));
  out.U16(static_cast<int>(song.instruments.size()));
  out.U16(1);  // linear frequency table
  out.U16(song.speed);
  out.U16(song.tempo);
  for (size_t i = 0; i < 256; ++i) out.U8(i < song.order.size() ? song.order[i] : 0);
  for (const Pattern& pattern : song.patterns) {
    if (song.channels % 2 == 0) {
      WritePattern(out, pattern);
    } else {
      // Patterns carry no channel count of their own, so each must match the padded count in the
      // header. The copy gets a fresh grid of empty cells, then the old cells by row and channel,
      // leaving the extra channel silent.
      Pattern even = pattern;
      even.channels = pattern.channels + 1;
      even.cells.assign(static_cast<size_t>(even.rows * even.channels), Cell{});
      for (int row = 0; row < pattern.rows; ++row)
        for (int ch = 0; ch < pattern.channels; ++ch) even.At(row, ch) = pattern.At(row, ch);
      WritePattern(out, even);
    }
  }
  for (const Instrument& instrument : song.instruments) WriteInstrument(out, instrument);
  return out.Bytes();
}

}  // namespace vesk::music
