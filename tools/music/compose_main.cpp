// vesk_compose SONG OUTDIR: reads a song description and writes its module
// into OUTDIR under the file name the song gives.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "module_builder.h"
#include "song_reader.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: vesk_compose SONG OUTDIR\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "vesk_compose: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  try {
    vesk::music::Song song = vesk::music::ReadSong(text.str());
    std::vector<uint8_t> bytes = vesk::music::BuildModule(song);
    std::string path = std::string(argv[2]) + "/" + song.output;
    std::string temporary = path + ".part";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      if (!out.flush()) throw std::runtime_error("cannot write " + temporary);
    }
    // Replace the old module only once the new one is complete.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot write " + path);
    std::cout << path << ": " << bytes.size() << " bytes\n";
  } catch (const std::exception& error) {
    std::cerr << "vesk_compose: " << argv[1] << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}
