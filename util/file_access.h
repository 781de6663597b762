// File primitives that retry while the system reports a file as busy, the I/O
// codes they leave behind, and path helpers. Failures are results: a boolean or
// an empty path; nothing here prints.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Code of the last attempt of the last retry primitive, in the classic DOS
// numbering: 0 none, 2 no such file, 3 name too long, 4 too many open files,
// 5 access denied (the case that is retried), 6 bad handle, 101 device or
// transfer error, 217 out of memory, 218 invalid argument; other system errors
// keep their own number.
extern int LastIoCode;

// Wait between two attempts of a retry primitive; tests replace it to count the
// attempts without sleeping.
extern void (*IoRetryWait)(unsigned milliseconds);

int IoCodeFromErrno(int error_number);

// A file variable bound to a path; the primitives open and read it, the caller
// closes it.
struct TFile {
  std::string path;
  int fd = -1;
  int record_size = 1;
};

void AssignFile(TFile& file, std::string_view path);
// Opens the existing file with the access of the low bits of `mode` (0 read,
// 1 write, 2 read-write; sharing bits above them are ignored), in records of
// `record_size` bytes. Tried up to 20 times, 100 ms apart, while access is denied.
bool OpenRetry(TFile& file, int record_size, std::uint8_t mode);
// Reads up to `count` records into `buffer`; `records_read` is 0 on failure and
// at the end of the file (which is a success).
bool ReadRetry(TFile& file, void* buffer, int count, int& records_read);
void CloseFile(TFile& file);

bool IsFile(std::string_view path);
// The running executable's path ("/proc/self/exe"); empty when it cannot be read,
// is longer than 255 bytes or does not begin with "/".
std::string ExePath();
// The folder of the executable, ending in "/"; "/" when its path is unknown.
std::string ExeDir();
// The path up to and including its last "/" (or "\"); empty without a "/".
std::string PathPart(std::string_view path);
