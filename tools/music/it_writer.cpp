// Impulse Tracker module (IT 2.14 layout): "IMPM" header, orders, offset
// tables, song message, "IMPI" instruments (one sample each, with a volume
// envelope), "IMPS" sample headers, patterns packed with channel masks, and
// signed uncompressed sample data.
#include <stdexcept>
#include <string>

#include "byte_writer.h"
#include "envelope_defaults.h"
#include "module_writers.h"

namespace vesk::music {
namespace {

// Turns a Song into the bytes of one module, built in memory and returned by WriteIt. WriteIt
// checks the limits, writes the header and order list, and leaves zeroed offset tables that it
// patches as the later blocks are appended. PackPattern encodes a pattern's cells with the help of
// MapEffect and MapNote, which turn the song's effects and notes into IT values. An ItEffect with
// command 0 means that no effect is stored.
struct ItEffect {
  int command = 0;  // 1 = A .. 26 = Z
  int info = 0;
};

constexpr int Letter(char c) { return c - 'A' + 1; }

ItEffect MapEffect(const Effect& e) {
  switch (e.kind) {
    case EffectKind::None: return {};
    case EffectKind::Arpeggio: return {Letter('J'), e.param};
    // Both portamentos stop at 0xDF, because IT reads 0xE0 and above as extra fine and fine
    // slides.
    case EffectKind::PortaUp: return {Letter('F'), std::min(e.param, 0xDF)};
    case EffectKind::PortaDown: return {Letter('E'), std::min(e.param, 0xDF)};
    case EffectKind::TonePorta: return {Letter('G'), e.param};
    case EffectKind::Vibrato: return {Letter('H'), e.param};
    case EffectKind::TonePortaVolumeSlide: return {Letter('L'), e.param};
    case EffectKind::VibratoVolumeSlide: return {Letter('K'), e.param};
    case EffectKind::Tremolo: return {Letter('R'), e.param};
    case EffectKind::Panning: return {Letter('X'), e.param};
    case EffectKind::SampleOffset: return {Letter('O'), e.param};
    case EffectKind::VolumeSlide: return {Letter('D'), e.param};
    // An F in the other half of the byte makes a slide fine: 3 up becomes 0x3F, 3 down 0xF3.
    case EffectKind::FineVolumeUp: return {Letter('D'), ((e.param & 0xF) << 4) | 0xF};
    case EffectKind::FineVolumeDown: return {Letter('D'), 0xF0 | (e.param & 0xF)};
    case EffectKind::Speed: return {Letter('A'), e.param};
    // Below 0x20 the T command slides the tempo instead of setting it.
    case EffectKind::Tempo: return {Letter('T'), std::max(e.param, 0x20)};
    case EffectKind::NoteCut: return {Letter('S'), 0xC0 | (e.param & 0xF)};
    case EffectKind::NoteDelay: return {Letter('S'), 0xD0 | (e.param & 0xF)};
    case EffectKind::Retrigger: return {Letter('Q'), e.param};
    case EffectKind::GlobalVolume: return {Letter('V'), std::min(128, e.param * 2)};
  }
  return {};
}

int MapNote(int note) {
  if (note == kNoteOff) return 255;
  if (note == kNoteCut) return 254;
  if (note < 0 || note > 119) throw std::runtime_error("note out of the IT range");
  return note;
}

// Each channel's mask is written only when it differs from its last one.
std::vector<uint8_t> PackPattern(const Pattern& pattern) {
  ByteWriter data;
  // No mask equals -1, so a channel's first event in a pattern carries its mask. The memory starts
  // afresh with each pattern, as it does in a reader.
  std::vector<int> lastMask(static_cast<size_t>(pattern.channels), -1);
  for (int row = 0; row < pattern.rows; ++row) {
    for (int ch = 0; ch < pattern.channels; ++ch) {
      const Cell& cell = pattern.At(row, ch);
      if (cell.Empty()) continue;
      ItEffect fx = MapEffect(cell.effect);
      int mask = 0;
      if (cell.note != kNoNote) mask |= 1;
      if (cell.instrument) mask |= 2;
      // Volume 0 is a real value, so an absent volume is negative, whereas instrument 0 means
      // none.
      if (cell.volume >= 0) mask |= 4;
      if (fx.command) mask |= 8;
      // A set high bit announces a mask byte. Note 60 with instrument 5 on the third channel is
      // 0x83, 3, 60, 5 at first, and just 3, 60, 5 if the channel's next event has the same parts.
      // Channels count from 1, since 0 ends the row.
      if (mask == lastMask[static_cast<size_t>(ch)]) {
        data.U8(ch + 1);
      } else {
        data.U8((ch + 1) | 0x80);
        data.U8(mask);
        lastMask[static_cast<size_t>(ch)] = mask;
      }
      if (mask & 1) data.U8(MapNote(cell.note));
      if (mask & 2) data.U8(cell.instrument);
      if (mask & 4) data.U8(cell.volume);
      if (mask & 8) {
        data.U8(fx.command);
        data.U8(fx.info);
      }
    }
    data.U8(0);
  }
  return data.Bytes();
}

void WriteInstrument(ByteWriter& out, const Instrument& instrument, int sampleNumber) {
  Envelope envelope = EffectiveEnvelope(instrument);
  out.Text("IMPI", 4);
  out.Text(instrument.key, 12);
  out.U8(0);
  out.U8(0);  // new note cuts the old one
  out.U8(0);
  out.U8(0);
  // IT takes this amount off a count of 1024 at each tick of the fade: 100 ticks give 10, 8 or
  // fewer reach the limit of 128, and more than 1024 give 0, which is no fade.
  out.U16(instrument.fadeTicks > 0 ? std::min(128, 1024 / instrument.fadeTicks) : 0);
  out.U8(0);
  out.U8(60);
  out.U8(128);
  out.U8(instrument.pan >= 0 ? std::min(64, instrument.pan) : 32 | 0x80);
  out.U8(0);
  out.U8(0);
  out.U16(0x0214);
  out.U8(1);
  out.U8(0);
  out.Text(instrument.name, 26);
  out.U8(0);  // no filter
  out.U8(0);
  out.U8(0);
  out.U8(0);
  out.U16(0);
  // Pairs of note and sample: a key plays its own pitch, with the instrument's one sample.
  for (int note = 0; note < 120; ++note) {
    out.U8(note);
    out.U8(sampleNumber);
  }
  // Volume envelope: flags, node count, loop and sustain loop, 25 nodes.
  bool sustain = envelope.sustain >= 0;
  out.U8(1 | (sustain ? 4 : 0));
  out.U8(static_cast<int>(envelope.points.size()));
  out.U8(0);
  out.U8(0);
  // A sustain loop that starts and ends on one node holds its level until the key is released.
  out.U8(sustain ? envelope.sustain : 0);
  out.U8(sustain ? envelope.sustain : 0);
  for (size_t i = 0; i < 25; ++i) {
    if (i < envelope.points.size()) {
      // A point holds tick, then level, but the file wants the level first: {3, 0} becomes the
      // bytes 0, 3, 0. Zeroed spare nodes keep the table at 75 bytes.
      out.U8(envelope.points[i].second);
      out.U16(envelope.points[i].first);
    } else {
      out.Zeros(3);
    }
  }
  out.U8(0);
  for (int unused = 0; unused < 2; ++unused) {  // panning and pitch envelopes off
    out.Zeros(6);
    out.Zeros(75);
    out.U8(0);
  }
  out.Zeros(4);
}

}  // namespace

std::vector<uint8_t> WriteIt(const Song& song) {
  if (song.channels > 64) throw std::runtime_error("IT holds 64 channels");
  if (song.instruments.size() > 99 || song.patterns.size() > 200)
    throw std::runtime_error("too many instruments or patterns for IT");
  const size_t instruments = song.instruments.size();
  const size_t patterns = song.patterns.size();
  const size_t orders = song.order.size() + 1;
  std::string message = song.message;
  for (char& c : message)
    if (c == '\n') c = '\r';
  const bool hasMessage = !message.empty();

  ByteWriter out;
  out.Text("IMPM", 4);
  out.Text(song.title, 26);
  out.U8(4);   // rows per beat, for the editor's highlight
  out.U8(16);  // rows per measure
  out.U16(static_cast<int>(orders));
  out.U16(static_cast<int>(instruments));
  out.U16(static_cast<int>(instruments));  // one sample per instrument
  out.U16(static_cast<int>(patterns));
  out.U16(0x0214);
  out.U16(0x0214);
  out.U16(1 | 4 | 8);  // stereo, instruments, linear slides
  out.U16(hasMessage ? 1 : 0);
  out.U8(std::min(128, song.globalVolume * 2));
  out.U8(song.mixVolume);
  out.U8(song.speed);
  out.U8(song.tempo);
  out.U8(128);  // full stereo separation
  out.U8(0);
  size_t messageHeader = out.Size();
  out.U16(hasMessage ? static_cast<int>(message.size() + 1) : 0);
  out.U32(0);
  out.U32(0);
  for (int ch = 0; ch < 64; ++ch) {
    int pan = ch < static_cast<int>(song.channelPan.size()) ? song.channelPan[static_cast<size_t>(ch)] : 32;
    // The high bit switches an unused channel off: 32 | 0x80 is 160.
    out.U8(ch < song.channels ? std::min(64, pan) : 32 | 0x80);
  }
  for (int ch = 0; ch < 64; ++ch) out.U8(64);
  for (int index : song.order) out.U8(index);
  out.U8(255);

  // Offsets count from the start of the file, which is also the start of out, so out.Size() is the
  // offset of whatever is written next. A table entry must therefore be patched just before its
  // block is appended.
  size_t instrumentTable = out.Size();
  out.Zeros(instruments * 4);
  size_t sampleTable = out.Size();
  out.Zeros(instruments * 4);
  size_t patternTable = out.Size();
  out.Zeros(patterns * 4);

  if (hasMessage) {
    out.PatchU32(messageHeader + 2, static_cast<uint32_t>(out.Size()));
    out.Text(message, message.size());
    out.U8(0);
  }
  for (size_t i = 0; i < instruments; ++i) {
    out.PatchU32(instrumentTable + i * 4, static_cast<uint32_t>(out.Size()));
    WriteInstrument(out, song.instruments[i], static_cast<int>(i + 1));
  }
  // Sample data comes after the patterns, so its offsets aren't known yet; the places to patch are
  // kept for the final loop.
  std::vector<size_t> dataPointerAt;
  for (size_t i = 0; i < instruments; ++i) {
    const Instrument& instrument = song.instruments[i];
    const Sample& s = instrument.sample;
    out.PatchU32(sampleTable + i * 4, static_cast<uint32_t>(out.Size()));
    out.Text("IMPS", 4);
    out.Text(instrument.key, 12);
    out.U8(0);
    out.U8(64);
    // 1 marks the sample as present, 2 is 16 bits, 16 a loop and 64 a ping-pong loop; all four
    // make 83.
    out.U8(1 | (s.bits == 16 ? 2 : 0) | (s.loop ? 16 : 0) | (s.loop && s.pingPong ? 64 : 0));
    out.U8(std::min(instrument.volume, 64));
    out.Text(instrument.name, 26);
    out.U8(1);   // signed data
    out.U8(32);  // default pan not used
    // Length and loop points count frames, not bytes, so they don't depend on the sample's bits.
    out.U32(static_cast<uint32_t>(s.frames.size()));
    out.U32(static_cast<uint32_t>(s.loop ? s.loopStart : 0));
    out.U32(static_cast<uint32_t>(s.loop ? s.loopEnd : 0));
    out.U32(static_cast<uint32_t>(s.rate + 0.5));
    out.U32(0);
    out.U32(0);
    dataPointerAt.push_back(out.Size());
    out.U32(0);
    out.Zeros(4);  // no auto-vibrato
  }
  for (size_t i = 0; i < patterns; ++i) {
    const Pattern& pattern = song.patterns[i];
    out.PatchU32(patternTable + i * 4, static_cast<uint32_t>(out.Size()));
    std::vector<uint8_t> packed = PackPattern(pattern);
    out.U16(static_cast<int>(packed.size()));
    out.U16(pattern.rows);
    out.Zeros(4);
    out.Append(packed);
  }
  for (size_t i = 0; i < instruments; ++i) {
    const Sample& s = song.instruments[i].sample;
    out.PatchU32(dataPointerAt[i], static_cast<uint32_t>(out.Size()));
    // An 8-bit sample gives the low byte of a frame, so its frames must already lie within -128 to
    // 127; -1 becomes 0xFF.
    for (int16_t frame : s.frames) {
      if (s.bits == 16)
        out.U16(frame & 0xFFFF);
      else
        out.U8(frame & 0xFF);
    }
  }
  return out.Bytes();
}

}  // namespace vesk::music
