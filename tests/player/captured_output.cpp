/*
 * Points descriptors 1 and 2 at a scratch file on construction; Finish restores them and reads the
 * file back, and the destructor calls it so that leaving a scope early restores them too.
 */
#include "captured_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

CapturedOutput::CapturedOutput(const std::string& directory) : path_(directory + "/captured.txt") {
  // Text still buffered by stdio would otherwise be flushed later, into the capture file.
  std::fflush(stdout);
  std::fflush(stderr);
  int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create " + path_);
  saved_out_ = dup(1);
  saved_err_ = dup(2);
  dup2(fd, 1);
  dup2(fd, 2);
  close(fd);
}

CapturedOutput::~CapturedOutput() { Finish(); }

std::string CapturedOutput::Finish() {
  // Only the first call restores and closes; later ones just read the file again.
  if (!finished_) {
    finished_ = true;
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_out_, 1);
    dup2(saved_err_, 2);
    close(saved_out_);
    close(saved_err_);
  }
  std::ifstream file(path_, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}
