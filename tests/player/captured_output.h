// Captures whatever is written to descriptors 1 and 2 while it lives, to check that the player prints nothing.
#pragma once

#include <string>

class CapturedOutput {
 public:
  explicit CapturedOutput(const std::string& directory);
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  // Puts the descriptors back and answers everything written to them meanwhile.
  std::string Finish();

 private:
  std::string path_;
  int saved_out_ = -1;
  int saved_err_ = -1;
  bool finished_ = false;
};
