// Names for parameterised tests: a module's by its file, a fixture's by
// its description, both as letters, digits and '_'.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "module_table.h"

// music1.xm becomes music1_xm.
inline std::string TrackName(const ::testing::TestParamInfo<ExpectedModule>& info) {
  std::string name = info.param.file;
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
}

// "a held note released" becomes a_held_note_released.
template <typename Fixture>
std::string FixtureName(const ::testing::TestParamInfo<Fixture>& info) {
  std::string name = info.param.what;
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}
