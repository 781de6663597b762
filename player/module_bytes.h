// The bytes of a module, read whole from a file or copied from the caller's memory, so that nothing outside the
// library has to stay put while the module plays.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace vesk::player {

using ModuleBytes = std::vector<unsigned char>;

// The `length` bytes that start `offset` bytes into the regular file at `path`; length 0 means up to the end.
// Nothing when the file is missing, unreadable, not a regular file, or shorter than asked.
std::optional<ModuleBytes> ReadModuleFile(const char* path, std::size_t offset, std::size_t length);

// A copy of the `length` bytes at `data` + `offset`. Nothing for a null pointer or a length of 0.
std::optional<ModuleBytes> CopyModuleMemory(const void* data, std::size_t offset, std::size_t length);

}  // namespace vesk::player
