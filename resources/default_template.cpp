// Writes the default wav.wav: 8-bit mono at 11025 samples per second with a
// data chunk of one second of silence. Run by the build so the file beside
// the programs always comes from the project's own writer.
#include <cstdio>
#include <exception>
#include <vector>

#include "sound/wav_writer.h"
#include "sound/wave_format.h"

int main(int argc, char** argv) {
  using namespace kivora;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argc > 0 ? argv[0] : "kivora-default-template");
    return 2;
  }
  try {
    const std::vector<std::uint8_t> silence(sound::kDefaultWaveFormat.samplesPerSec, sound::SilenceByte(sound::kDefaultWaveFormat));
    sound::WriteWaveFile(argv[1], sound::kDefaultWaveFormat, silence);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
