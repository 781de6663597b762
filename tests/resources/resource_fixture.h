// Helpers shared by the resource tests: a private folder per test, whole files
// read and written as bytes, and the resource files of the source tree.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "util/short_string.h"

namespace resource_test {

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

inline std::vector<std::string> ListDir(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

inline std::string MakeTempDir() {
  char pattern[] = "/tmp/vesk-res-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return std::string();
  return pattern;
}

inline void RemoveTree(const std::string& path) {
  for (const std::string& name : ListDir(path)) {
    const std::string child = path + "/" + name;
    struct stat info {};
    if (lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      chmod(child.c_str(), 0700);
      RemoveTree(child);
    } else {
      unlink(child.c_str());
    }
  }
  rmdir(path.c_str());
}

// Upper-case stem of each file of the source tree's resources/, with its path.
inline std::map<std::string, std::string> SourceResources() {
  std::map<std::string, std::string> files;
  for (const std::string& name : ListDir(VESK_RESOURCE_DIR)) {
    if (name.empty() || name[0] == '.') continue;
    std::string stem = name.substr(0, name.find('.'));
    for (char& ch : stem) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    files[stem] = std::string(VESK_RESOURCE_DIR) + "/" + name;
  }
  return files;
}

}  // namespace resource_test
