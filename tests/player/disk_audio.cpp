/*
 * Steers SDL's audio through environment variables and measures the raw file that results. A test
 * waits for the file to reach a byte count, reads samples from an offset and judges loudness by
 * root mean square. The variables belong to the whole process and must be set before the device is
 * opened.
 */
#include "disk_audio.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

void UseDiskAudio(const std::string& path) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
}

void UseNoAudioDriver() {
  setenv("SDL_AUDIODRIVER", "no-such-audio-driver", 1);
  unsetenv("SDL_DISKAUDIOFILE");
}

std::size_t FileSize(const std::string& path) {
  struct stat info {};
  // A file that does not exist yet counts as empty, so WaitForSize can start before the driver
  // creates it.
  if (stat(path.c_str(), &info) != 0) return 0;
  return static_cast<std::size_t>(info.st_size);
}

bool WaitForSize(const std::string& path, std::size_t bytes, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (FileSize(path) < bytes) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    SleepSeconds(0.01);
  }
  return true;
}

std::vector<std::int16_t> ReadSamples(const std::string& path, std::size_t from) {
  std::ifstream file(path, std::ios::binary);
  file.seekg(static_cast<std::streamoff>(from));
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The division drops an odd last byte, which a read during a write may leave.
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Without the unsigned cast a low byte of 0x80 or more would sign-extend over the high one.
    // Bytes 9C FF give 0xFF9C, which is -100.
    auto low = static_cast<unsigned char>(bytes[2 * i]);
    auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
    samples[i] = static_cast<std::int16_t>(low | (high << 8));  // the driver writes this machine's order
  }
  return samples;
}

double Rms(const std::vector<std::int16_t>& samples) {
  if (samples.empty()) return 0.0;
  double sum = 0.0;
  for (auto sample : samples) sum += static_cast<double>(sample) * sample;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

double ChannelRms(const std::vector<std::int16_t>& samples, int channel) {
  std::vector<std::int16_t> one;
  for (std::size_t i = static_cast<std::size_t>(channel); i < samples.size(); i += 2) one.push_back(samples[i]);
  return Rms(one);
}

// Rounds down to whole frames before multiplying by 4 bytes per frame: 0.5 s is 22050 frames,
// 88200 bytes.
std::size_t AudioBytes(double seconds) { return static_cast<std::size_t>(seconds * 44100) * 4; }

void SleepSeconds(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
