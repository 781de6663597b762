// The small platform chores that every layer needs, written once: writing all of
// a buffer, reading a whole file, sleeping and reading the clock.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

// Writes every byte to `fd`, going on after a short write or an interrupted one.
// False when the descriptor refuses (errno tells why; a write of nothing counts
// as EIO).
bool WriteAll(int fd, std::string_view bytes);

// The same for a signal handler: only send(2) and write(2), no errno handling
// beyond EINTR, no allocation. Stops at the first refusal; a hung-up terminal
// simply takes nothing, and a socket whose peer takes nothing more refuses at
// once instead of blocking.
void WriteAllSignalSafe(int fd, const char* bytes, std::size_t count);

// Removes `path` only while the name still holds the file that `made` (from
// fstat of the descriptor that created it) describes, by device and inode: a
// file put under that name since is left alone.
void RemoveIfStillMade(const std::string& path, const struct stat& made);

enum class TWholeFile { Read, CannotOpen, NotRegular, CannotRead };

// Reads the regular file at `path` into `bytes`, at most `limit` bytes of it (a
// caller that must tell an overlong file asks for one byte more than it takes).
// It never blocks on a pipe or a device and never makes one the controlling
// terminal: such a path answers NotRegular. On CannotOpen and CannotRead
// `error_number` holds the errno.
TWholeFile ReadWholeFile(const std::string& path, std::size_t limit, std::string& bytes, int& error_number);

// Sleeps `milliseconds`, going on after a signal interrupts the sleep.
void SleepMilliseconds(unsigned milliseconds);

// Milliseconds of the monotonic clock: only differences mean anything.
long MonotonicMs();
