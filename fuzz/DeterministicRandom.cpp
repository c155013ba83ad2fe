#include "DeterministicRandom.h"

#include "Violation.h"

#include <sodium.h>

#include <cstdint>

namespace {

// Replaces libsodium's random source with a SplitMix64 sequence from a fixed seed, held in one
// file-level state word, so nonces and keys repeat from run to run. random32 takes the high half
// of each word; fill spreads each word's eight bytes, low byte first. restartRandomBytes resets
// the state so every fuzz input draws the same sequence.
constexpr std::uint64_t kSeed = 0x5155'4F52'494E'2046;
std::uint64_t state = kSeed;

// SplitMix64: a fixed, well-mixed sequence; no secrecy is wanted here.
std::uint64_t nextWord() {
  std::uint64_t z = (state += 0x9E37'79B9'7F4A'7C15);
  z = (z ^ (z >> 30)) * 0xBF58'476D'1CE4'E5B9;
  z = (z ^ (z >> 27)) * 0x94D0'49BB'1331'11EB;
  return z ^ (z >> 31);
}

const char* name() { return "fuzz-deterministic"; }
std::uint32_t random32() { return static_cast<std::uint32_t>(nextWord() >> 32); }
void stir() {}
void fill(void* const buffer, const std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (i % 8 == 0) word = nextWord();
    bytes[i] = static_cast<unsigned char>(word >> (8 * (i % 8)));
  }
}
int close() { return 0; }

// The null entry is the uniform function, which libsodium then derives from random32.
randombytes_implementation implementation = {name, random32, stir, nullptr, fill, close};

}  // namespace

void useDeterministicRandomBytes() {
  // The && order installs the source before sodium_init runs, and a failed install skips
  // initialisation entirely.
  require(randombytes_set_implementation(&implementation) == 0 && sodium_init() >= 0,
          "harness: cannot install its random bytes for libsodium");
}

void restartRandomBytes() { state = kSeed; }
