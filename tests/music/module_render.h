// Renders a module with libopenmpt and measures it the way a listener hears
// it: peak, RMS and DC of the whole mix, and the level of every stretch of
// the order list (one entry, one pattern played), so the arrangement's
// dynamics can be checked.
#pragma once

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

struct SectionLevel {
  int order = 0;  // position in the order list
  int pattern = 0;
  double start = 0;  // seconds
  double seconds = 0;
  double rmsDb = -200;  // both channels together
};

struct Rendering {
  double seconds = 0;
  double peak = 0;
  double rms = 0;
  double dc[2] = {0, 0};               // mean of each channel
  double quietestWindowPeak = 1e9;     // loudest frame of the quietest 5 s window
  std::vector<SectionLevel> sections;  // in playing order
};

inline double ToDb(double level) { return level > 0 ? 20.0 * std::log10(level) : -200.0; }

// Plays the song once from its start at 44.1 kHz, stereo float.
inline Rendering RenderModule(openmpt_module* module) {
  constexpr int kRate = 44100;
  constexpr size_t kChunk = 256;
  constexpr size_t kWindow = 5 * kRate;
  openmpt_module_set_repeat_count(module, 0);
  openmpt_module_set_position_seconds(module, 0.0);
  std::vector<float> buffer(2 * kChunk);
  Rendering result;
  double sumSquares = 0, sum[2] = {0, 0};
  size_t frames = 0, windowFill = 0;
  double windowPeak = 0;
  double sectionSquares = 0;
  size_t sectionFrames = 0;
  int currentOrder = -1;
  auto closeSection = [&] {
    if (currentOrder < 0 || sectionFrames == 0) return;
    SectionLevel& section = result.sections.back();
    section.seconds = double(sectionFrames) / kRate;
    section.rmsDb = ToDb(std::sqrt(sectionSquares / double(sectionFrames * 2)));
  };
  for (;;) {
    // The order is read before the chunk: the chunk belongs to the entry
    // that is playing when it starts.
    int order = openmpt_module_get_current_order(module);
    size_t got = openmpt_module_read_interleaved_float_stereo(module, kRate, kChunk, buffer.data());
    if (got == 0) break;
    // The songs play their order list front to back; when the last entry has
    // ended, the position reads as the first again while the final notes
    // ring out, and that tail still belongs to the last section.
    if (order > currentOrder) {
      closeSection();
      SectionLevel section;
      section.order = order;
      section.pattern = openmpt_module_get_order_pattern(module, order);
      section.start = double(frames) / kRate;
      result.sections.push_back(section);
      currentOrder = order;
      sectionSquares = 0;
      sectionFrames = 0;
    }
    for (size_t i = 0; i < got * 2; ++i) {
      double x = buffer[i];
      double magnitude = std::fabs(x);
      result.peak = std::max(result.peak, magnitude);
      windowPeak = std::max(windowPeak, magnitude);
      sumSquares += x * x;
      sectionSquares += x * x;
      sum[i % 2] += x;
    }
    frames += got;
    sectionFrames += got;
    windowFill += got;
    if (windowFill >= kWindow) {
      result.quietestWindowPeak = std::min(result.quietestWindowPeak, windowPeak);
      windowFill = 0;
      windowPeak = 0;
    }
  }
  closeSection();
  if (frames) {
    result.rms = std::sqrt(sumSquares / double(frames * 2));
    result.dc[0] = sum[0] / double(frames);
    result.dc[1] = sum[1] / double(frames);
  }
  result.seconds = double(frames) / kRate;
  return result;
}

// The longest stretch of consecutive sections whose levels all lie within
// `band` dB of each other, in seconds: how long the song sits at one level.
inline double LongestFlatStretch(const std::vector<SectionLevel>& sections, double band) {
  double longest = 0;
  for (size_t first = 0; first < sections.size(); ++first) {
    double low = sections[first].rmsDb, high = low, seconds = 0;
    for (size_t last = first; last < sections.size(); ++last) {
      low = std::min(low, sections[last].rmsDb);
      high = std::max(high, sections[last].rmsDb);
      if (high - low >= band) break;
      seconds += sections[last].seconds;
      longest = std::max(longest, seconds);
    }
  }
  return longest;
}

// The difference between the loudest and the quietest section, in dB.
inline double LevelRange(const std::vector<SectionLevel>& sections) {
  if (sections.empty()) return 0;
  auto [low, high] = std::minmax_element(
      sections.begin(), sections.end(), [](const SectionLevel& a, const SectionLevel& b) { return a.rmsDb < b.rmsDb; });
  return high->rmsDb - low->rmsDb;
}
