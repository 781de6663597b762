// SDL's file-writing audio driver as a test's ears: SDL_AUDIODRIVER=disk makes the player's output device write
// raw 16-bit stereo frames, at the rate of real playback, to SDL_DISKAUDIOFILE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Routes SDL's audio to `path` from the next BASSMOD_Init on.
void UseDiskAudio(const std::string& path);
// Routes SDL's audio to a driver that does not exist, so that opening the default output fails.
void UseNoAudioDriver();

std::size_t FileSize(const std::string& path);

// Waits until the file holds at least `bytes`; false if it did not get there within `seconds`.
bool WaitForSize(const std::string& path, std::size_t bytes, double seconds = 10.0);

// The samples in the file from byte `from` on (both channels, interleaved).
std::vector<std::int16_t> ReadSamples(const std::string& path, std::size_t from = 0);

// Root mean square of the samples, and of one channel (0 left, 1 right) of interleaved stereo.
double Rms(const std::vector<std::int16_t>& samples);
double ChannelRms(const std::vector<std::int16_t>& samples, int channel);

// Bytes of audio the disk driver writes in `seconds` at 44100 frames per second.
std::size_t AudioBytes(double seconds);

void SleepSeconds(double seconds);
