// Three kinds of sound:
//  - "chip": one naive cycle of a wave, looped, as the old sound chips did;
//  - "periodic": a band-limited, looped tone built from harmonics, each
//    rounded to a whole number of cycles in the loop so the loop is seamless;
//  - "oneshot": a sound rendered in time (drums, plucks, hits, drones) with
//    pitch sweep, noise, FM, filters and an amplitude envelope, optionally
//    looped by cross-fading its tail into the loop start.
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace vesk::music {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMiddleC = 261.6255653005986;  // pitch of C-5

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Bipolar() { return Uniform() * 2.0 - 1.0; }

 private:
  uint64_t state_;
};

uint64_t HashName(const std::string& text) {
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

class Recipe {
 public:
  Recipe(const std::string& key, const std::map<std::string, std::string>& values) : key_(key), values_(values) {}

  double Number(const std::string& name, double fallback) {
    used_.push_back(name);
    auto found = values_.find(name);
    if (found == values_.end()) return fallback;
    try {
      size_t used = 0;
      double value = std::stod(found->second, &used);
      if (used == found->second.size()) return value;
    } catch (const std::logic_error&) {
    }
    throw std::runtime_error("instrument " + key_ + ": " + name + " is not a number");
  }

  std::string Text(const std::string& name, const std::string& fallback) {
    used_.push_back(name);
    auto found = values_.find(name);
    return found == values_.end() ? fallback : found->second;
  }

  std::vector<double> List(const std::string& name) {
    std::vector<double> list;
    std::istringstream in(Text(name, ""));
    std::string word;
    while (in >> word) {
      try {
        list.push_back(std::stod(word));
      } catch (const std::logic_error&) {
        throw std::runtime_error("instrument " + key_ + ": bad list " + name);
      }
    }
    return list;
  }

  // A misspelt recipe key would silently do nothing; refuse it instead.
  void CheckAllUsed() const {
    for (const auto& [name, value] : values_) {
      if (std::find(used_.begin(), used_.end(), name) == used_.end())
        throw std::runtime_error("instrument " + key_ + ": unknown recipe key " + name);
    }
  }

  const std::string& Key() const { return key_; }

 private:
  std::string key_;
  const std::map<std::string, std::string>& values_;
  std::vector<std::string> used_;
};

// Topology-preserving state-variable filter; cutoff may change per frame.
class Svf {
 public:
  void Set(double cutoff, double rate, double resonance) {
    cutoff = std::clamp(cutoff, 10.0, rate * 0.45);
    g_ = std::tan(kPi * cutoff / rate);
    k_ = 2.0 - 1.95 * std::clamp(resonance, 0.0, 1.0);
    a1_ = 1.0 / (1.0 + g_ * (g_ + k_));
  }
  double Low(double x) {
    Step(x);
    return low_;
  }
  double High(double x) {
    Step(x);
    return x - k_ * band_ - low_;
  }

 private:
  void Step(double x) {
    double v3 = x - ic2_;
    double v1 = a1_ * ic1_ + g_ * a1_ * v3;
    double v2 = ic2_ + g_ * v1;
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    band_ = v1;
    low_ = v2;
  }
  double g_ = 0, k_ = 2, a1_ = 1, ic1_ = 0, ic2_ = 0, band_ = 0, low_ = 0;
};

double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// One band-limited (polyBLEP) cycle value at phase 0..1.
double WaveAt(const std::string& wave, double phase, double dt, double duty) {
  if (wave == "sine") return std::sin(2.0 * kPi * phase);
  if (wave == "tri") return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
  if (wave == "saw") return 2.0 * phase - 1.0 - PolyBlep(phase, dt);
  if (wave == "square" || wave == "pulse") {
    double d = wave == "square" ? 0.5 : duty;
    double v = phase < d ? 1.0 : -1.0;
    v += PolyBlep(phase, dt);
    double shifted = phase - d;
    if (shifted < 0) shifted += 1.0;
    v -= PolyBlep(shifted, dt);
    // A pulse narrower than half averages 2d-1, not zero; centred here, each
    // cycle starts balanced, where a DC blocker after the filter would leave
    // every note's first cycles off centre while it settles: a thump.
    return v - (2.0 * d - 1.0);
  }
  throw std::runtime_error("unknown wave " + wave);
}

double HarmonicAmplitude(const std::string& wave, int k, double duty) {
  if (wave == "sine") return k == 1 ? 1.0 : 0.0;
  if (wave == "saw") return 1.0 / k;
  if (wave == "square") return k % 2 ? 1.0 / k : 0.0;
  if (wave == "tri") return k % 2 ? ((k / 2) % 2 ? -1.0 : 1.0) / (double(k) * k) : 0.0;
  if (wave == "pulse") return std::sin(kPi * k * duty) / k;
  throw std::runtime_error("unknown wave " + wave);
}

// Magnitude of a two-pole low-pass at frequency f.
double LowpassGain(double f, double cutoff, double resonance) {
  if (cutoff <= 0) return 1.0;
  double q = 0.707 + resonance * 6.0;
  double r = f / cutoff;
  return 1.0 / std::sqrt((1 - r * r) * (1 - r * r) + (r / q) * (r / q));
}

double HighpassGain(double f, double cutoff) {
  if (cutoff <= 0) return 1.0;
  double r = f / cutoff;
  return r * r / std::sqrt((1 - r * r) * (1 - r * r) + 2.0 * r * r);
}

std::vector<double> VoiceDetunes(int voices, double spread) {
  std::vector<double> cents;
  for (int v = 0; v < voices; ++v) cents.push_back(voices == 1 ? 0.0 : spread * (double(v) / (voices - 1) - 0.5));
  return cents;
}

void Shape(std::vector<double>& frames, Recipe& r) {
  double drive = r.Number("drive", 0);
  if (drive > 0) {
    double norm = std::tanh(drive);
    for (double& x : frames) x = std::tanh(drive * x) / norm;
  }
  double crush = r.Number("crush", 0);
  if (crush > 0) {
    double steps = std::pow(2.0, crush - 1);
    for (double& x : frames) x = std::round(x * steps) / steps;
  }
}

// A sample whose average is not zero adds a step to the mix every time a
// note starts or stops: a thump. Looped tones lose their mean outright (the
// loop stays seamless); rendered sounds pass a gentle DC-blocking high-pass.
void RemoveMean(std::vector<double>& frames, size_t from, size_t to) {
  if (to <= from) return;
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += frames[i];
  double mean = sum / double(to - from);
  for (size_t i = from; i < to; ++i) frames[i] -= mean;
}

void BlockDc(std::vector<double>& frames, double rate) {
  const double pole = std::exp(-2.0 * kPi * 12.0 / rate);
  double previousIn = 0, previousOut = 0;
  for (double& x : frames) {
    double y = x - previousIn + pole * previousOut;
    previousIn = x;
    previousOut = y;
    x = y;
  }
}

void Normalize(std::vector<double>& frames, double level) {
  double peak = 0;
  for (double x : frames) peak = std::max(peak, std::fabs(x));
  if (peak > 0)
    for (double& x : frames) x *= level / peak;
}

Sample Chip(Recipe& r) {
  Sample sample;
  int cycle = static_cast<int>(r.Number("cycle", 32));
  std::string wave = r.Text("wave", "square");
  double duty = r.Number("duty", 0.5);
  if (cycle < 2 || cycle > 4096) throw std::runtime_error("instrument " + r.Key() + ": bad cycle");
  std::vector<double> frames(static_cast<size_t>(cycle));
  for (int n = 0; n < cycle; ++n) {
    double phase = double(n) / cycle;
    double v = 0;
    if (wave == "square" || wave == "pulse")
      v = phase < (wave == "square" ? 0.5 : duty) ? 1.0 : -1.0;
    else if (wave == "saw")
      v = 2.0 * phase - 1.0;
    else if (wave == "tri")
      v = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
    else if (wave == "sine")
      v = std::sin(2.0 * kPi * phase);
    else
      throw std::runtime_error("instrument " + r.Key() + ": unknown chip wave " + wave);
    frames[static_cast<size_t>(n)] = v;
  }
  Shape(frames, r);
  RemoveMean(frames, 0, frames.size());
  Normalize(frames, r.Number("level", 0.9));
  sample.bits = static_cast<int>(r.Number("bits", 8));
  sample.rate = r.Number("freq", kMiddleC) * cycle;
  sample.loop = true;
  sample.loopStart = 0;
  sample.loopEnd = frames.size();
  double scale = sample.bits == 16 ? 32767.0 : 127.0;
  for (double x : frames) sample.frames.push_back(static_cast<int16_t>(std::lround(x * scale)));
  return sample;
}

Sample Periodic(Recipe& r, Random& random, size_t framesOverride) {
  double rate = r.Number("rate", 22050);
  double freq = r.Number("freq", kMiddleC);
  double seconds = r.Number("length", 0.5);
  size_t length = framesOverride ? framesOverride : static_cast<size_t>(std::lround(seconds * rate));
  std::string wave = r.Text("wave", "saw");
  double duty = r.Number("duty", 0.5);
  int voices = static_cast<int>(r.Number("voices", 1));
  double spread = r.Number("detune", 0);
  double sub = r.Number("sub", 0);
  double cutoff = r.Number("lowpass", 0);
  double resonance = r.Number("resonance", 0);
  double highpass = r.Number("highpass", 0);
  int maxHarmonics = static_cast<int>(r.Number("harmonics", 1000));
  if (length < 64 || voices < 1 || voices > 16)
    throw std::runtime_error("instrument " + r.Key() + ": bad periodic length or voices");

  // The base pitch must be exact: pick the rate so that C-5 sounds freq.
  double baseCycles = std::max(1.0, std::round(freq * length / rate));
  double trueRate = freq * length / baseCycles;

  std::vector<double> frames(length, 0.0);
  auto addPartial = [&](double cycles, double amplitude) {
    if (amplitude == 0 || cycles <= 0 || cycles >= length / 2.0) return;
    double f = cycles * trueRate / length;
    amplitude *= LowpassGain(f, cutoff, resonance) * HighpassGain(f, highpass);
    double phase = random.Uniform() * 2.0 * kPi;
    double step = 2.0 * kPi * cycles / length;
    // Rotate a phasor; re-seed it from sin/cos every 1024 frames to keep it exact.
    for (size_t n = 0; n < length; n += 1024) {
      double angle = phase + step * double(n);
      double c = std::cos(angle), s = std::sin(angle);
      double dc = std::cos(step), ds = std::sin(step);
      size_t end = std::min(length, n + 1024);
      for (size_t i = n; i < end; ++i) {
        frames[i] += amplitude * s;
        double nc = c * dc - s * ds;
        s = s * dc + c * ds;
        c = nc;
      }
    }
  };
  // Each voice is rounded to whole cycles in the loop; a detune smaller than
  // one cycle would leave copies of one wave that only colour each other.
  if (voices > 1) {
    std::vector<double> detunes = VoiceDetunes(voices, spread);
    if (std::round(baseCycles * std::pow(2.0, detunes.front() / 1200.0)) ==
        std::round(baseCycles * std::pow(2.0, detunes.back() / 1200.0)))
      throw std::runtime_error("instrument " + r.Key() + ": the detune is lost in a loop of " +
                               std::to_string(static_cast<long>(baseCycles)) +
                               " cycles; lengthen the sample or widen the detune");
  }
  for (double cents : VoiceDetunes(voices, spread)) {
    double cycles = std::round(baseCycles * std::pow(2.0, cents / 1200.0));
    for (int k = 1; k <= maxHarmonics && k * cycles < length / 2.0; ++k)
      addPartial(k * cycles, HarmonicAmplitude(wave, k, duty) / voices);
  }
  if (sub > 0 && std::fmod(baseCycles, 2.0) == 0) addPartial(baseCycles / 2, sub);
  Shape(frames, r);
  RemoveMean(frames, 0, frames.size());
  Normalize(frames, r.Number("level", 0.95));

  Sample sample;
  sample.bits = static_cast<int>(r.Number("bits", 8));
  sample.rate = trueRate;
  sample.loop = true;
  sample.loopStart = 0;
  sample.loopEnd = length;
  double scale = sample.bits == 16 ? 32767.0 : 127.0;
  for (double x : frames) sample.frames.push_back(static_cast<int16_t>(std::lround(x * scale)));
  return sample;
}

Sample OneShot(Recipe& r, Random& random, size_t framesOverride) {
  double rate = r.Number("rate", 22050);
  double freq = r.Number("freq", kMiddleC);
  double seconds = r.Number("length", 0.5);
  size_t length = framesOverride ? framesOverride : static_cast<size_t>(std::lround(seconds * rate));
  std::string wave = r.Text("wave", "sine");
  double duty = r.Number("duty", 0.5);
  int voices = static_cast<int>(r.Number("voices", 1));
  double spread = r.Number("detune", 0);
  double sub = r.Number("sub", 0);
  double pitch = r.Number("pitch", 0);
  double sweep = r.Number("sweep", 0.05);
  double toneLevel = r.Number("tone", 1.0);
  double noiseLevel = r.Number("noise", 0);
  double noiseDecay = r.Number("noisedecay", 0);
  double noiseHighpass = r.Number("noisehp", 0);
  double noiseLowpass = r.Number("noiselp", 0);
  double fmRatio = r.Number("fm", 0);
  double fmIndex = r.Number("fmindex", 0);
  double fmDecay = r.Number("fmdecay", 0);
  std::vector<double> partials = r.List("partials");
  double cutoff = r.Number("lowpass", 0);
  double cutoffEnd = r.Number("lowpassend", cutoff);
  double filterTime = r.Number("filtertime", 0.2);
  double resonance = r.Number("resonance", 0);
  double highpass = r.Number("highpass", 0);
  double attack = r.Number("attack", 0.002);
  double decay = r.Number("decay", 0);
  // The level a decaying sound settles at and holds (a looped tone's body);
  // "sustain" in a song names the envelope's sustain point instead.
  double sustain = r.Number("floor", 0);
  // A one-shot fades out over its last quarter unless told otherwise, so a
  // sound cut at its end does not click or sound gated.
  double release = r.Number("release", 0.25 * double(length) / rate);
  double pwmRate = r.Number("pwm", 0);
  double pwmDepth = r.Number("pwmdepth", 0.2);
  double tremoloRate = r.Number("wobble", 0);
  double tremoloDepth = r.Number("wobbledepth", 0.5);
  double loopStartSeconds = r.Number("loopstart", -1);
  double crossfade = r.Number("xfade", 0.05);
  // A ping-pong loop turns at both its ends instead of jumping back: a tone
  // whose change is symmetric about its loop points (a pulse width that
  // sweeps to its widest at the loop start and its narrowest at the end)
  // holds the whole sweep in half the frames, with no cross-fade.
  const bool pingPong = r.Number("pingpong", 0) != 0;
  if (length < 16 || voices < 1 || voices > 16)
    throw std::runtime_error("instrument " + r.Key() + ": bad oneshot length or voices");

  std::vector<double> detunes = VoiceDetunes(voices, spread);
  std::vector<double> phases(detunes.size());
  for (double& p : phases) p = random.Uniform();
  std::vector<double> partialPhases(partials.size(), 0.0);
  double subPhase = 0, fmPhase = 0;
  Svf lowpass, high, noiseHigh, noiseLow;
  if (highpass > 0) high.Set(highpass, rate, 0);
  if (noiseHighpass > 0) noiseHigh.Set(noiseHighpass, rate, 0);
  if (noiseLowpass > 0) noiseLow.Set(noiseLowpass, rate, 0);

  std::vector<double> frames(length);
  for (size_t n = 0; n < length; ++n) {
    double t = double(n) / rate;
    double bend = pitch != 0 && sweep > 0 ? pitch * std::exp(-t / sweep) : 0.0;
    double f = freq * std::pow(2.0, bend / 12.0);
    double tone = 0;
    if (wave == "partials") {
      for (size_t i = 0; i < partials.size(); ++i) {
        double pf = f * partials[i];
        if (pf < rate * 0.45) tone += std::sin(2.0 * kPi * partialPhases[i]) / (1.0 + 0.6 * double(i));
        partialPhases[i] = std::fmod(partialPhases[i] + pf / rate, 1.0);
      }
    } else if (wave != "none") {
      double modulation = 0;
      if (fmRatio > 0) {
        double index = fmDecay > 0 ? fmIndex * std::exp(-t / fmDecay) : fmIndex;
        modulation = index * std::sin(2.0 * kPi * fmPhase) / (2.0 * kPi);
        fmPhase = std::fmod(fmPhase + f * fmRatio / rate, 1.0);
      }
      // A pulse whose width sweeps slowly: the moving, chorused chip lead.
      double width = pwmRate > 0 ? std::clamp(duty + pwmDepth * std::sin(2.0 * kPi * pwmRate * t), 0.04, 0.96) : duty;
      for (size_t v = 0; v < detunes.size(); ++v) {
        double vf = f * std::pow(2.0, detunes[v] / 1200.0);
        double dt = vf / rate;
        double phase = std::fmod(phases[v] + modulation + 1.0, 1.0);
        tone += WaveAt(wave, phase, dt, width) / double(detunes.size());
        phases[v] = std::fmod(phases[v] + dt, 1.0);
      }
    }
    if (sub > 0) {
      tone += sub * std::sin(2.0 * kPi * subPhase);
      subPhase = std::fmod(subPhase + f * 0.5 / rate, 1.0);
    }
    double x = tone * toneLevel;
    if (noiseLevel > 0) {
      double noise = random.Bipolar();
      if (noiseHighpass > 0) noise = noiseHigh.High(noise);
      if (noiseLowpass > 0) noise = noiseLow.Low(noise);
      double level = noiseDecay > 0 ? std::exp(-t / noiseDecay) : 1.0;
      x += noise * noiseLevel * level;
    }
    if (cutoff > 0) {
      double c = cutoff * std::pow(cutoffEnd / cutoff, std::min(1.0, t / filterTime));
      lowpass.Set(c, rate, resonance);
      x = lowpass.Low(x);
    }
    if (highpass > 0) x = high.High(x);
    double envelope = attack > 0 && t < attack ? t / attack : 1.0;
    if (decay > 0 && t >= attack) envelope = sustain + (1.0 - sustain) * std::exp(-(t - attack) / decay);
    if (tremoloRate > 0) envelope *= 1.0 - tremoloDepth * 0.5 * (1.0 - std::cos(2.0 * kPi * tremoloRate * t));
    frames[n] = x * envelope;
  }
  Shape(frames, r);
  BlockDc(frames, rate);
  // The fade comes after the DC blocker, whose output would otherwise leave
  // the last frame off zero: a step, heard as a click, when the note ends.
  if (loopStartSeconds < 0 && release > 0) {
    size_t fade = std::min(length, static_cast<size_t>(std::lround(release * rate)));
    for (size_t i = 0; i < fade; ++i) {
      double left = double(fade - i) / double(fade + 1);  // 1 at the fade's start .. near 0 at the end
      double gain = std::sin(0.5 * kPi * left);
      frames[length - fade + i] *= gain * gain;
    }
  }

  Sample sample;
  if (loopStartSeconds >= 0) {
    size_t loopStart = static_cast<size_t>(std::lround(loopStartSeconds * rate));
    size_t fade = static_cast<size_t>(std::lround(crossfade * rate));
    if (fade < 1 || loopStart < fade || loopStart + fade >= length)
      throw std::runtime_error("instrument " + r.Key() + ": loop does not fit");
    // Blend the tail into the frames just before the loop start, so the jump
    // from the last frame back to loopStart continues the waveform.
    for (size_t i = 0; i < fade && !pingPong; ++i) {
      double w = double(i + 1) / double(fade);
      size_t tail = length - fade + i;
      size_t head = loopStart - fade + i;
      frames[tail] = frames[tail] * (1.0 - w) + frames[head] * w;
    }
    // The held part must average zero too; ease the correction in over the
    // cross-fade so the attack is left as it was.
    double sum = 0;
    for (size_t i = loopStart; i < length; ++i) sum += frames[i];
    double mean = sum / double(length - loopStart);
    for (size_t i = loopStart - fade; i < length; ++i)
      frames[i] -= i < loopStart ? mean * double(i - (loopStart - fade)) / double(fade) : mean;
    sample.loop = true;
    sample.pingPong = pingPong;
    sample.loopStart = loopStart;
    sample.loopEnd = length;
  }
  Normalize(frames, r.Number("level", 0.97));
  sample.bits = static_cast<int>(r.Number("bits", 8));
  sample.rate = rate;
  double scale = sample.bits == 16 ? 32767.0 : 127.0;
  for (double x : frames) sample.frames.push_back(static_cast<int16_t>(std::lround(x * scale)));
  return sample;
}

}  // namespace

Sample Synthesize(const std::string& key, const std::map<std::string, std::string>& values, size_t framesOverride) {
  Recipe recipe(key, values);
  Random random(static_cast<uint64_t>(recipe.Number("seed", 0)) ^ HashName(key));
  std::string type = recipe.Text("type", "oneshot");
  Sample sample;
  if (type == "chip") {
    if (framesOverride) throw std::runtime_error("instrument " + key + ": a chip cycle cannot be fitted");
    sample = Chip(recipe);
  } else if (type == "periodic") {
    sample = Periodic(recipe, random, framesOverride);
  } else if (type == "oneshot") {
    sample = OneShot(recipe, random, framesOverride);
  } else {
    throw std::runtime_error("instrument " + key + ": unknown type " + type);
  }
  if (sample.bits != 8 && sample.bits != 16) throw std::runtime_error("instrument " + key + ": bits must be 8 or 16");
  recipe.CheckAllUsed();
  return sample;
}

}  // namespace vesk::music
