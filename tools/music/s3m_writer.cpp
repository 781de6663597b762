// Scream Tracker 3 module (S3M): "SCRM" header, orders, parapointers (file
// offsets in 16-byte paragraphs), channel panning, 80-byte sample headers,
// packed 64-row patterns, unsigned 8- or 16-bit sample data. S3M has no
// envelopes: sounds shape themselves or are shaped by volume effects.
#include <stdexcept>
#include <string>

#include "byte_writer.h"
#include "module_writers.h"

namespace vesk::music {
namespace {

struct S3mEffect {
  int command = 0;  // 1 = A .. 26 = Z
  int info = 0;
};

constexpr int Letter(char c) { return c - 'A' + 1; }

S3mEffect MapEffect(const Effect& e) {
  switch (e.kind) {
    case EffectKind::None: return {};
    case EffectKind::Arpeggio: return {Letter('J'), e.param};
    case EffectKind::PortaUp: return {Letter('F'), std::min(e.param, 0xDF)};
    case EffectKind::PortaDown: return {Letter('E'), std::min(e.param, 0xDF)};
    case EffectKind::TonePorta: return {Letter('G'), e.param};
    // S3M vibrato swings the period, which on high notes is a siren: the
    // fine vibrato U, a quarter of the depth, keeps a lead's vibrato near
    // the width the other formats give it.
    case EffectKind::Vibrato: return {Letter('U'), e.param};
    case EffectKind::TonePortaVolumeSlide: return {Letter('L'), e.param};
    case EffectKind::VibratoVolumeSlide: return {Letter('K'), e.param};
    case EffectKind::Tremolo: return {Letter('R'), e.param};
    case EffectKind::Panning: return {Letter('S'), 0x80 | (e.param >> 4)};
    case EffectKind::SampleOffset: return {Letter('O'), e.param};
    case EffectKind::VolumeSlide: return {Letter('D'), e.param};
    case EffectKind::FineVolumeUp: return {Letter('D'), ((e.param & 0xF) << 4) | 0xF};
    case EffectKind::FineVolumeDown: return {Letter('D'), 0xF0 | (e.param & 0xF)};
    case EffectKind::Speed: return {Letter('A'), e.param};
    case EffectKind::Tempo: return {Letter('T'), std::max(e.param, 0x21)};
    case EffectKind::NoteCut: return {Letter('S'), 0xC0 | (e.param & 0xF)};
    case EffectKind::NoteDelay: return {Letter('S'), 0xD0 | (e.param & 0xF)};
    case EffectKind::Retrigger: return {Letter('Q'), e.param};
    case EffectKind::GlobalVolume: return {Letter('V'), std::min(e.param, 64)};
  }
  return {};
}

int MapNote(int note) {
  if (note == kNoNote) return 255;
  if (note == kNoteOff || note == kNoteCut) return 254;  // S3M only knows the cut
  // Scream Tracker plays its C-4 at the sample's C2SPD rate: C-5 here is
  // its C-4, as in the other formats' "C-5 plays the sample at its rate".
  int st3 = note - 12;
  if (st3 < 0 || st3 > 95) throw std::runtime_error("note out of the S3M range");
  return ((st3 / 12) << 4) | (st3 % 12);
}

std::vector<uint8_t> PackPattern(const Pattern& pattern) {
  if (pattern.rows != 64) throw std::runtime_error("S3M patterns have 64 rows");
  ByteWriter data;
  data.U16(0);
  for (int row = 0; row < 64; ++row) {
    for (int ch = 0; ch < pattern.channels; ++ch) {
      const Cell& cell = pattern.At(row, ch);
      if (cell.Empty()) continue;
      S3mEffect fx = MapEffect(cell.effect);
      int what = ch;
      bool hasNote = cell.note != kNoNote || cell.instrument;
      if (hasNote) what |= 0x20;
      if (cell.volume >= 0) what |= 0x40;
      if (fx.command) what |= 0x80;
      data.U8(what);
      if (hasNote) {
        data.U8(MapNote(cell.note));
        data.U8(cell.instrument);
      }
      if (cell.volume >= 0) data.U8(cell.volume);
      if (fx.command) {
        data.U8(fx.command);
        data.U8(fx.info);
      }
    }
    data.U8(0);
  }
  std::vector<uint8_t> bytes = data.Bytes();
  bytes[0] = static_cast<uint8_t>(bytes.size() & 0xFF);
  bytes[1] = static_cast<uint8_t>(bytes.size() >> 8);
  return bytes;
}

// Channel setting codes: even channels on the left bank, odd on the right.
int ChannelCode(int channel) { return channel % 2 == 0 ? channel / 2 : 8 + channel / 2; }

}  // namespace

std::vector<uint8_t> WriteS3m(const Song& song) {
  if (song.channels > 16) throw std::runtime_error("S3M holds 16 sample channels");
  if (song.instruments.size() > 99 || song.patterns.size() > 100)
    throw std::runtime_error("too many instruments or patterns for S3M");
  ByteWriter out;
  size_t orderCount = song.order.size() + 1;
  orderCount += orderCount % 2;  // the order count is kept even

  out.Text(song.title, 28);
  out.U8(0x1A);
  out.U8(16);  // module type: ST3
  out.U16(0);
  out.U16(static_cast<int>(orderCount));
  out.U16(static_cast<int>(song.instruments.size()));
  out.U16(static_cast<int>(song.patterns.size()));
  out.U16(0);       // flags
  out.U16(0x1320);  // ST3.20 file layout and playback rules
  out.U16(2);       // unsigned samples
  out.Text("SCRM", 4);
  out.U8(song.globalVolume);
  out.U8(song.speed);
  out.U8(song.tempo);
  out.U8(0x80 | (song.mixVolume & 0x7F));  // stereo
  out.U8(0);
  out.U8(252);  // a channel panning table follows the parapointers
  out.Zeros(8);
  out.U16(0);
  for (int ch = 0; ch < 32; ++ch) out.U8(ch < song.channels ? ChannelCode(ch) : 255);
  for (size_t i = 0; i < orderCount; ++i) out.U8(i < song.order.size() ? song.order[i] : 255);

  size_t instrumentPointers = out.Size();
  out.Zeros(song.instruments.size() * 2);
  size_t patternPointers = out.Size();
  out.Zeros(song.patterns.size() * 2);
  for (int ch = 0; ch < 32; ++ch) {
    int pan = ch < static_cast<int>(song.channelPan.size()) ? song.channelPan[static_cast<size_t>(ch)] : 32;
    out.U8(ch < song.channels ? 0x20 | std::min(15, pan / 4) : 0);
  }

  std::vector<size_t> memsegAt;
  for (size_t i = 0; i < song.instruments.size(); ++i) {
    const Instrument& instrument = song.instruments[i];
    const Sample& s = instrument.sample;
    if (s.loop && s.pingPong) throw std::runtime_error("instrument " + instrument.key + ": S3M has no ping-pong loop");
    out.Align(16);
    out.PatchU16(instrumentPointers + i * 2, static_cast<int>(out.Size() / 16));
    out.U8(1);
    out.Text(instrument.key, 12);
    memsegAt.push_back(out.Size());
    out.Zeros(3);
    out.U32(static_cast<uint32_t>(s.frames.size()));
    out.U32(static_cast<uint32_t>(s.loop ? s.loopStart : 0));
    out.U32(static_cast<uint32_t>(s.loop ? s.loopEnd : 0));
    out.U8(std::min(instrument.volume, 64));
    out.U8(0);
    out.U8(0);  // not packed
    out.U8((s.loop ? 1 : 0) | (s.bits == 16 ? 4 : 0));
    out.U32(static_cast<uint32_t>(s.rate + 0.5));
    out.Zeros(12);
    out.Text(instrument.name, 28);
    out.Text("SCRS", 4);
  }
  for (size_t i = 0; i < song.patterns.size(); ++i) {
    out.Align(16);
    out.PatchU16(patternPointers + i * 2, static_cast<int>(out.Size() / 16));
    out.Append(PackPattern(song.patterns[i]));
  }
  for (size_t i = 0; i < song.instruments.size(); ++i) {
    const Sample& s = song.instruments[i].sample;
    out.Align(16);
    uint32_t paragraph = static_cast<uint32_t>(out.Size() / 16);
    if (paragraph > 0xFFFFFF) throw std::runtime_error("S3M file too large");
    out.PatchU8(memsegAt[i], static_cast<int>(paragraph >> 16));
    out.PatchU16(memsegAt[i] + 1, static_cast<int>(paragraph & 0xFFFF));
    for (int16_t frame : s.frames) {
      if (s.bits == 16)
        out.U16((frame + 32768) & 0xFFFF);
      else
        out.U8((frame + 128) & 0xFF);
    }
  }
  return out.Bytes();
}

}  // namespace vesk::music
