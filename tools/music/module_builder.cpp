/*
 * Renders each instrument's sample from its recipe, then hands the song to the writer for its
 * format. When a size is asked for, it compares the written length with the target, renders the
 * fill instrument again with more or fewer frames and rewrites the module until the two agree. The
 * rendered samples stay in the caller's song.
 */
#include "module_builder.h"

#include <stdexcept>
#include <string>

#include "module_writers.h"
#include "synth.h"

namespace vesk::music {
namespace {

std::vector<uint8_t> Write(const Song& song) {
  switch (song.format) {
    case Format::Xm: return WriteXm(song);
    case Format::S3m: return WriteS3m(song);
    case Format::It: return WriteIt(song);
  }
  return {};
}

}  // namespace

std::vector<uint8_t> BuildModule(Song& song) {
  Instrument* fill = nullptr;
  for (Instrument& instrument : song.instruments) {
    instrument.sample = Synthesize(instrument.key, instrument.recipe);
    if (instrument.key == song.fillInstrument) fill = &instrument;
  }
  std::vector<uint8_t> bytes = Write(song);
  if (song.targetSize <= 0) return bytes;
  if (!fill) throw std::runtime_error("size given without a fill instrument");

  // The size grows by one frame's bytes per frame, apart from alignment; a
  // few rounds of correction settle it.
  const long bytesPerFrame = fill->sample.bits == 16 ? 2 : 1;
  for (int round = 0; round < 8; ++round) {
    long difference = song.targetSize - static_cast<long>(bytes.size());
    if (difference == 0) return bytes;
    if (difference > 0 && difference < bytesPerFrame) break;
    long frames = static_cast<long>(fill->sample.frames.size()) + difference / bytesPerFrame;
    // Division truncates toward zero, so a 16-bit module 3 bytes too long gives -1 frame; taking
    // one more leaves it 1 byte short, alignment aside, instead of still too long.
    if (difference < 0 && difference % bytesPerFrame) --frames;
    if (frames < 64) throw std::runtime_error("the song is too large for its size even without fill");
    fill->sample = Synthesize(fill->key, fill->recipe, static_cast<size_t>(frames));
    bytes = Write(song);
  }
  long off = static_cast<long>(bytes.size()) - song.targetSize;
  if (off > 1 || off < -1) throw std::runtime_error("could not fit the module to its size");
  return bytes;
}

}  // namespace vesk::music
